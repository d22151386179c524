#include "platform/foundation/time_zone_factory.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctz/civil_time.h>
#include <cctz/time_zone.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <utility>
#include <vector>

#include <unicode/basictz.h>
#include <unicode/rbtz.h>
#include <unicode/tzrule.h>

#include "platform/foundation/logger.h"
#include "platform/foundation/posix_zone_rule.h"

namespace pellucor::platform {

namespace {

// Transitions are read from 1800 (before any zone left its local mean
// time) to 2100; from 2100 on, each year's changes come from the zone's last
// rule (a zoneinfo file's footer, or the TZ rule) when asked for.
constexpr std::int64_t zoneRulesFrom = -5364662400;  // 1800-01-01 UTC
constexpr std::int64_t zoneRulesUntil = 4102444800;  // 2100-01-01 UTC
constexpr int lastRuleFromYear = 2100;
// Far more than any real zone file (a few kilobytes): a larger one is
// refused as a damaged one is, and every transition of one within it is
// followed. Some 7,000 transitions at most, since building the zone's rules
// grows with their square (100,000 took 18 s).
constexpr std::int64_t maxZoneFileBytes = 64 << 10;
constexpr std::size_t maxZoneNameBytes = 255;
constexpr std::size_t maxZonePathBytes = 4095;
// Zones the process keeps; names past this are built each time.
constexpr std::size_t maxCachedZones = 1024;

std::string zoneInfoFolder() { return TimeZoneFactory::zoneInfoFolder(); }

// A plain zone name ("Europe/London", "Etc/GMT+3"), never a path out of
// the zoneinfo folder.
bool isPlainZoneName(std::string_view name) {
    if (name.empty() || name.size() > maxZoneNameBytes || name.front() == '/' || name.back() == '/') return false;
    for (char c : name) {
        const bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' ||
                             c == '_' || c == '-' || c == '+' || c == '.';
        if (!allowed) return false;
    }
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string_view::npos) end = name.size();
        const std::string_view part = name.substr(start, end - start);
        if (part.empty() || part.front() == '.') return false;
        start = end + 1;
    }
    return true;
}

