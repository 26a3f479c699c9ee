# lumora_write_crlf(<in> <out>): writes a text file with Windows line ends (CR LF), as the
# game's INI files are shipped. Line ends already CR LF stay as they are; the bytes between
# them are kept, whatever their code page. <in> and <out> may be the same file.
function(lumora_write_crlf in out)
  file(READ "${in}" text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE "${out}" "${text}")
endfunction()

# As a script: cmake -DIN=<in> -DOUT=<out> -P crlf.cmake
if(CMAKE_SCRIPT_MODE_FILE AND DEFINED IN AND DEFINED OUT)
  lumora_write_crlf("${IN}" "${OUT}")
endif()
