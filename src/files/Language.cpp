#include "files/Language.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <initializer_list>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "files/Config.h"
#include "files/GamePath.h"
#include "files/Ini.h"
#include "files/Log.h"
#include "system/GameFiles.h"
#include "system/TextCase.h"

namespace lumora {

namespace {

constexpr const char* kDefaultCodePage = "WINDOWS-1252";

// What a file looked like on disk when it was read; a difference means it changed.
struct FileStamp {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified {};

    static FileStamp Of(const std::string& path) {
        FileStamp s;
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0) {
            s.exists = true;
            s.device = st.st_dev;
            s.inode = st.st_ino;
            s.size = st.st_size;
            s.modified = st.st_mtim;
        }
        return s;
    }
    bool operator==(const FileStamp& o) const {
        return exists == o.exists && device == o.device && inode == o.inode && size == o.size &&
               modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec;
    }
};

uint64_t SteadyMs() {
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// language.ini parsed once and kept until the file on disk changes. The disk is looked at
// no more than once per kLanguageCheckMs, however many texts a frame draws: while the file
// is found, its own stamp; while it is missing, the folder's stamp (a file appearing under
// any spelling changes the folder).
struct LanguageCache {
    bool valid = false;
    std::string folder;         // game folder the cache was made for
    std::string path;           // resolved path of language.ini ("" when not found)
    FileStamp stamp;            // of path when found, else of the folder
    bool racy = false;          // the stamp is too recent to tell a later change from it
    uint64_t checkedMs = 0;     // language clock when the disk was last looked at
    ini::SectionTable sections;
    std::string language;       // folded name of the current language
    const ini::KeyTable* keys = nullptr;  // its section, or null when it has none
    std::string foldedKey;      // scratch buffer for lookups (the key, then its text)
    uint64_t (*clock)() = SteadyMs;  // spaces the looks at the disk
    // Every text a lookup has handed out, each kept once and never moved or changed, so a
    // text stays as it was whatever is looked up or read after it.
    std::unordered_set<std::string> texts;

    std::string FolderPath() const { return folder.empty() ? std::string(".") : folder; }

    void Reload() {
        valid = true;
        checkedMs = clock();
        folder = GameFolder();
        sections.clear();
        keys = nullptr;
        path = ResolveGamePath(lumora::kLanguageFile);
        std::string text;
        FileStamp before = FileStamp::Of(path);
        if (before.exists) {
            // A file that cannot be taken (too large, no regular file) is refused once, with
            // its log line, and looked at again only when it changes.
            stamp = before;
            if (ini::ReadWholeFile(path, text, kMaxLanguageFileBytes)) sections = ini::ParseAll(text);
        } else {
            path.clear();
            stamp = FileStamp::Of(FolderPath());
        }
        // A change made within the file system's clock granularity of the read could leave
        // the stamp as it was; while the stamp is that close to the present, every check reads
        // again. A time far from now (a file dated in the future) is only compared.
        timespec now {};
        clock_gettime(CLOCK_REALTIME, &now);
        racy = stamp.modified.tv_sec + 2 > now.tv_sec && stamp.modified.tv_sec < now.tv_sec + 2;
        SelectLanguage();
    }

    void SelectLanguage() {
        auto it = sections.find(language);
        keys = it == sections.end() ? nullptr : &it->second;
    }

    bool Fresh() {
        if (!valid || folder != GameFolder()) return false;
        const uint64_t now = clock();
        if (now - checkedMs < static_cast<uint64_t>(kLanguageCheckMs)) return true;
        checkedMs = now;
        if (racy) return false;
        return FileStamp::Of(path.empty() ? FolderPath() : path) == stamp;
    }
};

}  // namespace

// The language of a files context: its name and the parse of language.ini.
struct LanguageState {
    std::string name;
    LanguageCache cache;
};

namespace {

LanguageState& State() {
    std::shared_ptr<LanguageState>& state = FilesContext::Current().Language();
    if (!state) state = std::make_shared<LanguageState>();
    return *state;
}

// Key names ignore letter case and the blanks around them, as in the file.
const char* LookUp(LanguageCache& cache, const ini::KeyTable* keys, const char* key) {
    if (!keys || !key) return "";
    const char* begin = key;
    const char* end = key + std::strlen(key);
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; };
    while (begin < end && blank(*begin)) ++begin;
    while (end > begin && blank(end[-1])) --end;
    std::string& folded = cache.foldedKey;
    folded.assign(begin, end);
    for (char& c : folded) c = lumora::FoldLetter(c, lumora::LetterCase::Cp1252);  // as the table's keys

