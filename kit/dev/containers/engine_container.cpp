/*
 * Turns the container engine's two kinds of answer into EngineContainer values and holds the rules
 * for naming, ordering and describing them. The engine's JSON array goes through fromEngineRecord
 * and comes out sorted; the command line's output is read one JSON object per line through
 * fromCLILine and keeps its order. Both paths share the id cut, the fallback from name to id,
 * resolve for the state and the host rule for ports, so a container looks alike whichever way it
 * was read. Input that doesn't fit is skipped or yields none instead of throwing. The one state
 * kept between calls is the collator in compareNames.
 */
#include "kit/dev/containers/engine_container.h"

#include <unicode/coll.h>
#include <unicode/locid.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <limits>
#include <memory>
#include <mutex>

#include "kit/dev/activity/dev_text.h"
#include "kit/shared/text_rules.h"
#include "layout/stored_json.h"

namespace pellucor::kit {

namespace {

// The views point at string literals, so the accessors can hand them out without a lifetime
// concern.
struct ActionTexts {
    std::string_view raw, title, symbol, progress;
};
// Rows stand in the order of EngineContainerAction, because the accessors index by the enum's
// value. A new action needs its row at the same position, and the loop bound in
// engineContainerAction raised.
constexpr ActionTexts actionTexts[] = {
    {"start", "Start", "play.fill", "Starting\u2026"},
    {"stop", "Stop", "stop.fill", "Stopping\u2026"},
    {"restart", "Restart", "arrow.clockwise", "Restarting\u2026"},
};

// Matched case-sensitively against the start of the status text, so "Exited (0) 2 hours ago" gives
// exited. "Up" is missing here because stateFromStatus must also look for a pause in it.
constexpr std::pair<std::string_view, EngineContainer::State> statusPrefixes[] = {
    {"Restarting", EngineContainer::State::restarting}, {"Exited", EngineContainer::State::exited},
    {"Created", EngineContainer::State::created},       {"Dead", EngineContainer::State::dead},
    {"Removal", EngineContainer::State::removing},
};

// Each prefix is tried once, in this order, on what the previous ones left: "Error response from
// daemon: Error: x" loses both and becomes "x".
constexpr std::string_view failurePrefixes[] = {"Error response from daemon: ", "Error: ", "error: "};
constexpr const char* noReason = "Docker didn\u2019t say why";
// This and the two limits below count user-perceived characters, not bytes.
constexpr std::size_t longestShortFailure = 44;
constexpr std::size_t shortestFailurePiece = 12;
constexpr std::size_t longestKeptTag = 14;

// The rank used for display order, and through isUp also the test for being up: rank 0 means up.
// Moving a state to another rank therefore changes both.
int group(EngineContainer::State state) {
    using State = EngineContainer::State;
    switch (state) {
        case State::running:
        case State::restarting:
        case State::paused:
            return 0;
        case State::created:
            return 1;
        default:
            return 2;
    }
}

// The ordering a file browser uses: no case, digit runs by value.
int compareNames(const std::string& a, const std::string& b) {
    // The collator is built on the first comparison and kept for the life of the process; the
    // mutex lets one comparison use it at a time.
    static std::once_flag once;
    static std::unique_ptr<icu::Collator> collator;
    static std::mutex lock;
    std::call_once(once, [] {
        UErrorCode status = U_ZERO_ERROR;
        collator.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status)) {
            collator.reset();
            return;
        }
        // Secondary strength ignores case but keeps accents apart. With numeric collation "web2"
        // comes before "web10".
        collator->setStrength(icu::Collator::SECONDARY);
        collator->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
    });
    // Without a collator names still get a consistent order, by plain bytes.
    if (!collator) return a.compare(b);
    std::lock_guard guard(lock);
    UErrorCode status = U_ZERO_ERROR;
    return collator->compareUTF8(a, b, status);
}

