#include "files/Ini.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

#include "files/GamePath.h"
#include "files/Log.h"
#include "files/OpenFile.h"

namespace fs = std::filesystem;

namespace ini {
namespace {

// Blanks as the profile rules see them, Ctrl-Z (the old end-of-file mark) among them.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f' || c == '\x1A';
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

std::string_view TrimFront(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    return s;
}

// Letter case of a character (Unicode): the capitals of ASCII, Latin-1 and those of
// Windows-1252's other letters fold to their small letters.
uint32_t FoldCode(uint32_t c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 0x20;
    if (c == 0x160 || c == 0x152 || c == 0x17D) return c + 1;
    if (c == 0x178) return 0xFF;
    return c;
}

// The same on one byte of game text (Windows-1252).
char Fold(char ch) {
    auto c = static_cast<unsigned char>(ch);
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return static_cast<char>(c + 0x20);
    if (c == 0x8A || c == 0x8C || c == 0x8E) return static_cast<char>(c + 0x10);
    if (c == 0x9F) return static_cast<char>(0xFF);
    return ch;
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Fold(a[i]) != Fold(b[i])) return false;
    return true;
}

// Drops one pair of enclosing quotation marks, double or single, alike on both sides.
std::string_view Unquote(std::string_view v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

// --- encodings ----------------------------------------------------------------------
// A file is 8-bit text (the game's Windows-1252), or UTF-16 little or big endian with its
// byte order mark, or 8-bit text behind a UTF-8 mark. UTF-16 files are worked on as UTF-8
// (every character kept), and names and values cross over as Windows-1252.

enum class Encoding { Ansi, Utf8Marked, Utf16Le, Utf16Be };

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
    size_t extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    if (i + extra >= s.size() + (extra ? 0 : 1)) extra = 0;  // cut short: take the byte alone
    if (extra == 0) {
        ++i;
        return c;
    }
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
            for (int k = 0; k < 32; ++k)
                if (kCp1252High[k] == c) byte = static_cast<char>(0x80 + k);
        }
        out.push_back(byte);
    }
    return out;
}

// Names of UTF-8 text compared ignoring letter case.
bool EqualIgnoringCaseUtf8(std::string_view a, std::string_view b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size())
        if (FoldCode(NextUtf8(a, i)) != FoldCode(NextUtf8(b, j))) return false;
    return i == a.size() && j == b.size();
}

// A file's text in the form the line rules work on.
struct Document {
    Encoding encoding = Encoding::Ansi;
    std::string text;  // 8-bit text, or UTF-8 for a UTF-16 file
    std::string tail;  // a UTF-16 file's odd last byte, kept as it was
};

Document Decode(std::string_view bytes) {
    Document doc;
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
                    c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                    i += 2;
                }
            }
            AppendUtf8(doc.text, c);
        }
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

// Game text (Windows-1252) in a document's form, and back.
std::string ToDocument(const Document& doc, std::string_view s) {
    return IsUnicode(doc.encoding) ? Cp1252ToUtf8(s) : std::string(s);
}
std::string FromDocument(const Document& doc, std::string_view s) {
    return IsUnicode(doc.encoding) ? Utf8ToCp1252(s) : std::string(s);
}

// --- lines --------------------------------------------------------------------------

enum class LineKind { Other, Section, Key };

// One line of INI text as the profile rules see it.
struct Line {
    size_t begin = 0;    // first byte of the line
    size_t end = 0;      // end of its content, before its line end
    size_t next = 0;     // first byte of the following line
    LineKind kind = LineKind::Other;
    std::string_view name;   // section name or key name, trimmed
    std::string_view value;  // key value, trimmed (quotes kept); empty for a key without '='
    size_t indent = 0;       // blanks before the key name
};

// Walks INI text line by line. A line ends at CR LF, at LF or at a CR alone. A line that is
// not blank and no section header (a '[' with its ']') is a key: its name is what comes
// before the first '=', or the whole line when it has none (a key with no value); a ';'
// at its start is part of the name, as the Windows functions have it.
class LineReader {
public:
    explicit LineReader(std::string_view text) : text_(text) {}

