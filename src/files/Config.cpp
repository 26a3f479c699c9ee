#include "files/Config.h"
#include "files/Ini.h"
bool ReadConfigString(const char* s, const char* k, char* out) { return IniReadString("config.ini", s, k, out); }
bool WriteConfigString(const char* s, const char* k, const char* t) { return IniWriteString("config.ini", s, k, t); }
bool ReadConfigFloat(const char*, const char*, float&) { return false; }
bool ReadConfigInt(const char*, const char*, int&) { return false; }
bool WriteConfigFloat(const char*, const char*, float) { return false; }
bool WriteConfigInt(const char*, const char*, int) { return false; }
bool ReadProfileStruct(const char*, const char*, void*, unsigned, const char*) { return false; }
bool WriteProfileStruct(const char*, const char*, void*, unsigned, const char*) { return false; }
