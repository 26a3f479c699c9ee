// The single-byte code pages the game's languages are written in: Windows-1252 for the
// western European languages, Windows-1251 for Cyrillic and Windows-1250 for the central
// European ones (Polish). The hand-written language file
// is UTF-8; the game's copy holds each language's texts as bytes of its own page.
#pragma once

#include <string>

namespace assetgen {

enum class CodePage { Western1252, Cyrillic1251, Central1250 };

// Every page, the default (Windows-1252) first.
inline constexpr CodePage kCodePages[] = {CodePage::Western1252, CodePage::Cyrillic1251, CodePage::Central1250};

// The page's number ("1252").
const char* CodePageNumber(CodePage page);

// The page of an iconv-style name ("WINDOWS-1252", "WINDOWS-1251", "WINDOWS-1250", letter case ignored);
// false for any other name.
bool CodePageByName(const std::string& name, CodePage& page);

// The Unicode code point of a byte of the page; false for the bytes the page leaves unused
// (and for the control bytes below 0x20).
bool ToCodePoint(CodePage page, unsigned char byte, char32_t& codePoint);
// The byte of the page for a code point; false when the page lacks it.
bool FromCodePoint(CodePage page, char32_t codePoint, unsigned char& byte);

// UTF-8 text as code points; false on a malformed sequence.
bool DecodeUtf8(const std::string& utf8, std::u32string& out);
// UTF-8 text as bytes of the page; false (out partly filled) when the text is malformed or
// holds a character the page lacks.
bool Utf8ToCodePage(CodePage page, const std::string& utf8, std::string& out);

}  // namespace assetgen