    bool Next(Line& line) {
        if (pos_ >= text_.size()) return false;
        line = Line{};
        line.begin = pos_;
        size_t brk = text_.find_first_of("\r\n", pos_);
        if (brk == std::string_view::npos) {
            line.end = line.next = text_.size();
        } else {
            line.end = brk;
            line.next = brk + 1;
            if (text_[brk] == '\r' && brk + 1 < text_.size() && text_[brk + 1] == '\n') ++line.next;
        }
        pos_ = line.next;
        Classify(line);
        return true;
    }

private:
    void Classify(Line& line) const {
        std::string_view content = text_.substr(line.begin, line.end - line.begin);
        size_t lead = 0;
        while (lead < content.size() && IsBlank(content[lead])) ++lead;
        std::string_view body = Trim(content.substr(lead));
        if (body.empty()) return;
        if (body.front() == '[') {
            size_t close = body.find(']');  // the first one closes the name
            if (close != std::string_view::npos) {
                line.kind = LineKind::Section;
                line.name = Trim(body.substr(1, close - 1));
                return;
            }
        }
        size_t eq = body.find('=');
        std::string_view key = Trim(body.substr(0, eq));
        if (key.empty()) return;
        line.kind = LineKind::Key;
        line.name = key;
        if (eq != std::string_view::npos) line.value = Trim(body.substr(eq + 1));
        line.indent = lead;
    }

    std::string_view text_;
    size_t pos_ = 0;
};

// The line end new lines take: the text's first one, CR LF when it has none (a new file).
std::string_view LineEndOf(std::string_view text) {
    size_t brk = text.find_first_of("\r\n");
    if (brk == std::string_view::npos) return "\r\n";
    if (text[brk] == '\n') return "\n";
    return brk + 1 < text.size() && text[brk + 1] == '\n' ? "\r\n" : "\r";
}

// A value as a write stores it: leading blanks dropped, as the Windows functions do, and
// one line (it ends at the first line break).
std::string_view StoredValue(std::string_view v) {
    v = TrimFront(v);
    size_t cut = v.find_first_of("\r\n");
    return cut == std::string_view::npos ? v : v.substr(0, cut);
}

// The stored value (trimmed, quotes kept) of section/key in document text.
bool FindStored(const Document& doc, std::string_view section, std::string_view key,
                std::string_view& value) {
    value = {};
    const std::string_view text = doc.text;
    const bool utf8 = IsUnicode(doc.encoding);
    auto same = [utf8](std::string_view a, std::string_view b) {
        return utf8 ? EqualIgnoringCaseUtf8(a, b) : EqualIgnoringCase(a, b);
    };
    LineReader reader(text);
    Line line;
    bool inside = false;
    while (reader.Next(line)) {
        if (line.kind == LineKind::Section) {
            // Only the first section of that name counts: its end ends the search.
            if (inside) return false;
            inside = same(line.name, section);
        } else if (inside && line.kind == LineKind::Key && same(line.name, key)) {
            value = line.value;
            return true;
        }
    }
    return false;
}

// Section/key set to value in document text (or its line removed).
std::string SetInText(const Document& doc, std::string_view section, std::string_view key,
                      std::string_view value, bool remove) {
    const std::string_view text = doc.text;
    const bool utf8 = IsUnicode(doc.encoding);
    auto same = [utf8](std::string_view a, std::string_view b) {
        return utf8 ? EqualIgnoringCaseUtf8(a, b) : EqualIgnoringCase(a, b);
    };
    const std::string_view eol = LineEndOf(text);

    LineReader reader(text);
    Line line;
    bool inside = false, sectionFound = false;
    Line keyLine, insertAfter;
    bool keyFound = false;
    while (reader.Next(line)) {
        if (line.kind == LineKind::Section) {
            if (inside) break;
            if (!sectionFound && same(line.name, section)) {
                inside = sectionFound = true;
                insertAfter = line;
            }
        } else if (inside && line.kind == LineKind::Key) {
            if (same(line.name, key)) {
                keyLine = line;
                keyFound = true;
                break;
            }
            insertAfter = line;
        }
    }

    std::string out;
    out.reserve(text.size() + section.size() + key.size() + value.size() + 8);
    if (keyFound) {
        out.append(text.substr(0, keyLine.begin));
        if (!remove) {
            out.append(text.substr(keyLine.begin, keyLine.indent));
            out.append(keyLine.name);
            out.push_back('=');
            out.append(value);
            out.append(text.substr(keyLine.end, keyLine.next - keyLine.end));  // its own line end
        }
        out.append(text.substr(keyLine.next));
        return out;
    }
    if (remove) return std::string(text);
    if (sectionFound) {
        out.append(text.substr(0, insertAfter.next));
        if (insertAfter.next == insertAfter.end) out.append(eol);  // last line had no line end
        out.append(key);
        out.push_back('=');
        out.append(value);
        out.append(eol);
        out.append(text.substr(insertAfter.next));
        return out;
    }
    out.append(text);
    if (!out.empty() && out.back() != '\n' && out.back() != '\r') out.append(eol);
    out.push_back('[');
    out.append(section);
    out.push_back(']');
    out.append(eol);
    out.append(key);
    out.push_back('=');
    out.append(value);
    out.append(eol);
    return out;
}

}  // namespace

