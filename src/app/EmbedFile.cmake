# cmake -DIN=<file> -DOUT=<source> -DNAME=<identifier> -P EmbedFile.cmake
# Writes a C++ source defining std::string_view NAME() over the bytes of the file, so the
# game carries a copy of a file of its own that no damage to the game folder can reach.
file(READ "${IN}" hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
# A line of bytes for each line of the file.
string(REPLACE "'\\x0a'," "'\\x0a',\n    " bytes "${bytes}")
get_filename_component(file "${IN}" NAME)
file(WRITE "${OUT}.new"
"// Made by the build from ${file}; do not edit.
#include <string_view>

namespace lumora {

namespace {
const char kBytes[${size} + 1] = {
    ${bytes}'\\0'};
}  // namespace

std::string_view ${NAME}() { return std::string_view(kBytes, ${size}); }

}  // namespace lumora
")
file(COPY_FILE "${OUT}.new" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.new")
