# Builds one man page: the scdoc source IN becomes the roff page OUT and its
# compressed copy OUT.gz (the form installed, as Debian wants).
#   cmake -DSCDOC=... -DIN=doc/vortane.8.scd -DOUT=build/doc/vortane.8 -P man_page.cmake
execute_process(COMMAND ${SCDOC} INPUT_FILE ${IN} OUTPUT_FILE ${OUT} RESULT_VARIABLE failed)
if(failed)
  file(REMOVE ${OUT})
  message(FATAL_ERROR "scdoc failed on ${IN}")
endif()
execute_process(COMMAND gzip -9 -n -c ${OUT} OUTPUT_FILE ${OUT}.gz RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "gzip failed on ${OUT}")
endif()