std::string FoldCase(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = Fold(c);
    return out;
}

bool FindRawValue(std::string_view text, std::string_view section, std::string_view key,
                  std::string& value) {
    value.clear();
    const Document doc = Decode(text);
    const std::string s = ToDocument(doc, Trim(section)), k = ToDocument(doc, Trim(key));
    std::string_view stored;
    if (!FindStored(doc, s, k, stored)) return false;
    value = FromDocument(doc, stored);
    return !value.empty();
}

bool FindValue(std::string_view text, std::string_view section, std::string_view key,
               std::string& value) {
    if (!FindRawValue(text, section, key, value)) return false;
    value = std::string(Unquote(value));
    return !value.empty();
}

std::vector<std::string> SectionNames(std::string_view text) {
    const Document doc = Decode(text);
    std::vector<std::string> names;
    std::unordered_set<std::string> folded;
    LineReader reader(doc.text);
    Line line;
    while (reader.Next(line)) {
        if (line.kind != LineKind::Section) continue;
        std::string name = FromDocument(doc, line.name);
        if (!folded.insert(FoldCase(name)).second) continue;
        names.push_back(std::move(name));
    }
    return names;
}

std::vector<std::pair<std::string, std::string>> SectionValues(std::string_view text, std::string_view key) {
    const Document doc = Decode(text);
    const std::string wanted = FoldCase(ToDocument(doc, Trim(key)));
    std::vector<std::pair<std::string, std::string>> out;
    std::unordered_set<std::string> seen;
    bool inFirst = false, found = false;  // in a section's first occurrence; its key read
    LineReader reader(doc.text);
    Line line;
    while (reader.Next(line)) {
        if (line.kind == LineKind::Section) {
            std::string name = FromDocument(doc, line.name);
            inFirst = seen.insert(FoldCase(name)).second;
            found = false;
            if (inFirst) out.emplace_back(std::move(name), std::string());
        } else if (inFirst && !found && line.kind == LineKind::Key && line.name.size() == wanted.size() &&
                   FoldCase(line.name) == wanted) {
            found = true;  // the first key of a name hides later ones
            out.back().second = FromDocument(doc, Unquote(line.value));
        }
    }
    return out;
}

std::string SetValue(std::string_view text, std::string_view section, std::string_view key,
                     std::string_view value, bool remove) {
    Document doc = Decode(text);
    doc.text = SetInText(doc, ToDocument(doc, Trim(section)), ToDocument(doc, Trim(key)),
                         ToDocument(doc, StoredValue(value)), remove);
    return Encode(doc);
}

bool WritesReadBack(std::string_view text, std::string_view section, std::string_view key,
                    std::string_view value, bool remove) {
    const Document doc = Decode(text);
    std::string_view stored;
    const bool found = FindStored(doc, ToDocument(doc, Trim(section)),
                                  ToDocument(doc, Trim(key)), stored);
    if (remove) return !found;
    return found && FromDocument(doc, stored) == Trim(StoredValue(value));
}