// Only a regular file is handed to the reader: a FIFO at the path would
// otherwise block it.
bool isRegularFile(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

bool isZoneFileInBounds(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && status.st_size <= maxZoneFileBytes;
}

// Whether a zone file counts leap seconds (the zoneinfo's right/ zones),
// which libcctz does not read.
bool countsLeapSeconds(const std::string& path) {
    if (!isZoneFileInBounds(path)) return false;
    std::ifstream file(path, std::ios::binary);
    unsigned char header[32] = {};
    if (!file.read(reinterpret_cast<char*>(header), sizeof header) ||
        std::string_view(reinterpret_cast<const char*>(header), 4) != "TZif")
        return false;
    // The third of the six counts after the 20 bytes of magic, version and
    // padding.
    return (header[28] | header[29] | header[30] | header[31]) != 0;
}

// libcctz says what it makes of a damaged zone file on std::clog: the lines
// go to the log instead, as the other libraries' messages do. Loads are one
// at a time, the stream taken only while one runs.
bool loadedZone(const std::string& name, cctz::time_zone& zone) {
    static std::mutex loadMutex;
    static const Logger logger("app.ostermere.foundation", "zones");
    std::ostringstream said;
    bool loaded = false;
    {
        std::lock_guard lock(loadMutex);
        // Put back on every way out, a throw too: the stream dies here.
        struct Redirect {
            std::streambuf* terminal;
            ~Redirect() { std::clog.rdbuf(terminal); }
        } redirect{std::clog.rdbuf(said.rdbuf())};
        loaded = cctz::load_time_zone(name, &zone);
    }
    std::istringstream lines(said.str());
    for (std::string line; std::getline(lines, line);)
        if (!line.empty()) logger.notice(name + ": " + line);
    return loaded;
}

struct ZonePeriod {
    std::int64_t start;
    std::int32_t offset;
    bool daylight;
};

std::vector<ZonePeriod> zonePeriods(const cctz::time_zone& zone) {
    using Seconds = cctz::time_point<cctz::seconds>;
    const cctz::civil_second epoch(1970, 1, 1, 0, 0, 0);
    Seconds at{cctz::seconds(zoneRulesFrom)};
    const auto first = zone.lookup(at);
    std::vector<ZonePeriod> periods{{INT64_MIN, first.offset, first.is_dst}};
    cctz::time_zone::civil_transition step;
    // The file's size bounds its transitions, the years its footer's.
    while (zone.next_transition(at, &step)) {
        const std::int64_t instant = (step.from - epoch) - periods.back().offset;
        if (instant >= zoneRulesUntil || instant <= at.time_since_epoch().count()) break;
        at = Seconds{cctz::seconds(instant)};
        const auto after = zone.lookup(at);
        periods.push_back({instant, after.offset, after.is_dst});
    }
    return periods;
}

// ICU splits an offset into standard and daylight parts; the zoneinfo
// gives the whole offset and a daylight flag. Daylight time is measured
// from the nearest standard time; a saving that is not positive (a
// winter "daylight" time) counts as standard.
std::pair<std::int32_t, std::int32_t> standardAndSaving(const std::vector<ZonePeriod>& periods, size_t index) {
    const ZonePeriod& period = periods[index];
    if (!period.daylight) return {period.offset, 0};
    std::optional<std::int32_t> standard;
    for (size_t back = index; back-- > 0 && !standard;)
        if (!periods[back].daylight) standard = periods[back].offset;
    for (size_t ahead = index + 1; ahead < periods.size() && !standard; ++ahead)
        if (!periods[ahead].daylight) standard = periods[ahead].offset;
    if (!standard || period.offset - *standard <= 0) return {period.offset, 0};
    return {*standard, period.offset - *standard};
}

// One change of offset, in ICU's milliseconds.
struct ZoneShift {
    UDate at;
    int32_t rawBefore, savingBefore, rawAfter, savingAfter;
};

// The offsets before any change, and the changes in time order.
struct ZoneShifts {
    int32_t initialRaw = 0, initialSaving = 0;
    std::vector<ZoneShift> shifts;
};

ZoneShifts shiftsOf(const std::vector<ZonePeriod>& periods) {
    ZoneShifts made;
    auto previous = standardAndSaving(periods, 0);
    made.initialRaw = previous.first * 1000;
    made.initialSaving = previous.second * 1000;
    for (size_t index = 1; index < periods.size(); ++index) {
        const auto parts = standardAndSaving(periods, index);
        if (parts == previous) continue;
        made.shifts.push_back({static_cast<UDate>(periods[index].start) * 1000.0, previous.first * 1000,
                               previous.second * 1000, parts.first * 1000, parts.second * 1000});
        previous = parts;
    }
    return made;
}

// A rule's changes over the years from `firstYear` to `lastYear`.
std::vector<ZonePeriod> rulePeriods(const PosixZoneRule& rule, int firstYear, int lastYear) {
    const auto offset = [&](bool daylight) { return daylight ? rule.daylight->offset : rule.standardOffset; };
    const bool daylight = rule.daylightAtStartOf(firstYear);
    std::vector<ZonePeriod> periods{{INT64_MIN, offset(daylight), daylight}};
    for (const auto& shift : rule.shifts(firstYear, lastYear)) {
        // An end and a start at one instant (daylight time all year) cancel.
        if (periods.size() > 1 && shift.at == periods.back().start) periods.pop_back();
        if (shift.toDaylight == periods.back().daylight) continue;
        periods.push_back({shift.at, offset(shift.toDaylight), shift.toDaylight});
    }
    return periods;
}

// A zone's rules for ICU's queries of transitions and rules, and its
// shifts for the offset lookups calendars make many times a day, found by
// binary search where ICU's rule-based zone walks back from 2100. From
// 2100 the last rule, when it changes the offset, gives the shifts of the
// years around the one asked for.
struct ZoneRules {
    std::unique_ptr<icu::RuleBasedTimeZone> rules;
    ZoneShifts untilLastRule;
    std::optional<PosixZoneRule> lastRule;
};

std::shared_ptr<const ZoneRules> rulesFromPeriods(const std::string& name, const std::vector<ZonePeriod>& periods,
                                                  std::optional<PosixZoneRule> lastRule) {
    const icu::UnicodeString id = icu::UnicodeString::fromUTF8(name);
    auto made = std::make_shared<ZoneRules>();
    made->untilLastRule = shiftsOf(periods);
    if (lastRule && lastRule->daylight) made->lastRule = std::move(lastRule);
    const ZoneShifts& shifts = made->untilLastRule;
    made->rules = std::make_unique<icu::RuleBasedTimeZone>(
        id, new icu::InitialTimeZoneRule(id, shifts.initialRaw, shifts.initialSaving));
    std::map<std::pair<std::int32_t, std::int32_t>, std::vector<UDate>> starts;
    for (const ZoneShift& shift : shifts.shifts)
        starts[{shift.rawAfter, shift.savingAfter}].push_back(shift.at);
    UErrorCode status = U_ZERO_ERROR;
    for (const auto& [parts, times] : starts) {
        made->rules->addTransitionRule(
            new icu::TimeArrayTimeZoneRule(id, parts.first, parts.second, times.data(),
                                           static_cast<int32_t>(times.size()), icu::DateTimeRule::UTC_TIME),
            status);
    }
    made->rules->complete(status);
    if (U_FAILURE(status)) return nullptr;
    return made;
}

// The calendar year `date` (ICU's milliseconds) falls in, read as UTC.
int yearOf(UDate date) {
    // Far enough for any date a calendar holds, and no overflow beyond.
    const double seconds = std::clamp(std::floor(date / 1000.0), -1e13, 1e13);
    return static_cast<int>((cctz::civil_second(1970, 1, 1, 0, 0, 0) + static_cast<std::int64_t>(seconds)).year());
}

// The shifts that hold at `date`: the last rule's for the years around it
// from 2100 on (made in `window`), the ones read up to 2100 before.
const ZoneShifts& shiftsAround(const ZoneRules& zone, UDate date, ZoneShifts& window) {
    const int year = yearOf(date);
    if (!zone.lastRule || year < lastRuleFromYear) return zone.untilLastRule;
    window = shiftsOf(rulePeriods(*zone.lastRule, year - 1, year + 1));
    return window;
}

// The offset that a local time at a shift is read with: the one before or
// after it, as ICU's options for skipped and repeated local times say.
int32_t localDelta(const ZoneShift& shift, int nonExistingOption, int duplicatedOption) {
    constexpr int standardOrDaylight = 0x03, standard = 0x01, daylight = 0x03, formerOrLatter = 0x0C, former = 0x04;
    const int32_t before = shift.rawBefore + shift.savingBefore, after = shift.rawAfter + shift.savingAfter;
    const bool toStandard = shift.savingBefore != 0 && shift.savingAfter == 0;
    const bool toDaylight = shift.savingBefore == 0 && shift.savingAfter != 0;
    if (after - before >= 0) {
        // Skipped local times: read with the offset the option names.
        const int kind = nonExistingOption & standardOrDaylight;
        if ((kind == standard && toStandard) || (kind == daylight && toDaylight)) return before;
        if ((kind == standard && toDaylight) || (kind == daylight && toStandard)) return after;
        return (nonExistingOption & formerOrLatter) == former ? after : before;
    }
    // Repeated local times.
    const int kind = duplicatedOption & standardOrDaylight;
    if ((kind == standard && toStandard) || (kind == daylight && toDaylight)) return after;
    if ((kind == standard && toDaylight) || (kind == daylight && toStandard)) return before;
    return (duplicatedOption & formerOrLatter) == former ? before : after;
}

void offsetAt(const ZoneRules& zone, UDate date, bool local, int nonExistingOption, int duplicatedOption, int32_t& raw,
              int32_t& saving) {
    ZoneShifts window;
    const ZoneShifts& around = shiftsAround(zone, date, window);
    const auto& shifts = around.shifts;
    // The shifts in effect at `date`: for a local time, each shift's local
    // moment is its instant plus the offset the options choose.
    const auto after = std::partition_point(shifts.begin(), shifts.end(), [&](const ZoneShift& shift) {
        const UDate moment = local ? shift.at + localDelta(shift, nonExistingOption, duplicatedOption) : shift.at;
        return moment <= date;
    });
    if (after == shifts.begin()) {
        raw = around.initialRaw;
        saving = around.initialSaving;
    } else {
        raw = std::prev(after)->rawAfter;
        saving = std::prev(after)->savingAfter;
    }
}

// A zone whose rules are built once and shared by every copy: a copy of
// ICU's rule-based zone rebuilds its transitions, which calendars made in
// a loop cannot afford.
class SharedRulesTimeZone : public icu::BasicTimeZone {
  public:
    explicit SharedRulesTimeZone(std::shared_ptr<const ZoneRules> rules)
        : icu::BasicTimeZone(idOf(*rules->rules)), rules_(std::move(rules)) {}
    SharedRulesTimeZone(const SharedRulesTimeZone&) = default;

    SharedRulesTimeZone* clone() const override { return new SharedRulesTimeZone(*this); }
    bool operator==(const icu::TimeZone& that) const override {
        return icu::TimeZone::operator==(that) && hasSameRules(that);
    }
    UBool hasSameRules(const icu::TimeZone& other) const override {
        const auto* shared = dynamic_cast<const SharedRulesTimeZone*>(&other);
        return shared && (shared->rules_ == rules_ || rules_->rules->hasSameRules(*shared->rules_->rules));
    }

    int32_t getOffset(uint8_t era, int32_t year, int32_t month, int32_t day, uint8_t dayOfWeek, int32_t millis,
                      UErrorCode& status) const override {
        return rules_->rules->getOffset(era, year, month, day, dayOfWeek, millis, status);
    }
    int32_t getOffset(uint8_t era, int32_t year, int32_t month, int32_t day, uint8_t dayOfWeek, int32_t millis,
                      int32_t monthLength, UErrorCode& status) const override {
        return rules_->rules->getOffset(era, year, month, day, dayOfWeek, millis, monthLength, status);
    }
    void getOffset(UDate date, UBool local, int32_t& rawOffset, int32_t& dstOffset, UErrorCode& status) const override {
        if (U_FAILURE(status)) return;
        // ICU's reading of a local time by default: a skipped one with the
        // offset before, a repeated one with the offset after.
        offsetAt(*rules_, date, local, UCAL_TZ_LOCAL_FORMER, UCAL_TZ_LOCAL_LATTER, rawOffset, dstOffset);
    }
    void getOffsetFromLocal(UDate date, UTimeZoneLocalOption nonExistingTimeOpt, UTimeZoneLocalOption duplicatedTimeOpt,
                            int32_t& rawOffset, int32_t& dstOffset, UErrorCode& status) const override {
        if (U_FAILURE(status)) return;
        offsetAt(*rules_, date, true, nonExistingTimeOpt, duplicatedTimeOpt, rawOffset, dstOffset);
    }
    // The rules are the system's; a fixed offset cannot replace them.
    void setRawOffset(int32_t) override {}
    int32_t getRawOffset() const override { return rules_->rules->getRawOffset(); }
    UBool useDaylightTime() const override { return rules_->rules->useDaylightTime(); }
    UBool inDaylightTime(UDate date, UErrorCode& status) const override {
        int32_t raw = 0, saving = 0;
        getOffset(date, false, raw, saving, status);
        return U_SUCCESS(status) && saving != 0;
    }
    int32_t getDSTSavings() const override { return rules_->rules->getDSTSavings(); }

    UBool getNextTransition(UDate base, UBool inclusive, icu::TimeZoneTransition& result) const override {
        return rules_->rules->getNextTransition(base, inclusive, result);
    }
    UBool getPreviousTransition(UDate base, UBool inclusive, icu::TimeZoneTransition& result) const override {
        return rules_->rules->getPreviousTransition(base, inclusive, result);
    }
    int32_t countTransitionRules(UErrorCode& status) const override {
        return rules_->rules->countTransitionRules(status);
    }
    void getTimeZoneRules(const icu::InitialTimeZoneRule*& initial, const icu::TimeZoneRule* trsrules[],
                          int32_t& trscount, UErrorCode& status) const override {
        rules_->rules->getTimeZoneRules(initial, trsrules, trscount, status);
    }

    UClassID getDynamicClassID() const override {
        static char classID = 0;
        return &classID;
    }

    const ZoneRules& rules() const { return *rules_; }

  private:
    static icu::UnicodeString idOf(const icu::TimeZone& zone) {
        icu::UnicodeString id;
        return zone.getID(id);
    }

    std::shared_ptr<const ZoneRules> rules_;
};

// Whether `name` is what TZ holds. A rule is the host's zone only, as the
// C library reads TZ: a calendar's or a setting's zone name that happens to
// read as a rule ("UTC+3") stays unknown.
bool isHostVariable(std::string_view name) {
    const char* variable = std::getenv("TZ");
    if (!variable) return false;
    return name == std::string_view(*variable == ':' ? variable + 1 : variable);
}

// The system's own zone file, a link into the zoneinfo or a copy of a file
// there.
constexpr const char* systemZoneFile = "/etc/localtime";

// A zone file's last rule, which holds after its last transition: the
// footer line that ends a file of version 2 or later, when it reads as a
// rule.
std::optional<PosixZoneRule> footerRule(const std::string& path) {
    constexpr std::streamoff mostFooterBytes = 1024;
    std::ifstream file(path, std::ios::binary);
    char header[5] = {};
    if (!file.read(header, sizeof header) || std::string_view(header, 4) != "TZif" || header[4] < '2') return {};
    file.seekg(0, std::ios::end);
    const std::streamoff size = file.tellg();
    if (size <= 0) return {};
    const std::streamoff tail = std::min(size, mostFooterBytes);
    std::string text(static_cast<size_t>(tail), '\0');
    file.seekg(size - tail);
    if (!file.read(text.data(), tail) || text.back() != '\n') return {};
    text.pop_back();
    const auto start = text.rfind('\n');
    if (start == std::string::npos) return {};
    return PosixZoneRule::parse(std::string_view(text).substr(start + 1));
}

// A zone name, or a path the host's zone is given by (TZ, or the system's
// zone file): any other path stays unknown, so that a calendar cannot have
// a file read.
std::optional<std::string> zoneFileOf(const std::string& name, bool isHost) {
    if (isPlainZoneName(name)) return zoneInfoFolder() + "/" + name;
    if (name.front() == '/' && (isHost || name == systemZoneFile)) return name;
    return std::nullopt;
}

std::shared_ptr<const ZoneRules> loadZoneRules(const std::string& name, bool isHost) {
    const auto file = zoneFileOf(name, isHost);
    if (name == "UTC" || (file && isZoneFileInBounds(*file))) {
        cctz::time_zone zone;
        if (loadedZone(name, zone))
            return rulesFromPeriods(name, zonePeriods(zone), file ? footerRule(*file) : std::nullopt);
        // A zone of the zoneinfo's that counts leap seconds is the zone it
        // counts them in, as the C library reads it but for those seconds.
        const std::string plain = name.starts_with("right/") ? name.substr(6) : std::string();
        if (isPlainZoneName(name) && isPlainZoneName(plain) && countsLeapSeconds(*file) &&
            isZoneFileInBounds(zoneInfoFolder() + "/" + plain) && loadedZone(plain, zone))
            return rulesFromPeriods(name, zonePeriods(zone), footerRule(zoneInfoFolder() + "/" + plain));
    }
    // What the C library reads when TZ names no file.
    if (!isHost) return nullptr;
    if (const auto rule = PosixZoneRule::parse(name))
        return rulesFromPeriods(name, rulePeriods(*rule, 1800, lastRuleFromYear - 1), rule);
    return nullptr;
}

std::shared_ptr<const ZoneRules> zoneRules(std::string_view name) {
    if (name.empty() || name.size() > (name.front() == '/' ? maxZonePathBytes : maxZoneNameBytes)) return nullptr;
    static std::mutex cacheMutex;
    static std::map<std::string, std::shared_ptr<const ZoneRules>, std::less<>> cache;
    const bool isHost = isHostVariable(name);
    // The cache is keyed by the folder too: a test may point TZDIR elsewhere.
    const std::string key = zoneInfoFolder() + '\n' + std::string(name) + (isHost ? "\nTZ" : "");
    {
        std::lock_guard lock(cacheMutex);
        if (auto found = cache.find(key); found != cache.end()) return found->second;
    }
    auto rules = loadZoneRules(std::string(name), isHost);
    std::lock_guard lock(cacheMutex);
    if (cache.size() < maxCachedZones) cache.emplace(key, rules);
    return rules;
}

std::string zoneNameInFolder(const std::string& path) {
    for (const std::string& folder : {zoneInfoFolder() + "/", std::string("/usr/share/zoneinfo/")})
        if (path.starts_with(folder)) return path.substr(folder.size());
    const auto marker = path.find("/zoneinfo/");
    return marker == std::string::npos ? std::string() : path.substr(marker + 10);
}

// The zone a file given by path is: the name of the same file in the
// zoneinfo, found from the path as written, its link's target or the path
// resolved; else the path itself, which is then read as a file.
std::string zoneNameOfFile(const std::string& path) {
    struct stat file {};
    if (::stat(path.c_str(), &file) != 0) return path;
    std::vector<std::string> spellings{path};
    char target[4096];
    if (const ssize_t length = ::readlink(path.c_str(), target, sizeof target - 1); length > 0)
        spellings.emplace_back(target, static_cast<size_t>(length));
    if (char* resolved = ::realpath(path.c_str(), nullptr)) {
        spellings.emplace_back(resolved);
        std::free(resolved);
    }
    for (const std::string& spelling : spellings) {
        const std::string name = zoneNameInFolder(spelling);
        struct stat named {};
        if (isPlainZoneName(name) && ::stat((zoneInfoFolder() + "/" + name).c_str(), &named) == 0 &&
            named.st_dev == file.st_dev && named.st_ino == file.st_ino)
            return name;
    }
    return path;
}

// What changes when a file is replaced or written.
std::string fileSignature(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return {};
    return std::to_string(status.st_dev) + ':' + std::to_string(status.st_ino) + ':' + std::to_string(status.st_size) +
           ':' + std::to_string(status.st_mtim.tv_sec) + '.' + std::to_string(status.st_mtim.tv_nsec);
}

// Whether two small files hold the same bytes.
bool sameContents(const std::string& one, const std::string& other) {
    constexpr std::size_t mostBytes = 1u << 20;
    const auto read = [](const std::string& path) -> std::optional<std::string> {
        if (!isRegularFile(path)) return std::nullopt;
        std::ifstream file(path, std::ios::binary);
        std::string text(mostBytes + 1, '\0');
        file.read(text.data(), static_cast<std::streamsize>(text.size()));
        if (file.bad() || static_cast<std::size_t>(file.gcount()) > mostBytes) return std::nullopt;
        text.resize(static_cast<std::size_t>(file.gcount()));
        return text;
    };
    const auto first = read(one);
    return first && first == read(other);
}

}  // namespace

