#include "files/TextEncoding.h"

#include <cstddef>
#include <cstdint>

namespace lumora {

namespace ini {
namespace {

// Unicode of the Windows-1252 bytes 0x80..0x9F; the five unassigned ones map to themselves.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

void AppendUtf8(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {  // lone surrogates too, so that they survive a round trip
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// Next character of UTF-8 made by this module (from UTF-16 or Windows-1252).
uint32_t NextUtf8(std::string_view s, size_t& i) {
    const auto b = [&](size_t k) { return static_cast<uint32_t>(static_cast<unsigned char>(s[k])); };
    uint32_t c = b(i);
    // The lead byte tells how many bytes follow. A stray continuation byte (0x80..0xBF) counts as
    // a character of its own, and i moves on by at least one, so the callers' loops end.
    size_t extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    if (i + extra >= s.size() + (extra ? 0 : 1)) extra = 0;  // cut short: take the byte alone
    if (extra == 0) {
        ++i;
        return c;
    }
    // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for 1, 2 or 3 further bytes. E2
    // 82 AC gives 2, then 0x82, then 0x20AC.
    uint32_t value = c & (0x3F >> extra);
    for (size_t k = 1; k <= extra; ++k) value = (value << 6) | (b(i + k) & 0x3F);
    i += extra + 1;
    return value;
}

std::string Cp1252ToUtf8(std::string_view s) {
    std::string out;
    out.reserve(s.size() + s.size() / 4);
    for (char ch : s) {
        auto c = static_cast<unsigned char>(ch);
        AppendUtf8(out, c >= 0x80 && c < 0xA0 ? kCp1252High[c - 0x80] : c);
    }
    return out;
}

// Characters Windows-1252 has no byte for become '?', as the Windows 8-bit functions give them.
std::string Utf8ToCp1252(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        uint32_t c = NextUtf8(s, i);
        char byte = '?';
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            byte = static_cast<char>(c);
        } else {
            // The five unassigned bytes find themselves here, so 0x81 comes back as 0x81 and not
            // as '?'.
            for (int k = 0; k < 32; ++k)
                if (kCp1252High[k] == c) byte = static_cast<char>(0x80 + k);
        }
        out.push_back(byte);
    }
    return out;
}

// Letter case of a character (Unicode): the capitals of ASCII, Latin-1 and those of
// Windows-1252's other letters fold to their small letters.
uint32_t FoldCode(uint32_t c) {
    // 0xD7 is the multiplication sign, which has no small form; 0xDF is already a small letter and
    // lies outside the range.
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 0x20;
    if (c == 0x160 || c == 0x152 || c == 0x17D) return c + 1;
    if (c == 0x178) return 0xFF;
    return c;
}

}  // namespace

bool EqualIgnoringCaseUtf8(std::string_view a, std::string_view b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size())
        if (FoldCode(NextUtf8(a, i)) != FoldCode(NextUtf8(b, j))) return false;
    // Both must be used up together, else a name would equal a longer one that starts with it.
    return i == a.size() && j == b.size();
}

Document Decode(std::string_view bytes) {
    Document doc;
    // lo is the byte that comes first in the file, so in big endian it forms the upper half. The
    // caller makes sure that k + 1 is inside bytes.
    auto unit = [&](size_t k, bool big) {
        auto lo = static_cast<unsigned char>(bytes[k]), hi = static_cast<unsigned char>(bytes[k + 1]);
        return big ? static_cast<uint32_t>((lo << 8) | hi) : static_cast<uint32_t>((hi << 8) | lo);
    };
    if (bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == "\xFE\xFF") {
        const bool big = bytes[0] == '\xFE';
        doc.encoding = big ? Encoding::Utf16Be : Encoding::Utf16Le;
        size_t i = 2;
        doc.text.reserve(bytes.size() / 2);
        for (; i + 1 < bytes.size(); i += 2) {
            uint32_t c = unit(i, big);
            if (c >= 0xD800 && c < 0xDC00 && i + 3 < bytes.size()) {
                uint32_t low = unit(i + 2, big);
                if (low >= 0xDC00 && low < 0xE000) {
                    // A surrogate pair becomes one character: D83D DE00 gives 0x10000 + 0xF400 +
                    // 0x200 = 0x1F600. A half without its partner goes on alone as a three-byte
                    // sequence.
                    c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                    i += 2;
                }
            }
            AppendUtf8(doc.text, c);
        }
        // i stands behind the last whole unit, so this is one byte for an odd length and empty
        // otherwise.
        doc.tail.assign(bytes.substr(i));
        return doc;
    }
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
        doc.encoding = Encoding::Utf8Marked;
        bytes.remove_prefix(3);
    }
    doc.text.assign(bytes);
    return doc;
}

std::string Encode(const Document& doc) {
    if (doc.encoding == Encoding::Ansi) return doc.text;
    if (doc.encoding == Encoding::Utf8Marked) return "\xEF\xBB\xBF" + doc.text;
    const bool big = doc.encoding == Encoding::Utf16Be;
    std::string out = big ? "\xFE\xFF" : "\xFF\xFE";
    out.reserve(doc.text.size() * 2 + 4);
    auto put = [&](uint32_t u) {
        char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
        out.push_back(big ? hi : lo);
        out.push_back(big ? lo : hi);
    };
    for (size_t i = 0; i < doc.text.size();) {
        uint32_t c = NextUtf8(doc.text, i);
        if (c >= 0x10000) {
            // Undoes the joining in Decode: 0x1F600 leaves 0xF600, whose upper ten bits give D83D
            // and lower ten DE00.
            c -= 0x10000;
            put(0xD800 + (c >> 10));
            put(0xDC00 + (c & 0x3FF));
        } else {
            put(c);
        }
    }
    out.append(doc.tail);
    return out;
}

bool IsUnicode(Encoding e) { return e == Encoding::Utf16Le || e == Encoding::Utf16Be; }

// Text behind a UTF-8 mark is not converted: its bytes pass through as they are, as in an unmarked
// file.
std::string ToDocument(const Document& doc, std::string_view s) {
    return IsUnicode(doc.encoding) ? Cp1252ToUtf8(s) : std::string(s);
}
std::string FromDocument(const Document& doc, std::string_view s) {
    return IsUnicode(doc.encoding) ? Utf8ToCp1252(s) : std::string(s);
}

}  // namespace ini

}  // namespace lumora