SectionTable ParseAll(std::string_view text) {
    const Document doc = Decode(text);
    SectionTable table;
    LineReader reader(doc.text);
    Line line;
    KeyTable* current = nullptr;
    while (reader.Next(line)) {
        if (line.kind == LineKind::Section) {
            auto [it, inserted] = table.try_emplace(FoldCase(FromDocument(doc, line.name)));
            current = inserted ? &it->second : nullptr;  // a repeated section is not read
        } else if (current && line.kind == LineKind::Key) {
            current->try_emplace(FoldCase(FromDocument(doc, line.name)),
                                 FromDocument(doc, Unquote(line.value)));
        }
    }
    return table;
}

bool ReadWholeFile(const std::string& path, std::string& text, std::uint64_t maxBytes) {
    text.clear();
    int fd = OpenForReading(path, maxBytes);
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) == 0) text.reserve(static_cast<size_t>(st.st_size));
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        // A file that grows past its bound while it is read is refused as well.
        if (n < 0 || (maxBytes > 0 && text.size() + static_cast<size_t>(n) > maxBytes)) {
            ::close(fd);
            text.clear();
            text.shrink_to_fit();
            return false;
        }
        if (n == 0) break;
        text.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return true;
}

namespace {

// A temporary file left by a save is this old before the next save takes it for stale.
constexpr time_t kStaleTempSeconds = 2;

// Removes temporary files of our own naming (".<name>.tmp-<pid>-<n>") beside the target
// that a save killed between its write and its rename left behind. A save holds a lock on
// its temporary file while it writes, so a file that can be locked and has not changed for
// a moment belongs to no save under way.
void RemoveStaleTemps(const fs::path& dir, const std::string& base) {
    const std::string prefix = "." + base + ".tmp-";
    const std::string folder = dir.empty() ? std::string(".") : dir.string();
    DIR* d = ::opendir(folder.c_str());
    if (!d) return;
    timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    while (dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        // The rest is "<pid>-<n>", digits only.
        const std::string rest = name.substr(prefix.size());
        const size_t dash = rest.find('-');
        if (dash == 0 || dash == std::string::npos || dash + 1 == rest.size() ||
            rest.find_first_not_of("0123456789-") != std::string::npos ||
            rest.find('-', dash + 1) != std::string::npos)
            continue;
        const std::string path = (fs::path(folder) / name).string();
        int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) continue;
        struct stat st {}, again {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
            st.st_mtim.tv_sec + kStaleTempSeconds <= now.tv_sec &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::lstat(path.c_str(), &again) == 0 &&
            again.st_ino == st.st_ino && again.st_dev == st.st_dev)
            ::unlink(path.c_str());
        ::close(fd);
    }
    ::closedir(d);
}

}  // namespace

bool IsGameIniText(std::string_view text, std::string_view section, bool sameName) {
    const Document doc = Decode(text);
    if (doc.text.find('\0') != std::string::npos) return false;
    const std::string wanted = FoldCase(ToDocument(doc, Trim(section)));
    bool anySection = false, hasSection = false;
    LineReader reader(doc.text);
    Line line;
    while (reader.Next(line)) {
        const std::string_view body = Trim(std::string_view(doc.text).substr(line.begin, line.end - line.begin));
        if (body.empty() || body.front() == ';' || body.front() == '#') continue;
        if (line.kind == LineKind::Section) {
            anySection = true;
            hasSection = hasSection || FoldCase(line.name) == wanted;
            continue;
        }
        // Prose, a script or a picture has lines that are neither headers nor keys.
        if (line.kind != LineKind::Key || body.find('=') == std::string_view::npos) return false;
    }
    return anySection && (hasSection || sameName);
}