std::string TimeZoneFactory::zoneInfoFolder() {
    const char* folder = std::getenv("TZDIR");
    return folder && *folder ? std::string(folder) : std::string("/usr/share/zoneinfo");
}

std::unique_ptr<icu::TimeZone> TimeZoneFactory::zone(std::string_view name) {
    auto rules = zoneRules(name);
    if (!rules) return nullptr;
    return std::make_unique<SharedRulesTimeZone>(std::move(rules));
}

bool TimeZoneFactory::isKnown(std::string_view name) { return zoneRules(name) != nullptr; }

bool TimeZoneFactory::keepsOneOffset(const icu::TimeZone& zone, UDate from, UDate to) {
    const auto* shared = dynamic_cast<const SharedRulesTimeZone*>(&zone);
    if (!shared || !(from <= to)) return false;
    const auto noShiftWithin = [&](const ZoneShifts& around) {
        const auto& shifts = around.shifts;
        const auto next =
            std::partition_point(shifts.begin(), shifts.end(), [&](const ZoneShift& shift) { return shift.at < from; });
        return next == shifts.end() || next->at > to;
    };
    const ZoneRules& rules = shared->rules();
    if (!noShiftWithin(rules.untilLastRule)) return false;
    // The years around `to` cover `from` when it is at most a year before.
    ZoneShifts window;
    const ZoneShifts& around = shiftsAround(rules, to, window);
    return &around == &rules.untilLastRule || (yearOf(to) - yearOf(from) <= 1 && noShiftWithin(around));
}

