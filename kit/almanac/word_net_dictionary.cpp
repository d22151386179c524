#include "kit/almanac/word_net_dictionary.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <vector>

namespace pellucor {

namespace {

// Bounds on what the files may make us do: the real index of nouns is
// 4.8 MB with lines under 2 KB.
constexpr off_t maxWordNetFileBytes = 256 << 20;
constexpr size_t maxWordNetLineBytes = 64 << 10;
constexpr size_t maxWordNetWordBytes = 128;
constexpr int maxSearchSteps = 64;

struct PartOfSpeechFiles {
    const char* suffix;
    const char* name;
};
constexpr std::array<PartOfSpeechFiles, 4> partOfSpeechFiles{
    {{"noun", "noun"}, {"verb", "verb"}, {"adj", "adjective"}, {"adv", "adverb"}}};

// One database file, opened without blocking on what is at the path and
// read only when it is a regular file of a bounded size.
class WordNetFile {
  public:
    explicit WordNetFile(const std::string& path) {
        fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        struct stat status {};
        if (fd_ >= 0 &&
            (::fstat(fd_, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size > maxWordNetFileBytes)) {
            ::close(fd_);
            fd_ = -1;
        }
        size_ = fd_ >= 0 ? status.st_size : 0;
    }
    ~WordNetFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    WordNetFile(const WordNetFile&) = delete;
    WordNetFile& operator=(const WordNetFile&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    off_t size() const { return size_; }

    // The line that starts at `offset`, without its newline.
    std::optional<std::string> lineAt(off_t offset) const {
        std::string line;
        char buffer[4096];
        while (line.size() < maxWordNetLineBytes && offset < size_) {
            const ssize_t got = ::pread(fd_, buffer, sizeof buffer, offset);
            if (got <= 0) break;
            const std::string_view piece(buffer, static_cast<size_t>(got));
            const auto newline = piece.find('\n');
            line.append(piece.substr(0, newline));
            if (newline != std::string_view::npos) return line;
            offset += got;
        }
        if (line.size() >= maxWordNetLineBytes) return std::nullopt;
        return line;
    }

    // Where the first line at or after `offset` starts.
    std::optional<off_t> lineStartFrom(off_t offset) const {
        if (offset == 0) return 0;
        const auto rest = lineAt(offset - 1);
        if (!rest) return std::nullopt;
        return offset - 1 + static_cast<off_t>(rest->size()) + 1;
    }

  private:
    int fd_ = -1;
    off_t size_ = 0;
};

std::vector<std::string_view> fieldsOf(std::string_view line) {
    std::vector<std::string_view> fields;
    size_t start = 0;
    while (start < line.size()) {
        const size_t end = std::min(line.find(' ', start), line.size());
        if (end > start) fields.push_back(line.substr(start, end - start));
        start = end + 1;
    }
    return fields;
}

std::optional<long long> decimalField(std::string_view text) {
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 0) return std::nullopt;
    return value;
}

// The index line whose lemma is `key`, by binary search over the sorted
// file (its leading licence lines, starting with spaces, sort first).
std::optional<std::string> indexLine(const WordNetFile& index, std::string_view key) {
    off_t low = 0, high = index.size();
    for (int step = 0; step < maxSearchSteps && low < high; ++step) {
        const off_t middle = low + (high - low) / 2;
        const auto start = index.lineStartFrom(middle);
        if (!start) return std::nullopt;
        if (*start >= high) {
            high = middle;
            continue;
        }
        const auto line = index.lineAt(*start);
        if (!line) return std::nullopt;
        const std::string_view lemma = std::string_view(*line).substr(0, line->find(' '));
        if (lemma == key) return line;
        if (lemma < key) {
            low = *start + static_cast<off_t>(line->size()) + 1;
        } else {
            high = middle;
        }
    }
    return std::nullopt;
}

// The offset of the lemma's first sense: after the counts and pointer
// symbols, the offsets come in order of how often each sense is used.
std::optional<off_t> firstSenseOffset(std::string_view line) {
    const auto fields = fieldsOf(line);
    if (fields.size() < 4) return std::nullopt;
    const auto pointers = decimalField(fields[3]);
    if (!pointers || *pointers > static_cast<long long>(fields.size())) return std::nullopt;
    const size_t first = 4 + static_cast<size_t>(*pointers) + 2;
    if (first >= fields.size()) return std::nullopt;
    const auto offset = decimalField(fields[first]);
    if (!offset) return std::nullopt;
    return static_cast<off_t>(*offset);
}

// The gloss's first definition: up to its first semicolon, examples and
// all after left out.
std::optional<std::string> firstDefinition(std::string_view dataLine, off_t offset) {
    const auto fields = fieldsOf(dataLine);
    if (fields.empty() || decimalField(fields[0]) != offset) return std::nullopt;
    const auto bar = dataLine.find(" | ");
    if (bar == std::string_view::npos) return std::nullopt;
    std::string_view gloss = dataLine.substr(bar + 3);
    gloss = gloss.substr(0, std::min(gloss.find(';'), gloss.find('"')));
    while (!gloss.empty() && (gloss.back() == ' ' || gloss.back() == '\r'))
        gloss.remove_suffix(1);
    if (gloss.empty()) return std::nullopt;
    return std::string(gloss);
}

}  // namespace

std::string WordNetDictionary::defaultFolder() {
    const char* folder = std::getenv("WNSEARCHDIR");
    return folder && *folder ? std::string(folder) : std::string("/usr/share/wordnet");
}

WordNetDictionary::WordNetDictionary(std::string folder) : folder_(std::move(folder)) {}

std::optional<std::string> WordNetDictionary::entry(std::string_view word) const {
    if (word.empty() || word.size() > maxWordNetWordBytes) return std::nullopt;
    // Lemmas are lower case, with underscores for spaces.
    std::string key;
    for (char c : word) {
        if (c == '\n' || c == '\0') return std::nullopt;
        key += c == ' ' ? '_' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    for (const auto& files : partOfSpeechFiles) {
        const WordNetFile index(folder_ + "/index." + files.suffix);
        if (!index.isOpen()) continue;
        const auto line = indexLine(index, key);
        const auto offset = line ? firstSenseOffset(*line) : std::nullopt;
        if (!offset) continue;
        const WordNetFile data(folder_ + "/data." + files.suffix);
        if (!data.isOpen() || *offset >= data.size()) continue;
        const auto dataLine = data.lineAt(*offset);
        const auto definition = dataLine ? firstDefinition(*dataLine, *offset) : std::nullopt;
        if (definition) return std::string(word) + " " + files.name + " " + *definition;
    }
    return std::nullopt;
}

WordOfTheDay::Dictionary WordNetDictionary::dictionary() const {
    return [folder = folder_](std::string_view word) { return WordNetDictionary(folder).entry(word); };
}

}  // namespace pellucor
