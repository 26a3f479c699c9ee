/*
 * Converts between Unicode text and the bytes of three single-byte Windows code pages. The upper
 * half of each page is described by a table of code points, completed by arithmetic where the page
 * runs in order, and ToCodePoint reads a byte through them. FromCodePoint searches that same
 * mapping backwards, so the two directions cannot disagree. Utf8ToCodePage decodes its whole input
 * to code points first and then looks up the characters in turn, stopping at the first one the
 * page lacks.
 */
#include "CodePages.h"

namespace assetgen {

namespace {

// The code points of the bytes from 0x80 on; 0 marks a byte the page leaves unused.
constexpr char32_t kWestern[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,       // 88
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,  // 98
};  // A0..FF are Latin-1

constexpr char32_t kCyrillic[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0,      0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // B8
};  // C0..FF are U+0410..U+044F, in order

// Covers the whole upper half, since these letters follow no run that High could compute.
constexpr char32_t kCentral[128] = {
    0x20AC, 0,      0x201A, 0,      0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0,      0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179,  // 88
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0,      0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A,  // 98
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7,  // A0
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,  // A8
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C,  // B8
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,  // C0
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,  // C8
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,  // D0
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,  // D8
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,  // E0
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,  // E8
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,  // F0
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,  // F8
};

// The byte has to be 0x80 or more, as the tables are indexed from there; ToCodePoint sees to that.
char32_t High(CodePage page, unsigned char byte) {
    if (page == CodePage::Western1252) return byte < 0xA0 ? kWestern[byte - 0x80] : byte;
    if (page == CodePage::Central1250) return kCentral[byte - 0x80];
    // Byte 0xE0 gives 0x0410 + 0x20 = U+0430.
    return byte < 0xC0 ? kCyrillic[byte - 0x80] : 0x0410 + (byte - 0xC0);
}

}  // namespace

const char* CodePageNumber(CodePage page) {
    switch (page) {
        case CodePage::Cyrillic1251: return "1251";
        case CodePage::Central1250: return "1250";
        default: return "1252";
    }
}

bool CodePageByName(const std::string& name, CodePage& page) {
    std::string upper;
    // Only a to z are raised, by hand, so the result does not depend on the locale.
    for (char c : name) upper += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    if (upper == "WINDOWS-1252") page = CodePage::Western1252;
    else if (upper == "WINDOWS-1251") page = CodePage::Cyrillic1251;
    else if (upper == "WINDOWS-1250") page = CodePage::Central1250;
    else return false;
    return true;
}

bool ToCodePoint(CodePage page, unsigned char byte, char32_t& codePoint) {
    if (byte < 0x20 || byte == 0x7F) return false;
    codePoint = byte < 0x80 ? byte : High(page, byte);
    return codePoint != 0;
}

bool FromCodePoint(CodePage page, char32_t codePoint, unsigned char& byte) {
    // The counter is an int because an unsigned char would wrap from 0xFF to 0 and the loop would
    // not end. On failure byte is left unchanged.
    for (int b = 0x20; b <= 0xFF; ++b) {
        char32_t c = 0;
        if (ToCodePoint(page, static_cast<unsigned char>(b), c) && c == codePoint) {
            byte = static_cast<unsigned char>(b);
            return true;
        }
    }
    return false;
}

bool DecodeUtf8(const std::string& utf8, std::u32string& out) {
    out.clear();
    for (size_t i = 0; i < utf8.size();) {
        const unsigned char lead = static_cast<unsigned char>(utf8[i]);
        // The lead byte's top bits give the number of bytes to follow: 0xC3 >> 5 is 6, so one. A
        // stray continuation byte such as 0xA9 gives -1 and is refused, and so is a sequence cut
        // off by the end of the text.
        int extra = lead < 0x80 ? 0 : (lead >> 5) == 6 ? 1 : (lead >> 4) == 14 ? 2 : (lead >> 3) == 30 ? 3 : -1;
        if (extra < 0 || utf8.size() - i <= static_cast<size_t>(extra)) return false;
        char32_t c = extra == 0 ? lead : lead & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) {
            const unsigned char next = static_cast<unsigned char>(utf8[i + k]);
            if ((next >> 6) != 2) return false;
            // Each further byte adds six bits: C3 A9 gives 3 << 6 | 0x29 = 0xE9.
            c = (c << 6) | (next & 0x3F);
        }
        out += c;
        i += static_cast<size_t>(extra) + 1;
    }
    return true;
}

bool Utf8ToCodePage(CodePage page, const std::string& utf8, std::string& out) {
    out.clear();
    std::u32string points;
    if (!DecodeUtf8(utf8, points)) return false;
    for (char32_t c : points) {
        unsigned char b = 0;
        // FromCodePoint starts at 0x20, so tab and line ends have to be passed through here; other
        // control characters fail the conversion.
        if (c == '\t' || c == '\r' || c == '\n') b = static_cast<unsigned char>(c);
        else if (!FromCodePoint(page, c, b)) return false;
        out += static_cast<char>(b);
    }
    return true;
}

}  // namespace assetgen
