#include "platform/foundation/time_zone_factory.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctz/civil_time.h>
#include <cctz/time_zone.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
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
// time) to 2100; the annual rule of a zone's footer is expanded that far.
constexpr std::int64_t zoneRulesFrom = -5364662400;  // 1800-01-01 UTC
constexpr std::int64_t zoneRulesUntil = 4102444800;  // 2100-01-01 UTC
// More than any real zone has, so a damaged file cannot grow without end.
constexpr std::size_t maxZoneTransitions = 2000;
constexpr std::size_t maxZoneNameBytes = 255;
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
bool isZoneFile(const std::string& name) {
    struct stat status {};
    return ::stat((zoneInfoFolder() + "/" + name).c_str(), &status) == 0 && S_ISREG(status.st_mode);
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
    while (periods.size() < maxZoneTransitions && zone.next_transition(at, &step)) {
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

// A zone's rules for ICU's queries of transitions and rules, and its
// shifts for the offset lookups calendars make many times a day, found by
// binary search where ICU's rule-based zone walks back from 2100.
struct ZoneRules {
    std::unique_ptr<icu::RuleBasedTimeZone> rules;
    int32_t initialRaw = 0, initialSaving = 0;
    std::vector<ZoneShift> shifts;
};

std::shared_ptr<const ZoneRules> rulesFromPeriods(const std::string& name, const std::vector<ZonePeriod>& periods) {
    const icu::UnicodeString id = icu::UnicodeString::fromUTF8(name);
    auto made = std::make_shared<ZoneRules>();
    const auto [firstRaw, firstSaving] = standardAndSaving(periods, 0);
    made->initialRaw = firstRaw * 1000;
    made->initialSaving = firstSaving * 1000;
    made->rules = std::make_unique<icu::RuleBasedTimeZone>(
        id, new icu::InitialTimeZoneRule(id, firstRaw * 1000, firstSaving * 1000));
    std::map<std::pair<std::int32_t, std::int32_t>, std::vector<UDate>> starts;
    std::pair<std::int32_t, std::int32_t> previous{firstRaw, firstSaving};
    for (size_t index = 1; index < periods.size(); ++index) {
        const auto parts = standardAndSaving(periods, index);
        if (parts == previous) continue;
        const UDate at = static_cast<UDate>(periods[index].start) * 1000.0;
        starts[parts].push_back(at);
        made->shifts.push_back(
            {at, previous.first * 1000, previous.second * 1000, parts.first * 1000, parts.second * 1000});
        previous = parts;
    }
    UErrorCode status = U_ZERO_ERROR;
    for (const auto& [parts, times] : starts) {
        made->rules->addTransitionRule(
            new icu::TimeArrayTimeZoneRule(id, parts.first * 1000, parts.second * 1000, times.data(),
                                           static_cast<int32_t>(times.size()), icu::DateTimeRule::UTC_TIME),
            status);
    }
    made->rules->complete(status);
    if (U_FAILURE(status)) return nullptr;
    return made;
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
    const auto& shifts = zone.shifts;
    // The shifts in effect at `date`: for a local time, each shift's local
    // moment is its instant plus the offset the options choose.
    const auto after = std::partition_point(shifts.begin(), shifts.end(), [&](const ZoneShift& shift) {
        const UDate moment = local ? shift.at + localDelta(shift, nonExistingOption, duplicatedOption) : shift.at;
        return moment <= date;
    });
    if (after == shifts.begin()) {
        raw = zone.initialRaw;
        saving = zone.initialSaving;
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
        return rules_->rules->inDaylightTime(date, status);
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

// A rule's changes over the years the zoneinfo's are read for.
std::vector<ZonePeriod> rulePeriods(const PosixZoneRule& rule) {
    const int firstYear = 1800, lastYear = 2099;
    const auto offset = [&](bool daylight) { return daylight ? rule.daylight->offset : rule.standardOffset; };
    const bool daylight = rule.daylightAtStartOf(firstYear);
    std::vector<ZonePeriod> periods{{INT64_MIN, offset(daylight), daylight}};
    for (const auto& shift : rule.shifts(firstYear, lastYear)) {
        if (shift.at >= zoneRulesUntil) break;
        // An end and a start at one instant (daylight time all year) cancel.
        if (periods.size() > 1 && shift.at == periods.back().start) periods.pop_back();
        if (shift.toDaylight == periods.back().daylight) continue;
        periods.push_back({shift.at, offset(shift.toDaylight), shift.toDaylight});
    }
    return periods;
}

// Whether `name` is what TZ holds. A rule is the host's zone only, as the
// C library reads TZ: a calendar's or a setting's zone name that happens to
// read as a rule ("UTC+3") stays unknown.
bool isHostVariable(std::string_view name) {
    const char* variable = std::getenv("TZ");
    if (!variable) return false;
    return name == std::string_view(*variable == ':' ? variable + 1 : variable);
}

std::shared_ptr<const ZoneRules> loadZoneRules(const std::string& name, bool mayBeRule) {
    if (isPlainZoneName(name) && (name == "UTC" || isZoneFile(name))) {
        cctz::time_zone zone;
        if (cctz::load_time_zone(name, &zone)) return rulesFromPeriods(name, zonePeriods(zone));
    }
    // What the C library reads when TZ names no file.
    if (!mayBeRule) return nullptr;
    if (const auto rule = PosixZoneRule::parse(name)) return rulesFromPeriods(name, rulePeriods(*rule));
    return nullptr;
}

std::shared_ptr<const ZoneRules> zoneRules(std::string_view name) {
    if (name.empty() || name.size() > maxZoneNameBytes) return nullptr;
    static std::mutex cacheMutex;
    static std::map<std::string, std::shared_ptr<const ZoneRules>, std::less<>> cache;
    const bool mayBeRule = isHostVariable(name);
    // The cache is keyed by the folder too: a test may point TZDIR elsewhere.
    const std::string key = zoneInfoFolder() + '\n' + std::string(name) + (mayBeRule ? "\nTZ" : "");
    {
        std::lock_guard lock(cacheMutex);
        if (auto found = cache.find(key); found != cache.end()) return found->second;
    }
    auto rules = loadZoneRules(std::string(name), mayBeRule);
    std::lock_guard lock(cacheMutex);
    if (cache.size() < maxCachedZones) cache.emplace(key, rules);
    return rules;
}

std::string zoneNameInFolder(std::string path) {
    for (const std::string& folder : {zoneInfoFolder() + "/", std::string("/usr/share/zoneinfo/")})
        if (path.starts_with(folder)) return path.substr(folder.size());
    const auto marker = path.find("/zoneinfo/");
    return marker == std::string::npos ? std::string() : path.substr(marker + 10);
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
    const auto& shifts = shared->rules().shifts;
    const auto next =
        std::partition_point(shifts.begin(), shifts.end(), [&](const ZoneShift& shift) { return shift.at < from; });
    return next == shifts.end() || next->at > to;
}

std::string TimeZoneFactory::hostZoneName() {
    if (const char* variable = std::getenv("TZ"); variable && *variable) {
        std::string name = *variable == ':' ? variable + 1 : variable;
        if (!name.empty() && name.front() == '/') name = zoneNameInFolder(name);
        if (isKnown(name)) return name;
        // Said once: the C library, like us, then keeps UTC without a word.
        static std::once_flag said;
        std::call_once(said, [variable] {
            std::fprintf(stderr, "%s: TZ \"%s\" is neither a time zone nor a zone rule: times are in UTC\n",
                         program_invocation_short_name, escapedForOneLine(variable).c_str());
        });
        return "UTC";
    }
    char target[4096];
    const ssize_t length = ::readlink("/etc/localtime", target, sizeof target - 1);
    if (length > 0) {
        const std::string name = zoneNameInFolder(std::string(target, static_cast<size_t>(length)));
        if (isKnown(name)) return name;
    }
    std::ifstream file("/etc/timezone");
    std::string name;
    if (file && std::getline(file, name) && isKnown(name)) return name;
    return "UTC";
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
