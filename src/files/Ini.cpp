#include "files/Ini.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

#include "files/AtomicWrite.h"
#include "files/GamePath.h"
#include "files/Log.h"
#include "files/OpenFile.h"
#include "files/TextEncoding.h"
#include "system/TextCase.h"

namespace lumora {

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

// Section and key names of 8-bit text match ignoring the letter case of Windows-1252.
bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    return lumora::EqualIgnoringCase(a, b, lumora::LetterCase::Cp1252);
}

// Drops one pair of enclosing quotation marks, double or single, alike on both sides.
std::string_view Unquote(std::string_view v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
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

std::string FoldCase(std::string_view s) { return lumora::FoldLetters(s, lumora::LetterCase::Cp1252); }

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
    if (!key) return false;
    return IniWriteStrings(file, section, {IniLine{key, text}});
}

bool IniWriteStrings(const std::string& file, const char* section, const std::vector<IniLine>& lines) {
    if (!section || lines.empty()) return false;
    for (const IniLine& line : lines)
        if (!line.key) return false;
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
    // Every line goes into the one text written: a reader of the file sees all of them or
    // none, never the first few.
    std::string updated = old;
    for (const IniLine& line : lines) {
        const std::string_view value = line.text ? line.text : "";
        updated = ini::SetValue(updated, section, line.key, value, line.text == nullptr);
    }
    // A name the rules cannot find again (a section name holding ']', a key holding '=')
    // would make a write that reports success and cannot be read: refuse it, and with it
    // the whole write. Each line is checked after all are set, so a later key that a rule
    // folds onto an earlier one is caught too.
    for (const IniLine& line : lines) {
        const std::string_view value = line.text ? line.text : "";
        if (!ini::WritesReadBack(updated, section, line.key, value, line.text == nullptr)) return false;
    }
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

}  // namespace lumora
