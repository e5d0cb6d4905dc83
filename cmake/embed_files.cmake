# Writes a C++ source that holds every file of a folder byte for byte, as the
# table ExampleFiles() of sim/example_files.h returns (the example BBS folder
# that vortsim --example writes).
#   cmake -DDIR=demo -DOUT=build/generated/example_files.cc -P embed_files.cmake
file(GLOB files LIST_DIRECTORIES false ${DIR}/*)
list(SORT files)
set(text "// Generated at build time from the example BBS folder ${DIR}.\n")
string(APPEND text "#include \"sim/example_files.h\"\n\nnamespace vortane {\nnamespace {\n\n")
set(table "")
set(n 0)
foreach(f ${files})
  get_filename_component(name ${f} NAME)
  file(READ ${f} hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR size "${digits} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  # Sixteen bytes a line.
  string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){16})" "\\1\n    " bytes "${bytes}")
  # The extra 0 keeps an empty file's array legal; it is not counted.
  string(APPEND text "const unsigned char kFile${n}[] = {\n    ${bytes}0};\n\n")
  string(APPEND table "    {\"${name}\", kFile${n}, ${size}},\n")
  math(EXPR n "${n} + 1")
endforeach()
string(APPEND text "const ExampleFile kFiles[] = {\n${table}};\n\n}  // namespace\n\n")
string(APPEND text "std::span<const ExampleFile> ExampleFiles() { return kFiles; }\n\n}  // namespace vortane\n")
file(WRITE ${OUT} "${text}")