std::string TimeZoneFactory::hostZoneName() {
    if (const char* variable = std::getenv("TZ"); variable && *variable) {
        std::string name = *variable == ':' ? variable + 1 : variable;
        if (!name.empty() && name.front() == '/') name = zoneNameOfFile(name);
        if (isKnown(name)) return name;
        // Said once: the C library, like us, then keeps UTC without a word.
        static std::once_flag said;
        const auto file = name.empty() ? std::nullopt : zoneFileOf(name, true);
        const bool leapSeconds = file && countsLeapSeconds(*file);
        std::call_once(said, [variable, leapSeconds] {
            std::fprintf(stderr,
                         leapSeconds ? "%s: TZ \"%s\" is a zone file that counts leap seconds, read only as a zone "
                                       "of the zoneinfo's right/ folder: times are in UTC\n"
                                     : "%s: TZ \"%s\" is neither a time zone nor a zone rule: times are in UTC\n",
                         program_invocation_short_name, escapedForOneLine(variable).c_str());
        });
        return "UTC";
    }
    // The system's zone file, by its zoneinfo name where it has one; a copy
    // takes the name /etc/timezone gives when that zone's file is the same.
    const std::string local = zoneNameOfFile(systemZoneFile);
    if (local != systemZoneFile && isKnown(local)) return local;
    std::ifstream file("/etc/timezone");
    std::string name;
    const bool named = file && std::getline(file, name) && isKnown(name);
    if (!isKnown(systemZoneFile)) return named ? name : "UTC";
    const auto namedFile = named ? zoneFileOf(name, false) : std::nullopt;
    if (!namedFile) return systemZoneFile;
    // Calendars ask often: the two files are compared again only once
    // either changes.
    static std::mutex comparedMutex;
    static std::string comparedKey;
    static bool compared = false;
    const std::string key = fileSignature(systemZoneFile) + '\n' + fileSignature(*namedFile) + '\n' + name;
    {
        std::lock_guard lock(comparedMutex);
        if (key == comparedKey) return compared ? name : systemZoneFile;
    }
    const bool same = sameContents(*namedFile, systemZoneFile);
    std::lock_guard lock(comparedMutex);
    comparedKey = key;
    compared = same;
    return same ? name : systemZoneFile;
}

