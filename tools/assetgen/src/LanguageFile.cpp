/*
 * Turns the UTF-8 language text into the game's copy, section by section. The base is cut into
 * lines that remember their own endings, and these are grouped under their headers. Each section
 * is then walked twice: first to find its code page and loading picture, then to convert its lines
 * and slip in the glyph keys. The first failure ends the work with a message in error, and out and
 * pictures may be partly filled by then.
 */
#include "LanguageFile.h"


namespace assetgen {

namespace {

std::string Trim(const std::string& s) {
    const size_t b = s.find_first_not_of(" \t\r\n");
    // A blank string has no first character to cut from, and substr at npos would throw.
    if (b == std::string::npos) return "";
    const size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// Changes ASCII letters only, so the bytes of longer UTF-8 characters pass through untouched.
std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

struct Line {
    std::string text;  // without its line end
    std::string end;   // "\n", "\r\n" or "" for a last line without one
};

// Text and ending of the lines, joined again, give back the input exactly: "a\r\nb" becomes "a"
// with "\r\n" and "b" with "".
std::vector<Line> SplitLines(const std::string& text) {
    std::vector<Line> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        Line l;
        if (nl == std::string::npos) {
            l.text = text.substr(pos);
            pos = text.size();
        } else {
            l.text = text.substr(pos, nl - pos);
            l.end = "\n";
            pos = nl + 1;
        }
        if (!l.text.empty() && l.text.back() == '\r') {
            l.text.pop_back();
            l.end = l.end.empty() ? "\r" : "\r\n";
        }
        lines.push_back(l);
    }
    return lines;
}

// A section header's name, or false for any other line.
bool SectionName(const std::string& line, std::string& name) {
    const std::string t = Trim(line);
    if (t.size() < 2 || t[0] != '[') return false;
    // Whatever follows the bracket is ignored, so "[ German ] x" is named "German".
    const size_t close = t.find(']');
    if (close == std::string::npos) return false;
    name = Trim(t.substr(1, close - 1));
    return true;
}

// A key line's key (upper case) and value (trimmed, one pair of quotes dropped).
bool KeyValue(const std::string& line, std::string& key, std::string& value) {
    const std::string t = Trim(line);
    if (t.empty() || t[0] == ';') return false;
    const size_t eq = t.find('=');
    if (eq == std::string::npos) return false;
    key = Upper(Trim(t.substr(0, eq)));
    value = Trim(t.substr(eq + 1));
    // The size test keeps a lone quote character as it is, since it would count as both front and
    // back.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return true;
}

struct Section {
    std::string name;              // "" for the lines before the first section
    std::vector<Line> lines;       // the header first, when there is one
};

}  // namespace

bool BuildLanguageFile(const std::string& base, const FontTable& table, std::string& out,
                       std::vector<LoadingPicture>& pictures, std::string& error) {
    // Starts with one nameless section, so lines before the first header have a place and back()
    // is valid from the start.
    std::vector<Section> sections(1);
    for (const Line& l : SplitLines(base)) {
        std::string name;
        if (SectionName(l.text, name)) sections.push_back(Section{name, {}});
        sections.back().lines.push_back(l);
    }

    out.clear();
    pictures.clear();
    for (const Section& s : sections) {
        const std::string where = s.name.empty() ? std::string("the file's head") : "[" + s.name + "]";
        std::string pageName = "WINDOWS-1252", loading, caption;
        // The page has to be known before the first line is converted, but its key may stand
        // anywhere in the section, so the keys get a pass of their own. When a key is repeated,
        // the last one counts.
        for (const Line& l : s.lines) {
            std::string key, value;
            if (!KeyValue(l.text, key, value)) continue;
            if (key == "CODEPAGE") pageName = value;
            if (key == "LOADING...") loading = value;
            if (key == "LOADINGCAPTION") caption = value;
        }
        CodePage page{};
        if (!CodePageByName(pageName, page)) {
            error = where + ": no glyphs for the code page " + pageName;
            return false;
        }
        if (!caption.empty()) {
            const std::string prefix = "GRAPHICS\\";
            const std::string upper = Upper(loading);
            // The prefix has 9 characters and the ending 4, so a length above 13 leaves at least
            // one for the name: "Graphics\a.bmp" passes, "Graphics\.bmp" does not.
            if (upper.rfind(prefix, 0) != 0 || upper.size() <= prefix.size() + 4 ||
                upper.compare(upper.size() - 4, 4, ".BMP") != 0) {
                error = where + ": LoadingCaption without a picture Graphics\\<file>.bmp under Loading...";
                return false;
            }
            LoadingPicture p;
            p.file = loading.substr(prefix.size());
            if (!DecodeUtf8(caption, p.caption)) {
                error = where + ": the loading caption is not UTF-8";
                return false;
            }
            // Sections may share a picture if their captions agree, names being compared without
            // regard to case. An agreeing repeat is still appended, so pictures can hold the same
            // file twice.
            for (const LoadingPicture& other : pictures)
                if (Upper(other.file) == Upper(p.file) && other.caption != p.caption) {
                    error = where + ": " + p.file + " is named with two captions";
                    return false;
                }
            pictures.push_back(p);
        }
        for (size_t i = 0; i < s.lines.size(); ++i) {
            const Line& l = s.lines[i];
            std::string bytes;
            // Comment lines are converted too, so a character the page lacks stops the build there
            // as well.
            if (!Utf8ToCodePage(page, l.text, bytes)) {
                error = where + ": a character of " + pageName + " is missing in: " + l.text;
                return false;
            }
            out += bytes + l.end;
            if (i == 0 && !s.name.empty()) {
                // A header that ends the file has no line end, and the first glyph key would
                // otherwise run on from it.
                if (l.end.empty()) out += "\n";
                std::string keys = FontKeysFor(table, page);
                // The keys take over the header's line ending, with each "\n" widened to "\r\n".
                if (l.end == "\r\n") {
                    std::string crlf;
                    for (char c : keys) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
                    keys = crlf;
                }
                out += keys;
            }
        }
    }
    return true;
}

}  // namespace assetgen
