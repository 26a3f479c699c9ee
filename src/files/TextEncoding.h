// The encodings of the game's INI files, what the line rules of files/Ini.cpp work on: a file
// is 8-bit text (the game's Windows-1252), or UTF-16 little or big endian with its byte order
// mark, or 8-bit text behind a UTF-8 mark. UTF-16 files are worked on as UTF-8 (every
// character kept), and names and values cross over as Windows-1252.
#pragma once

#include <string>
#include <string_view>

namespace lumora {

namespace ini {

enum class Encoding { Ansi, Utf8Marked, Utf16Le, Utf16Be };

// A file's text in the form the line rules work on.
struct Document {
    Encoding encoding = Encoding::Ansi;
    std::string text;  // 8-bit text, or UTF-8 for a UTF-16 file
    std::string tail;  // a UTF-16 file's odd last byte, kept as it was
};

// A file's bytes in the form the line rules work on.
Document Decode(std::string_view bytes);

// The document's text back in the file's own encoding (its byte order mark and odd tail kept).
std::string Encode(const Document& doc);

// True for the UTF-16 encodings, whose text is worked on as UTF-8.
bool IsUnicode(Encoding e);

// Game text (Windows-1252) in a document's form, and back.
std::string ToDocument(const Document& doc, std::string_view s);
std::string FromDocument(const Document& doc, std::string_view s);

// Names of UTF-8 text compared ignoring letter case.
bool EqualIgnoringCaseUtf8(std::string_view a, std::string_view b);

}  // namespace ini

}  // namespace lumora
