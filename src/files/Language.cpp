#include "files/Language.h"
#include <string>
namespace { std::string g_name; }
void SetLanguageName(const char* name) { g_name = name ? name : ""; }
const char* GetLanguageName() { return g_name.c_str(); }
void InitLanguageFromConfig() { g_name = "ENGLISH"; }
const char* LanguageString(const char*) { return ""; }