// Strips brackets at both ends, as around an IPv6 host: "[::1]" becomes "::1". Text of nothing but
// brackets, or none at all, gives an empty string, which hostRule then reads as localhost.
std::string trimmedBrackets(std::string host) {
    const auto first = host.find_first_not_of("[]");
    if (first == std::string::npos) return "";
    return host.substr(first, host.find_last_not_of("[]") - first + 1);
}

std::string hostRule(std::string host) {
    if (host.empty() || host == "0.0.0.0" || host == "127.0.0.1" || host.find(':') != std::string::npos)
        return "localhost";
    return host;
}

// Empty pieces are dropped, so "a,,b" gives two. The results are views into `text`, which must
// outlive them.
std::vector<std::string_view> pieces(std::string_view text, char separator) {
    std::vector<std::string_view> result;
    while (true) {
        const auto at = text.find(separator);
        // On the last round `at` is npos, and substr then takes all that remains.
        if (auto piece = text.substr(0, at); !piece.empty()) result.push_back(piece);
        if (at == std::string_view::npos) break;
        text.remove_prefix(at + 1);
    }
    return result;
}

// The whole text must be one number that fits an int: "8080" passes, "8080a" and "" give none. A
// leading plus is removed first because from_chars doesn't accept one.
std::optional<int> decimal(std::string_view text) {
    int value = 0;
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// A missing key and a value of another type look the same to the caller, so one odd field doesn't
// spoil the rest of a record.
std::optional<std::string> stringField(const nlohmann::json& object, const char* key) {
    auto found = object.find(key);
    if (found == object.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

// Admits just the characters of host names and IP literals. A slash, an @ or a space would change
// what the assembled URL points to. The lambda takes unsigned char because isalnum is undefined
// for negative values.
bool isWebHost(std::string_view host) {
    return !host.empty() && std::all_of(host.begin(), host.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == ':' || c == '[' || c == ']' || c == '%';
    });
}

}  // namespace

std::string ContainerPortMapping::address() const { return host + ":" + std::to_string(port); }

std::optional<std::string> ContainerPortMapping::url() const {
    // The range check matters because the parsers accept larger port numbers: a mapping with port
    // 70000 stays in the list but gets no link.
    if (!isWebHost(host) || port < 0 || port > 65535) return std::nullopt;
    return std::string(port == 443 || port == 8443 ? "https" : "http") + "://" + address();
}

std::optional<EngineContainer::State> EngineContainer::stateFromRawValue(std::string_view text) {
    // Walks the enum by value and relies on `unknown` staying its last member. The match is exact,
    // hence the lowercasing in resolve.
    for (int i = 0; i <= static_cast<int>(State::unknown); ++i)
        if (rawValue(static_cast<State>(i)) == text) return static_cast<State>(i);
    return std::nullopt;
}

std::string_view EngineContainer::rawValue(State state) {
    // Indexed by the enum's value, so the names must keep the order of State.
    static constexpr std::string_view names[] = {"running", "restarting", "paused",   "created",
                                                 "exited",  "dead",       "removing", "unknown"};
    return names[static_cast<int>(state)];
}

EngineContainer::State EngineContainer::stateFromStatus(std::string_view status) {
    if (status.starts_with("Up"))
        return status.find("(Paused)") != std::string_view::npos ? State::paused : State::running;
    for (const auto& [prefix, state] : statusPrefixes)
        if (status.starts_with(prefix)) return state;
    return State::unknown;
}

EngineContainer::State EngineContainer::resolve(const std::optional<std::string>& state, std::string_view status) {
    // A recognised state wins over the status text. An absent state becomes "", which matches no
    // name and leads to the status; the literal "unknown" does match and is returned without
    // consulting it.
    if (auto known = stateFromRawValue(lowercased(state.value_or("")))) return *known;
    return stateFromStatus(status);
}

bool EngineContainer::isUp() const { return group(state) == 0; }
bool EngineContainer::canStart() const { return state == State::created || state == State::exited; }
// The opening parenthesis is part of the search, so the text must carry the health marker itself
// and not just the word.
bool EngineContainer::isUnhealthy() const { return lowercased(status).find("(unhealthy)") != std::string::npos; }
bool EngineContainer::needsAttention() const {
    if (state == State::restarting || state == State::paused) return true;
    // Health counts for a running container alone; an old marker in another state's status raises
    // nothing.
    return state == State::running && isUnhealthy();
}

// Cuts in a fixed order: digest, path, then tag. The path must go before the tag, or the colon of
// a registry port could be taken for a tag's: "registry:5000/team/api:latest" becomes "api:latest"
// and then "api".
std::string EngineContainer::shortImage() const {
    std::string result = image.substr(0, image.find('@'));
    // An image known just by its hash has no name to show, so the 12 characters after the
    // 7-character "sha256:" stand in for it.
    if (result.starts_with("sha256:")) return result.substr(7, 12);
    // The parts are views into `result`, so the last one is copied into a new string before
    // `result` is overwritten.
    if (auto parts = pieces(result, '/'); !parts.empty()) result = std::string(parts.back());
    if (const auto colon = result.rfind(':'); colon != std::string::npos) {
        const std::string tag = result.substr(colon + 1);
        // "latest" says nothing, and a tag over 14 characters would crowd the name; "api:1.25"
        // stays whole.
        if (tag == "latest" || graphemeCount(tag) > longestKeptTag) result.resize(colon);
    }
    return result;
}

std::vector<EngineContainer> EngineContainer::sorted(std::vector<EngineContainer> containers) {
    // Names that differ just in case compare equal, and the stable sort then keeps them in the
    // order they arrived.
    std::stable_sort(containers.begin(), containers.end(), [](const EngineContainer& a, const EngineContainer& b) {
        if (group(a.state) != group(b.state)) return group(a.state) < group(b.state);
        return compareNames(a.name, b.name) < 0;
    });
    return containers;
}

std::string_view rawValue(EngineContainerAction action) { return actionTexts[static_cast<int>(action)].raw; }
std::string_view title(EngineContainerAction action) { return actionTexts[static_cast<int>(action)].title; }
std::string_view symbolName(EngineContainerAction action) { return actionTexts[static_cast<int>(action)].symbol; }
std::string_view progressTitle(EngineContainerAction action) { return actionTexts[static_cast<int>(action)].progress; }
std::optional<EngineContainerAction> engineContainerAction(std::string_view raw) {
    for (int i = 0; i < 3; ++i)
        if (actionTexts[i].raw == raw) return static_cast<EngineContainerAction>(i);
    return std::nullopt;
}

EngineContainerFailure EngineContainerFailure::fromErrorText(std::string_view text) {
    std::vector<std::string> lines;
    for (const auto& line : nonEmptyLines(text))
        if (auto trimmed = trimmedSpacesAndTabs(line); !trimmed.empty()) lines.push_back(std::move(trimmed));
    if (lines.empty()) return {noReason, noReason};
    std::string full;
    for (const auto& line : lines)
        full += (full.empty() ? "" : "\n") + line;
    std::string shortText = lines.front();
    for (auto prefix : failurePrefixes)
        if (shortText.starts_with(prefix)) shortText.erase(0, prefix.size());
    if (graphemeCount(shortText) > longestShortFailure) {
        // Nested errors tend to put the cause last: "driver failed programming external
        // connectivity on endpoint web: port is already allocated" is over 44 characters, and its
        // last piece has 25, so that piece is shown. A last piece under 12, such as "EOF", would
        // explain too little, and the whole line stays, however long.
        const auto at = shortText.rfind(": ");
        if (at != std::string::npos) {
            std::string last = shortText.substr(at + 2);
            if (graphemeCount(last) >= shortestFailurePiece) shortText = std::move(last);
        }
    }
    return {upperFirst(shortText), full};
}

}  // namespace pellucor::kit