std::unique_ptr<icu::TimeZone> TimeZoneFactory::zoneOrHost(std::string_view name) {
    auto found = zone(name.empty() ? std::string_view(hostZoneName()) : name);
    if (!found) found = zone("UTC");
    if (!found) found.reset(icu::TimeZone::getGMT()->clone());
    return found;
}

void TimeZoneFactory::installHostZoneAsDefault() { icu::TimeZone::adoptDefault(zoneOrHost("").release()); }

namespace {

template <typename Made>
std::unique_ptr<Made> withDayRules(std::unique_ptr<Made> calendar, UErrorCode status) {
    if (U_FAILURE(status) || !calendar) return nullptr;
    // A midnight that happens twice starts its day at the first of them; a
    // skipped one keeps ICU's default, so that day starts at 01:00.
    calendar->setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
    return calendar;
}

}  // namespace

std::unique_ptr<icu::Calendar> TimeZoneFactory::calendar(std::string_view zoneName, const icu::Locale& locale) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> made(icu::Calendar::createInstance(zoneOrHost(zoneName).release(), locale, status));
    return withDayRules(std::move(made), status);
}

std::unique_ptr<icu::GregorianCalendar> TimeZoneFactory::gregorian(std::string_view zoneName,
                                                                   const icu::Locale& locale) {
    UErrorCode status = U_ZERO_ERROR;
    auto made = std::make_unique<icu::GregorianCalendar>(zoneOrHost(zoneName).release(), locale, status);
    return withDayRules(std::move(made), status);
}

}  // namespace pellucor::platform
