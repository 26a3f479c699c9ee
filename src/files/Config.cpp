#include "files/Config.h"

#include <cmath>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "files/Ini.h"
#include "system/GameFiles.h"
#include "files/Log.h"

namespace lumora {

namespace {

// The leading decimal number of a value, 0 when there is none (as the C library's atof
// reads it, but always with '.' as the decimal point and without hex or inf/nan forms).
double LeadingNumber(const char* s) {
    while (*s == ' ' || *s == '\t') ++s;
    const char* p = s;
    std::string digits;
    if (*p == '+' || *p == '-') digits.push_back(*p++);
    bool any = false;
    while (*p >= '0' && *p <= '9') { digits.push_back(*p++); any = true; }
    if (*p == '.') {
        digits.push_back(*p++);
        while (*p >= '0' && *p <= '9') { digits.push_back(*p++); any = true; }
    }
    if (!any) return 0.0;
    if (*p == 'e' || *p == 'E') {
        const char* q = p + 1;
        std::string exponent = "e";
        if (*q == '+' || *q == '-') exponent.push_back(*q++);
        if (*q >= '0' && *q <= '9') {
            while (*q >= '0' && *q <= '9') exponent.push_back(*q++);
            digits += exponent;
        }
    }
    // strtod on this restricted text; the digits are plain ASCII so only the decimal point
    // could depend on the locale, and the game never changes it from "C".
    return std::strtod(digits.c_str(), nullptr);
}

// A section or key name that could not be written as one: a line break would end the line
// (and could start a section of its own), '=' would end the key, brackets would make a
// section header.
bool UsableName(const char* name) {
    return name && *name && !std::strpbrk(name, "\r\n=[]");
}

// Every write of settings or a record: refused names and failed writes are logged, never
// silent. Nothing is remembered, so the next save tries again.
bool WriteChecked(const char* file, const char* section, const std::vector<IniLine>& lines) {
    std::string keys;
    for (const IniLine& line : lines) keys += std::string(keys.empty() ? "" : ",") + (line.key ? line.key : "");
    std::string where = std::string(file) + " (" + (section ? section : "") + "/" + keys + ")";
    for (char& c : where)
        if (c == '\r' || c == '\n') c = ' ';
    bool usable = UsableName(section) && !lines.empty();
    for (const IniLine& line : lines) usable = usable && UsableName(line.key);
    if (!usable) {
        WriteLog(("WARNING: '" + where.substr(0, 200) + "' is no usable name; not saved").c_str());
        return false;
    }
    if (IniWriteStrings(file, section, lines)) return true;
    // Kept even in a full log: a lost setting or score is what the log is most needed for.
    WriteLog(("WARNING: could not save " + where.substr(0, 200)).c_str(), LogKeep);
    return false;
}

}  // namespace

double ParseConfigNumber(const char* text) { return text ? LeadingNumber(text) : 0.0; }

bool ReadConfigString(const char* section, const char* key, char* out) {
    return IniReadString(lumora::kConfigFile, section, key, out);
}

bool WriteConfigString(const char* section, const char* key, const char* text) {
    return WriteChecked(lumora::kConfigFile, section, {IniLine{key, text}});
}

bool WriteConfigStrings(const char* section, const std::vector<IniLine>& lines) {
    return WriteChecked(lumora::kConfigFile, section, lines);
}

bool ReadConfigFloat(const char* section, const char* key, float& out) {
    char value[kIniMaxValue + 1];
    if (!ReadConfigString(section, key, value)) return false;
    out = static_cast<float>(LeadingNumber(value));
    return true;
}

bool ReadConfigInt(const char* section, const char* key, int& out) {
    char value[kIniMaxValue + 1];
    if (!ReadConfigString(section, key, value)) return false;
    double v = std::trunc(LeadingNumber(value));
    if (std::isnan(v)) v = 0;
    if (v > INT_MAX) v = INT_MAX;
    if (v < INT_MIN) v = INT_MIN;
    out = static_cast<int>(v);
    return true;
}

bool WriteConfigFloat(const char* section, const char* key, float value) {
    char text[64];
    std::snprintf(text, sizeof text, "%f", static_cast<double>(value));
    return WriteConfigString(section, key, text);
}

bool WriteConfigInt(const char* section, const char* key, int value) {
    char text[32];
    std::snprintf(text, sizeof text, "%d", value);
    return WriteConfigString(section, key, text);
}

bool ReadProfileStruct(const char* section, const char* key, void* data, unsigned size,
                       const char* file) {
    if (!file || (!data && size)) return false;
    // The record is decoded as stored: a quoted record is no record, as on Windows.
    std::string value;
    if (!IniReadRawValue(file, section, key, value)) return false;
    return IniDecodeStruct(value, data, size);
}

bool WriteProfileStruct(const char* section, const char* key, void* data, unsigned size,
                        const char* file) {
    if (!file || (!data && size)) return false;
    std::string text = IniEncodeStruct(data, size);
    return WriteChecked(file, section, {IniLine{key, text.c_str()}});
}

}  // namespace lumora