bool WriteFileAtomically(const std::string& path, std::string_view text, LinkWrite link) {
    static std::atomic<unsigned> counter{0};
    std::error_code ec;
    // Through a link to the file it names, so the link stays a link; or over the link itself.
    fs::path target = path;
    if (link == LinkWrite::Follow && fs::is_symlink(target, ec)) {
        fs::path real = fs::weakly_canonical(target, ec);
        if (!ec) target = real;
    }
    fs::path dir = target.parent_path();
    std::string base = target.filename().string();

    RemoveStaleTemps(dir, base);

    struct stat old {};
    const bool hadFile = ::stat(target.c_str(), &old) == 0;

    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        std::string name = "." + base + ".tmp-" + std::to_string(::getpid()) + "-" +
                           std::to_string(counter.fetch_add(1));
        temp = dir.empty() ? name : (dir / name).string();
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return false;
    }
    if (fd < 0) return false;

    // Held until the file is closed: marks the temporary file as a save under way.
    bool ok = ::flock(fd, LOCK_EX) == 0;
    if (ok && hadFile) (void)::fchmod(fd, old.st_mode & 07777);
    size_t done = 0;
    while (ok && done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ok = false;
        else done += static_cast<size_t>(n);
    }
    if (ok && ::fsync(fd) != 0) ok = false;
    // Renamed while still locked, so a cleaner never takes a finished file for stale.
    if (ok && ::rename(temp.c_str(), target.c_str()) != 0) ok = false;
    // The data were synced before the rename; closing only gives the lock back.
    (void)::close(fd);
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        (void)::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

}  // namespace ini

bool IniReadValue(const std::string& file, const char* section, const char* key, std::string& out) {
    out.clear();
    if (!section || !key) return false;
    std::string text;
    if (!ini::ReadWholeFile(ResolveGamePath(file), text)) return false;
    return ini::FindValue(text, section, key, out);
}

bool IniReadRawValue(const std::string& file, const char* section, const char* key,
                     std::string& out) {
    out.clear();
    if (!section || !key) return false;
    std::string text;
    if (!ini::ReadWholeFile(ResolveGamePath(file), text)) return false;
    return ini::FindRawValue(text, section, key, out);
}

bool IniReadString(const std::string& file, const char* section, const char* key, char* out) {
    if (!out) return false;
    std::string value;
    bool present = IniReadValue(file, section, key, value);
    size_t n = value.size() < kIniMaxValue ? value.size() : kIniMaxValue;
    std::memcpy(out, value.data(), n);
    out[n] = '\0';
    return present;
}

std::vector<std::string> IniSectionNames(const std::string& file) {
    std::string text;
    if (!ini::ReadWholeFile(ResolveGamePath(file), text)) return {};
    return ini::SectionNames(text);
}

bool IniWriteString(const std::string& file, const char* section, const char* key, const char* text) {
    if (!section || !key) return false;
    const std::string path = ResolveGamePath(file);
    if (path.empty()) return false;
    // Another copy of the game on this folder changes the file between our read and our
    // rename only while we do not hold this.
    IniFileLock lock(path);
    std::string old;
    std::error_code ec;
    ini::LinkWrite link = ini::LinkWrite::Follow;
    std::string linkTarget;
    if (fs::is_symlink(path, ec)) {
        // Through a link only into an INI file of the game's; anything else (a text file, a
        // link to nowhere) stays as it is, and the link becomes a file of the folder's own.
        const fs::path real = fs::weakly_canonical(path, ec);
        std::error_code linkError;
        linkTarget = fs::read_symlink(path, linkError).string();
        const bool sameName = !ec && ini::FoldCase(real.filename().string()) ==
                                         ini::FoldCase(fs::path(path).filename().string());
        if (ec || !ini::ReadWholeFile(real.string(), old) || !ini::IsGameIniText(old, section, sameName)) {
            old.clear();
            link = ini::LinkWrite::Replace;
        }
    } else if (!ini::ReadWholeFile(path, old)) {
        // A file that exists but cannot be read is not overwritten blindly.
        if (fs::exists(fs::symlink_status(path, ec))) return false;
        old.clear();
    }
    const std::string_view value = text ? text : "";
    std::string updated = ini::SetValue(old, section, key, value, text == nullptr);
    // A name the rules cannot find again (a section name holding ']', a key holding '=')
    // would make a write that reports success and cannot be read: refuse it.
    if (!ini::WritesReadBack(updated, section, key, value, text == nullptr)) return false;
    if (link == ini::LinkWrite::Follow && updated == old && fs::exists(path, ec)) return true;
    if (!ini::WriteFileAtomically(path, updated, link)) return false;
    if (link == ini::LinkWrite::Replace)
        WriteLog(("WARNING: '" + fs::path(path).filename().string() + "' was a link to '" + linkTarget.substr(0, 300) +
                  "', which is no INI file of the game; the link is replaced by a file of its own")
                     .c_str());
    return true;
}

