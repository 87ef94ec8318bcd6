# Writes the message catalogue IN into the C++ source OUT as a byte array
# (run with cmake -P; see cmake/catalogue.cmake).
file(READ "${IN}" hex HEX)
string(LENGTH "${hex}" hexLength)
math(EXPR size "${hexLength} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REPLACE "0x0a," "0x0a,\n" bytes "${bytes}")
file(WRITE "${OUT}.tmp"
"// Generated from data/catalogue.txt; do not edit.\n"
"extern \"C\" const unsigned char zq_catalogue_builtin[] = {\n${bytes}0x00};\n"
"extern \"C\" const unsigned long zq_catalogue_builtin_size = ${size}UL;\n")
execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different "${OUT}.tmp" "${OUT}")
file(REMOVE "${OUT}.tmp")
