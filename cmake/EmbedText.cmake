# Turns a text file of the source tree into a C++ source that holds it, so
# that a program carries the file without reading it at run time:
#
#   cmake -DINPUT=file -DOUTPUT=out.cpp -DNAME=kName -P cmake/EmbedText.cmake
#
# writes `extern const char kName[]` (the file's bytes and a final zero) and
# `extern const std::size_t kNameSize` (the number of bytes, without the
# zero). The file must be ASCII: the bytes are written as char values.
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
if(bytes MATCHES "0x[89a-f]")
  message(FATAL_ERROR "${INPUT} holds a byte beyond ASCII; write it as an escape")
endif()
# Lines of 16 bytes.
string(REGEX REPLACE "((0x..,){16})" "\\1\n" bytes "${bytes}")
get_filename_component(input_name "${INPUT}" NAME)
file(WRITE "${OUTPUT}.new"
  "// Made by cmake/EmbedText.cmake from ${input_name}: do not edit.\n"
  "#include <cstddef>\n"
  "extern const char ${NAME}[];\n"
  "extern const std::size_t ${NAME}Size;\n"
  "const char ${NAME}[] = {\n${bytes}0};\n"
  "const std::size_t ${NAME}Size = ${size};\n")
# Rewritten only when changed, so that nothing is rebuilt for nothing.
execute_process(COMMAND "${CMAKE_COMMAND}" -E copy_if_different "${OUTPUT}.new" "${OUTPUT}")
file(REMOVE "${OUTPUT}.new")
