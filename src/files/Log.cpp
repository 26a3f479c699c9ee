#include "files/Log.h"
void WriteLog(const char*, unsigned) {}
std::string FormatLogEntry(const char* m, unsigned, const char* t) { return std::string(t) + " : " + m + "<BR>"; }