namespace pellucor::kit {

namespace {

constexpr const char* composeProject = "com.docker.compose.project";
// The most ports one published range yields.
constexpr int rangeSpan = 7;
// The answers are outside input: refused beyond these before they are read.
constexpr std::size_t longestAnswer = 16u << 20;

// Measured in bytes before parsing, so an oversized answer costs no parsing memory.
std::optional<nlohmann::json> boundedJSON(std::string_view text) {
    if (text.size() > longestAnswer) return std::nullopt;
    return parseStoredJson(text);
}

// The first `count` user-perceived characters.
std::string graphemePrefix(const std::string& text, std::size_t count) {
    // A character takes at least one byte, so a text of no more than `count` bytes needs no
    // splitting.
    if (text.size() <= count) return text;
    std::string prefix;
    for (const auto& character : graphemes(text)) {
        if (count-- == 0) break;
        prefix += character;
    }
    return prefix;
}

// Equality covers host and port, so the same port on two different hosts is kept twice. Order of
// first appearance is preserved.
void appendOnce(std::vector<ContainerPortMapping>& list, ContainerPortMapping mapping) {
    if (std::find(list.begin(), list.end(), mapping) == list.end()) list.push_back(std::move(mapping));
}

}  // namespace

std::vector<ContainerPortMapping> ContainerPortMapping::fromEngine(const nlohmann::json& ports) {
    std::vector<ContainerPortMapping> result;
    if (!ports.is_array()) return result;
    for (const auto& element : ports) {
        if (!element.is_object()) continue;
        auto port = element.find("PublicPort");
        // An exposed but unpublished port has no PublicPort and is skipped. The value is compared
        // as 64 bits first, so the later cast to int can't truncate it.
        if (port == element.end() || !port->is_number_integer() || port->get<std::int64_t>() < 1 ||
            port->get<std::int64_t>() > std::numeric_limits<int>::max())
            continue;
        auto type = stringField(element, "Type");
        if (!type || lowercased(*type) != "tcp") continue;
        appendOnce(result, {hostRule(trimmedBrackets(stringField(element, "IP").value_or(""))),
                            static_cast<int>(port->get<std::int64_t>())});
    }
    // Sorting by port, then host, makes the list independent of the order in which the engine
    // reports its ports.
    std::sort(result.begin(), result.end(), [](const ContainerPortMapping& a, const ContainerPortMapping& b) {
        return a.port != b.port ? a.port < b.port : a.host < b.host;
    });
    return result;
}

std::vector<ContainerPortMapping> ContainerPortMapping::fromCLI(std::string_view text) {
    std::vector<ContainerPortMapping> result;
    for (auto raw : pieces(text, ',')) {
        const std::string piece = trimmedWhitespaceAndNewlines(raw);
        const auto arrow = piece.find("->");
        if (arrow == std::string::npos || piece.ends_with("/udp") || piece.ends_with("/sctp")) continue;
        const std::string hostPart = piece.substr(0, arrow);
        // The last colon separates the port, since an IPv6 host has colons of its own: ":::8080"
        // splits into "::" and "8080".
        const auto colon = hostPart.rfind(':');
        if (colon == std::string::npos) continue;
        const std::string host = hostRule(trimmedBrackets(hostPart.substr(0, colon)));
        std::vector<int> numbers;
        for (auto number : pieces(std::string_view(hostPart).substr(colon + 1), '-'))
            if (auto value = decimal(number)) numbers.push_back(*value);
        if (numbers.empty()) continue;
        // 64-bit arithmetic keeps the addition from overflowing near the top of int. A reversed
        // range such as "9000-8000" yields its first port alone, and a long one is cut so that it
        // can't flood the list.
        const long long low = numbers.front();
        const long long high = std::min(low + rangeSpan, std::max(low, static_cast<long long>(numbers.back())));
        for (long long port = low; port <= high; ++port)
            appendOnce(result, {host, static_cast<int>(port)});
    }
    return result;
}

std::optional<std::string> EngineContainer::label(std::string_view key, std::string_view labels) {
    const std::string needle = std::string(key) + "=";
    for (size_t from = 0;;) {
        const auto at = labels.find(needle, from);
        if (at == std::string_view::npos) return std::nullopt;
        // A hit counts at the start or right after a comma, so a longer key with the same ending
        // doesn't match: for key "k", "a.k=1,k=2" gives "2". The value runs to the next comma.
        if (at == 0 || labels[at - 1] == ',') {
            const auto start = at + needle.size();
            const auto end = labels.find(',', start);
            auto value = labels.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
            if (value.empty()) return std::nullopt;
            return std::string(value);
        }
        from = at + needle.size();
    }
}

// The id is the one field a record must have; anything else missing or of the wrong type falls
// back to empty, unknown or the id.
std::optional<EngineContainer> EngineContainer::fromEngineRecord(const nlohmann::json& record) {
    if (!record.is_object()) return std::nullopt;
    auto id = stringField(record, "Id");
    if (!id || id->empty()) return std::nullopt;
    EngineContainer container;
    container.id = graphemePrefix(*id, 12);
    if (auto names = record.find("Names");
        names != record.end() && names->is_array() && !names->empty() &&
        std::all_of(names->begin(), names->end(), [](const auto& name) { return name.is_string(); })) {
        std::string first = names->front().get<std::string>();
        // The engine's names carry a leading slash. A name of just "/" is empty after this, and
        // the id takes its place below.
        if (first.starts_with('/')) first.erase(0, 1);
        container.name = std::move(first);
    }
    if (container.name.empty()) container.name = container.id;
    container.status = stringField(record, "Status").value_or("");
    // The status must be filled in before this, as resolve falls back on it.
    container.state = resolve(stringField(record, "State"), container.status);
    if (auto labels = record.find("Labels"); labels != record.end() && labels->is_object())
        if (auto project = stringField(*labels, composeProject); project && !project->empty())
            container.project = std::move(project);
    container.image = stringField(record, "Image").value_or("");
    auto ports = record.find("Ports");
    container.ports = ContainerPortMapping::fromEngine(ports != record.end() ? *ports : nlohmann::json::array());
    return container;
}

// The command line's record differs in shape: the key is "ID", and names, ports and labels are
// each one text to be split, not arrays or objects.
std::optional<EngineContainer> EngineContainer::fromCLILine(std::string_view line) {
    auto json = boundedJSON(line);
    if (!json || !json->is_object()) return std::nullopt;
    auto id = stringField(*json, "ID");
    if (!id || id->empty()) return std::nullopt;
    EngineContainer container;
    container.id = graphemePrefix(*id, 12);
    container.status = stringField(*json, "Status").value_or("");
    if (auto names = stringField(*json, "Names"))
        if (auto parts = pieces(*names, ','); !parts.empty()) container.name = std::string(parts.front());
    if (container.name.empty()) container.name = container.id;
    container.image = stringField(*json, "Image").value_or("");
    container.state = resolve(stringField(*json, "State"), container.status);
    container.ports = ContainerPortMapping::fromCLI(stringField(*json, "Ports").value_or(""));
    container.project = label(composeProject, stringField(*json, "Labels").value_or(""));
    return container;
}

// None means the body as a whole was unreadable, while an empty array gives an empty list, so a
// caller can tell a failed answer from an engine without containers. A bad element is dropped
// alone.
std::optional<std::vector<EngineContainer>> containersFromEngineJSON(std::string_view body) {
    auto json = boundedJSON(body);
    if (!json || !json->is_array()) return std::nullopt;
    std::vector<EngineContainer> containers;
    for (const auto& element : *json)
        if (auto container = EngineContainer::fromEngineRecord(element)) containers.push_back(std::move(*container));
    return EngineContainer::sorted(std::move(containers));
}

std::vector<EngineContainer> containersFromJSON(std::string_view body) {
    return containersFromEngineJSON(body).value_or(std::vector<EngineContainer>{});
}

// Lines that don't parse are dropped silently, so an empty result doesn't tell empty output from
// garbled output.
std::vector<EngineContainer> containersFromCLIOutput(std::string_view text) {
    std::vector<EngineContainer> containers;
    for (const auto& line : nonEmptyLines(text))
        if (auto container = EngineContainer::fromCLILine(line)) containers.push_back(std::move(*container));
    return containers;
}

}  // namespace pellucor::kit