namespace {

// The locks this thread holds, by lock file: taken again, a lock only counts.
struct HeldLock {
    int fd = -1;
    int depth = 0;
};
thread_local std::unordered_map<std::string, HeldLock> t_heldLocks;

}  // namespace

IniFileLock::IniFileLock(const std::string& path) {
    const fs::path p(path);
    const std::string name = "." + p.filename().string() + ".lock";
    lockPath_ = p.has_parent_path() ? (p.parent_path() / name).string() : name;
    auto held = t_heldLocks.find(lockPath_);
    if (held != t_heldLocks.end()) {
        ++held->second.depth;
        counted_ = true;
        held_ = held->second.fd >= 0;
        return;
    }
    // Another save holds it for the few milliseconds of its write; a game that stopped
    // while holding it (suspended, hung) is not waited for longer than this.
    int waited = 0;
    for (;;) {
        // O_NOFOLLOW and the regular-file check: a link or a pipe under the lock's name is
        // never taken for one.
        const int fd = ::open(lockPath_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd < 0) return;  // a folder that takes no lock file takes no save either
        struct stat st {}, now {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            return;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            // The holder before us removes the file as it lets go; a lock on a file that is
            // no longer under the name guards nothing, and the next file is tried.
            if (::lstat(lockPath_.c_str(), &now) == 0 && now.st_ino == st.st_ino && now.st_dev == st.st_dev) {
                t_heldLocks[lockPath_] = HeldLock{fd, 1};
                counted_ = held_ = true;
                return;
            }
            ::close(fd);
            continue;
        }
        const int error = errno;
        ::close(fd);
        if ((error != EWOULDBLOCK && error != EINTR) || waited >= kIniLockWaitMs) {
            WriteLog(("WARNING: '" + p.filename().string() + "' is kept locked by another save; saving without the lock").c_str());
            // The writes this save makes under it do not wait again.
            t_heldLocks[lockPath_] = HeldLock{-1, 1};
            counted_ = true;
            return;
        }
        ::usleep(kIniLockPollMs * 1000);
        waited += kIniLockPollMs;
    }
}

IniFileLock::~IniFileLock() {
    if (!counted_) return;
    auto held = t_heldLocks.find(lockPath_);
    if (held == t_heldLocks.end() || --held->second.depth > 0) return;
    if (held->second.fd >= 0) {
        // Removed while still held, so the folder keeps no lock file and no one takes a
        // lock on it after us; then closing gives the lock back.
        ::unlink(lockPath_.c_str());
        ::close(held->second.fd);
    }
    t_heldLocks.erase(held);
}

std::string IniEncodeStruct(const void* data, unsigned size) {
    static const char kHex[] = "0123456789ABCDEF";
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::string out;
    out.reserve(size * 2u + 2u);
    unsigned sum = 0;
    for (unsigned i = 0; i < size; ++i) {
        out.push_back(kHex[bytes[i] >> 4]);
        out.push_back(kHex[bytes[i] & 15]);
        sum += bytes[i];
    }
    out.push_back(kHex[(sum >> 4) & 15]);
    out.push_back(kHex[sum & 15]);
    return out;
}

namespace {
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}
}  // namespace

bool IniDecodeStruct(std::string_view text, void* data, unsigned size) {
    if (text.size() != size * 2ull + 2ull) return false;
    std::string decoded(size + 1u, '\0');
    for (size_t i = 0; i <= size; ++i) {
        int hi = HexDigit(text[2 * i]), lo = HexDigit(text[2 * i + 1]);
        if (hi < 0 || lo < 0) return false;
        decoded[i] = static_cast<char>(hi * 16 + lo);
    }
    unsigned sum = 0;
    for (unsigned i = 0; i < size; ++i) sum += static_cast<unsigned char>(decoded[i]);
    if ((sum & 0xFF) != static_cast<unsigned char>(decoded[size])) return false;
    if (size) std::memcpy(data, decoded.data(), size);
    return true;
}