    auto it = keys->find(folded);
    if (it == keys->end() || it->second.empty()) return "";
    const std::string& value = it->second;
    // Looked for through the scratch buffer, so a text handed out before costs no allocation.
    folded.assign(value, 0, value.size() < kIniMaxValue ? value.size() : kIniMaxValue);
    auto kept = cache.texts.find(folded);
    if (kept == cache.texts.end()) kept = cache.texts.insert(folded).first;
    return kept->c_str();
}

// "ru_RU.UTF-8@variant" -> "ru" and "ru_RU", lower case; empty for "C" and "POSIX", which
// name no language.
void SplitLocale(std::string_view locale, std::string& language, std::string& territory) {
    language.clear();
    territory.clear();
    const size_t cut = locale.find_first_of(".@");
    std::string name = ini::FoldCase(locale.substr(0, cut));
    if (name == "c" || name == "posix") return;
    const size_t underscore = name.find('_');
    language = name.substr(0, underscore);
    if (underscore != std::string::npos) territory = name;
}

bool ListsLocale(std::string_view list, const std::string& language, const std::string& territory) {
    while (!list.empty()) {
        const size_t comma = list.find(',');
        std::string_view entry = list.substr(0, comma);
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
        while (!entry.empty() && (entry.front() == ' ' || entry.front() == '\t')) entry.remove_prefix(1);
        while (!entry.empty() && (entry.back() == ' ' || entry.back() == '\t')) entry.remove_suffix(1);
        if (entry.empty()) continue;
        const std::string folded = ini::FoldCase(entry);
        if (folded == language || (!territory.empty() && folded == territory)) return true;
    }
    return false;
}

}  // namespace

void SetLanguageName(const char* name) {
    LanguageState& state = State();
    state.name.assign(name ? name : "");
    if (state.name.size() > kIniMaxValue) state.name.resize(kIniMaxValue);
    state.cache.language = ini::FoldCase(state.name);
    state.cache.SelectLanguage();
}

const char* GetLanguageName() { return State().name.c_str(); }

void SetLanguageClock(uint64_t (*nowMs)()) {
    LanguageCache& cache = State().cache;
    cache.clock = nowMs ? nowMs : SteadyMs;
    cache.valid = false;
}

namespace {

// The section that lists the locale, a territory named exactly winning over a section that
// lists the language alone; "" when none does.
std::string SectionForLocale(std::string_view locale) {
    std::string language, territory;
    SplitLocale(locale, language, territory);
    if (language.empty()) return "";
    // One read and one parse of the file, however many sections it has.
    std::string text;
    if (!ini::ReadWholeFile(ResolveGamePath(lumora::kLanguageFile), text, kMaxLanguageFileBytes)) return "";
    // A territory named exactly wins over a section that lists the language alone.
    std::string byLanguage;
    for (const auto& [section, list] : ini::SectionValues(text, "Locale")) {
        if (list.empty()) continue;
        if (!territory.empty() && ListsLocale(list, "", territory)) return section;
        if (byLanguage.empty() && ListsLocale(list, language, "")) byLanguage = section;
    }
    return byLanguage;
}

const char* FirstSet(std::initializer_list<const char*> values) {
    for (const char* value : values)
        if (value != nullptr && value[0] != '\0') return value;
    return nullptr;
}

}  // namespace

std::string ChooseLanguageForLocale(const char* lcAll, const char* lcMessages, const char* lang) {
    const char* locale = FirstSet({lcAll, lcMessages, lang});
    if (locale == nullptr) return kDefaultLanguage;
    const std::string section = SectionForLocale(locale);
    return section.empty() ? std::string(kDefaultLanguage) : section;
}

std::string ChooseLanguageForEnvironment(const char* languageList, const char* lcAll, const char* lcMessages,
                                         const char* lang) {
    const char* locale = FirstSet({lcAll, lcMessages, lang});
    std::string language, territory;
    if (locale != nullptr) SplitLocale(locale, language, territory);
    // The C locale asks for the program's own texts, whatever the list says.
    const bool cLocale = locale != nullptr && language.empty();
    if (languageList != nullptr && !cLocale) {
        std::string_view list = languageList;
        while (!list.empty()) {
            const size_t colon = list.find(':');
            const std::string_view entry = list.substr(0, colon);
            list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
            const std::string section = SectionForLocale(entry);
            if (!section.empty()) return section;
        }
    }
    return ChooseLanguageForLocale(lcAll, lcMessages, lang);
}

void InitLanguageFromConfig() {
    char name[kIniMaxValue + 1];
    if (!ReadConfigString("LANGUAGE", "Name", name)) {
        const std::string chosen = ChooseLanguageForEnvironment(std::getenv("LANGUAGE"), std::getenv("LC_ALL"),
                                                                std::getenv("LC_MESSAGES"), std::getenv("LANG"));
        std::snprintf(name, sizeof name, "%s", chosen.c_str());
        WriteConfigString("LANGUAGE", "Name", name);
    }
    SetLanguageName(name);
}

const char* LanguageString(const char* key) {
    LanguageState& state = State();
    LanguageCache& cache = state.cache;
    if (state.name.empty()) {
        WriteLog("Warning: language not defined in 'config.ini'");
        return "";
    }
    if (!key) return "";
    if (!cache.Fresh()) cache.Reload();
    return LookUp(cache, cache.keys, key);
}

const char* LanguageStringFrom(const char* language, const char* key) {
    if (!language || language[0] == '\0' || !key) return "";
    LanguageCache& cache = State().cache;
    if (!cache.Fresh()) cache.Reload();
    auto it = cache.sections.find(ini::FoldCase(language));
    return LookUp(cache, it == cache.sections.end() ? nullptr : &it->second, key);
}

std::vector<std::string> LanguageNames() {
    std::string text;
    if (!ini::ReadWholeFile(ResolveGamePath(lumora::kLanguageFile), text, kMaxLanguageFileBytes)) return {};
    return ini::SectionNames(text);
}

std::string LanguageCodePage() {
    const char* page = LanguageString("CodePage");
    return page[0] != '\0' ? std::string(page) : std::string(kDefaultCodePage);
}

}  // namespace lumora
