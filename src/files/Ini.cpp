#include "files/Ini.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "files/GamePath.h"

namespace fs = std::filesystem;

namespace ini {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

char Fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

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

enum class LineKind { Other, Section, Key };

// One line of INI text as the profile rules see it.
struct Line {
    size_t begin = 0;    // first byte of the line
    size_t end = 0;      // end of its content, before "\r\n" or "\n"
    size_t next = 0;     // first byte of the following line
    LineKind kind = LineKind::Other;
    std::string_view name;   // section name or key name, trimmed
    std::string_view value;  // key value, trimmed and unquoted
    size_t indent = 0;       // blanks before the key name
};

// Walks INI text line by line.
class LineReader {
public:
    explicit LineReader(std::string_view text) : text_(text) {
        // A UTF-8 byte order mark at the start is not part of the first line's content.
        if (text_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
    }

    bool Next(Line& line) {
        if (pos_ >= text_.size()) return false;
        line = Line{};
        line.begin = pos_;
        size_t nl = text_.find('\n', pos_);
        if (nl == std::string_view::npos) {
            line.end = line.next = text_.size();
        } else {
            line.end = nl;
            line.next = nl + 1;
        }
        if (line.end > line.begin && text_[line.end - 1] == '\r') --line.end;
        pos_ = line.next;
        Classify(line);
        return true;
    }

private:
    void Classify(Line& line) const {
        std::string_view content = text_.substr(line.begin, line.end - line.begin);
        size_t lead = 0;
        while (lead < content.size() && IsBlank(content[lead])) ++lead;
        std::string_view body = content.substr(lead);
        if (body.empty() || body.front() == ';') return;
        if (body.front() == '[') {
            size_t close = body.rfind(']');
            if (close != std::string_view::npos) {
                line.kind = LineKind::Section;
                line.name = Trim(body.substr(1, close - 1));
                return;
            }
        }
        size_t eq = body.find('=');
        if (eq == std::string_view::npos) return;
        std::string_view key = Trim(body.substr(0, eq));
        if (key.empty()) return;
        line.kind = LineKind::Key;
        line.name = key;
        line.value = Unquote(Trim(body.substr(eq + 1)));
        line.indent = lead;
    }

    std::string_view text_;
    size_t pos_ = 0;
};

std::string_view LineEndOf(std::string_view text) {
    size_t nl = text.find('\n');
    if (nl != std::string_view::npos && nl > 0 && text[nl - 1] == '\r') return "\r\n";
    return "\n";
}

// A value is one line: it ends at the first line break.
std::string_view OneLine(std::string_view v) {
    size_t cut = v.find_first_of("\r\n");
    return cut == std::string_view::npos ? v : v.substr(0, cut);
}

}  // namespace

std::string FoldCase(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = Fold(c);
    return out;
}

bool FindValue(std::string_view text, std::string_view section, std::string_view key,
               std::string& value) {
    value.clear();
    section = Trim(section);
    key = Trim(key);
    LineReader reader(text);
    Line line;
    bool inside = false;
    while (reader.Next(line)) {
        if (line.kind == LineKind::Section) {
            // Only the first section of that name counts: its end ends the search.
            if (inside) return false;
            inside = EqualIgnoringCase(line.name, section);
        } else if (inside && line.kind == LineKind::Key && EqualIgnoringCase(line.name, key)) {
            value.assign(line.value);
            return !value.empty();
        }
    }
    return false;
}

std::vector<std::string> SectionNames(std::string_view text) {
    std::vector<std::string> names;
    std::vector<std::string> folded;
    LineReader reader(text);
    Line line;
    while (reader.Next(line)) {
        if (line.kind != LineKind::Section) continue;
        std::string f = FoldCase(line.name);
        bool seen = false;
        for (const auto& g : folded) seen = seen || g == f;
        if (seen) continue;
        folded.push_back(std::move(f));
        names.emplace_back(line.name);
    }
    return names;
}

std::string SetValue(std::string_view text, std::string_view section, std::string_view key,
                     std::string_view value, bool remove) {
    section = Trim(section);
    key = Trim(key);
    value = OneLine(value);
    const std::string_view eol = LineEndOf(text);

    LineReader reader(text);
    Line line;
    bool inside = false, sectionFound = false;
    Line keyLine, insertAfter;
    bool keyFound = false;
    while (reader.Next(line)) {
        if (line.kind == LineKind::Section) {
            if (inside) break;
            if (!sectionFound && EqualIgnoringCase(line.name, section)) {
                inside = sectionFound = true;
                insertAfter = line;
            }
        } else if (inside && line.kind == LineKind::Key) {
            if (EqualIgnoringCase(line.name, key)) {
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
    if (!out.empty() && out.back() != '\n') out.append(eol);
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

SectionTable ParseAll(std::string_view text) {
    SectionTable table;
    LineReader reader(text);
    Line line;
    KeyTable* current = nullptr;
    while (reader.Next(line)) {
        if (line.kind == LineKind::Section) {
            auto [it, inserted] = table.try_emplace(FoldCase(line.name));
            current = inserted ? &it->second : nullptr;  // a repeated section is not read
        } else if (current && line.kind == LineKind::Key) {
            current->try_emplace(FoldCase(line.name), line.value);
        }
    }
    return table;
}

bool ReadWholeFile(const std::string& path, std::string& text) {
    text.clear();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    text.reserve(static_cast<size_t>(st.st_size));
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            text.clear();
            return false;
        }
        if (n == 0) break;
        text.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return true;
}

bool WriteFileAtomically(const std::string& path, std::string_view text) {
    static std::atomic<unsigned> counter{0};
    std::error_code ec;
    // Write through a link to the file it names, so the link stays a link.
    fs::path target = path;
    if (fs::is_symlink(target, ec)) {
        fs::path real = fs::weakly_canonical(target, ec);
        if (!ec) target = real;
    }
    fs::path dir = target.parent_path();
    std::string base = target.filename().string();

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

    bool ok = true;
    if (hadFile) (void)::fchmod(fd, old.st_mode & 07777);
    size_t done = 0;
    while (ok && done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ok = false;
        else done += static_cast<size_t>(n);
    }
    if (ok && ::fsync(fd) != 0) ok = false;
    if (::close(fd) != 0) ok = false;
    if (ok && ::rename(temp.c_str(), target.c_str()) != 0) ok = false;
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
    std::string old;
    if (!ini::ReadWholeFile(path, old)) {
        std::error_code ec;
        // A file that exists but cannot be read is not overwritten blindly.
        if (fs::exists(path, ec)) return false;
        old.clear();
    }
    std::string updated = ini::SetValue(old, section, key, text ? text : "", text == nullptr);
    if (updated == old && fs::exists(path)) return true;
    return ini::WriteFileAtomically(path, updated);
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
