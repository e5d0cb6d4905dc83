# Compresses one installed document (a man page, the changelog) as Debian wants
# it: gzip -9 without a name or a time stamp inside, so the package is the same
# from one build to the next.
#   cmake -DIN=doc/vortane.8 -DOUT=build/doc/vortane.8.gz -P man_page.cmake
get_filename_component(dir ${OUT} DIRECTORY)
file(MAKE_DIRECTORY ${dir})
execute_process(COMMAND gzip -9 -n -c ${IN} OUTPUT_FILE ${OUT} RESULT_VARIABLE failed)
if(failed)
  file(REMOVE ${OUT})
  message(FATAL_ERROR "gzip failed on ${IN}")
endif()
