#include "files/Ini.h"
#include <cstring>
bool IniReadString(const std::string&, const char*, const char*, char* out) { out[0] = 0; return false; }
std::vector<std::string> IniSectionNames(const std::string&) { return {}; }
bool IniReadValue(const std::string&, const char*, const char*, std::string& out) { out.clear(); return false; }
bool IniWriteString(const std::string&, const char*, const char*, const char*) { return false; }
std::string IniEncodeStruct(const void*, unsigned) { return {}; }
bool IniDecodeStruct(std::string_view, void*, unsigned) { return false; }
