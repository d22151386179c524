#include "platform/calendar/ics_calendar.h"

#include <gtest/gtest.h>

#include "platform/calendar/ics_line_feed.h"
#include "platform/calendar/ics_read_zones.h"

namespace pellucor::platform {
namespace {

Date at(const char* text) { return *Date::fromISO8601(text); }

std::string calendarText(const std::string& body) {
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n" + body + "END:VCALENDAR\r\n";
}

std::string event(const std::string& uid, const std::string& fields) {
    return "BEGIN:VEVENT\r\nUID:" + uid + "\r\nSUMMARY:" + uid + "\r\n" + fields + "END:VEVENT\r\n";
}

// Reads on a clock that stands still: a test never runs out of time.
const Clock& stillClock() {
    static const VirtualClock clock;
    return clock;
}

IcsCalendar::Occurrences read(const std::string& body, const char* from, const char* to) {
    auto calendar = IcsCalendar::parse(calendarText(body), "test");
    if (!calendar) return {};
    return calendar->occurrences({at(from), at(to)}, {"Europe/Berlin", {}, &stillClock()});
}

// Each occurrence as "title start".
std::vector<std::string> listed(const IcsCalendar::Occurrences& occurrences) {
    std::vector<std::string> out;
    for (const auto& occurrence : occurrences.events)
        out.push_back(occurrence.title().value_or("") + " " +
                      (occurrence.startDate ? occurrence.startDate->iso8601() : "undated"));
    return out;
}

// A zone of the file's own with daylight time from the last Sunday of March
// to the last Sunday of October, as a sender's invitation carries it.
std::string ownZone(const std::string& tzid, const std::string& standard, const std::string& daylight) {
    return "BEGIN:VTIMEZONE\r\nTZID:" + tzid +
           "\r\nBEGIN:STANDARD\r\nDTSTART:19701025T030000\r\nRRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\n"
           "TZOFFSETFROM:" +
           daylight + "\r\nTZOFFSETTO:" + standard +
           "\r\nEND:STANDARD\r\nBEGIN:DAYLIGHT\r\nDTSTART:19700329T020000\r\n"
           "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\nTZOFFSETFROM:" +
           standard + "\r\nTZOFFSETTO:" + daylight + "\r\nEND:DAYLIGHT\r\nEND:VTIMEZONE\r\n";
}

TEST(IcsCalendar, ZonesTheFileNamesAreThePlatformsOrItsOwnOverTheSpan) {
    const std::string body =
        // A known name keeps the platform's rules, whatever the file says.
        ownZone("Europe/Berlin", "+0500", "+0600") + ownZone("Office/Own", "-0300", "-0200") +
        event("known", "DTSTART;TZID=Europe/Berlin:20260701T120000\r\nDTEND;TZID=Europe/Berlin:20260701T130000\r\n") +
        event("ownSummer", "DTSTART;TZID=Office/Own:20260701T120000\r\nDURATION:PT1H\r\n") +
        event("ownWinter", "DTSTART;TZID=Office/Own:20260102T120000\r\nDURATION:PT1H\r\n") +
        event("unnamed", "DTSTART;TZID=Nowhere/Else:20260701T120000\r\nDURATION:PT1H\r\n");
    EXPECT_EQ(listed(read(body, "2026-01-01T00:00:00.000Z", "2026-12-31T00:00:00.000Z")),
              (std::vector<std::string>{"ownWinter 2026-01-02T15:00:00.000Z", "known 2026-07-01T10:00:00.000Z",
                                        "unnamed 2026-07-01T10:00:00.000Z", "ownSummer 2026-07-01T14:00:00.000Z"}));
}

TEST(IcsCalendar, AZoneWhoseRuleNeverEndsCostsBoundedStepsAndOnlyItsOwnEvents) {
    for (const char* frequency : {"SECONDLY", "MINUTELY"}) {
        const std::string body =
            std::string(
                "BEGIN:VTIMEZONE\r\nTZID:Evil/Zone\r\nBEGIN:STANDARD\r\nDTSTART:19700101T000000\r\nRRULE:FREQ=") +
            frequency + "\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0100\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n" +
            event("evil", "DTSTART;TZID=Evil/Zone:20260410T200000\r\nDURATION:PT1H\r\n") +
            event("plain", "DTSTART:20260410T100000Z\r\nDURATION:PT1H\r\n");
        const auto occurrences = read(body, "2026-04-10T00:00:00.000Z", "2026-04-11T00:00:00.000Z");
        EXPECT_EQ(listed(occurrences), std::vector<std::string>{"plain 2026-04-10T10:00:00.000Z"}) << frequency;
        EXPECT_EQ(occurrences.leftOut.eventsFrom, at("2026-04-10T00:00:00.000Z")) << frequency;
    }
}

TEST(IcsCalendar, CancellationsAndMovesMatchTheirOccurrenceByMoment) {
    const std::string body =
        event("tokyo",
              "DTSTART;TZID=Asia/Tokyo:20260101T100000\r\nDTEND;TZID=Asia/Tokyo:20260101T103000\r\n"
              "RRULE:FREQ=DAILY\r\nEXDATE:20260410T010000Z\r\nEXDATE;TZID=Europe/Berlin:20260411T030000\r\n") +
        "BEGIN:VEVENT\r\nUID:tokyo\r\nSUMMARY:moved\r\nRECURRENCE-ID:20260412T010000Z\r\n"
        "DTSTART:20260412T050000Z\r\nDURATION:PT30M\r\nEND:VEVENT\r\n" +
        event("days", "DTSTART;VALUE=DATE:20260410\r\nRRULE:FREQ=DAILY;COUNT=4\r\nEXDATE:20260411T120000Z\r\n");
    EXPECT_EQ(listed(read(body, "2026-04-09T12:00:00.000Z", "2026-04-13T12:00:00.000Z")),
              (std::vector<std::string>{"days 2026-04-09T22:00:00.000Z", "days 2026-04-11T22:00:00.000Z",
                                        "moved 2026-04-12T05:00:00.000Z", "days 2026-04-12T22:00:00.000Z",
                                        "tokyo 2026-04-13T01:00:00.000Z"}));
}

TEST(IcsCalendar, RulesAndDatesGiveEachOccurrenceOnceAndACountedRuleReachesTheSpan) {
    const std::string body =
        event("counted", "DTSTART:19600101T230000Z\r\nDURATION:PT1H\r\nRRULE:FREQ=DAILY;COUNT=100000\r\n") +
        event("dates", "DTSTART:20260410T080000Z\r\nDURATION:PT1H\r\nRDATE:20260411T080000Z,20260410T080000Z\r\n") +
        event("both",
              "DTSTART:20260410T090000Z\r\nDURATION:PT1H\r\nRRULE:FREQ=DAILY;COUNT=2\r\n"
              "RDATE:20260411T090000Z\r\nRDATE;TZID=Europe/Berlin:20260411T130000\r\n");
    const auto occurrences = read(body, "2026-04-10T00:00:00.000Z", "2026-04-12T00:00:00.000Z");
    EXPECT_EQ(listed(occurrences),
              (std::vector<std::string>{"dates 2026-04-10T08:00:00.000Z", "both 2026-04-10T09:00:00.000Z",
                                        "counted 2026-04-10T23:00:00.000Z", "dates 2026-04-11T08:00:00.000Z",
                                        "both 2026-04-11T09:00:00.000Z", "both 2026-04-11T11:00:00.000Z",
                                        "counted 2026-04-11T23:00:00.000Z"}));
    EXPECT_FALSE(occurrences.leftOut.eventsFrom);
}

// iCalendar's dates are proleptic Gregorian, before 1582 too.
TEST(IcsCalendar, RulesFromBeforeTheGregorianReformKeepTheirWeekdaysAndDays) {
    const std::string body = event("weekly", "DTSTART:15000101T090000Z\r\nRRULE:FREQ=WEEKLY\r\n") +  // a Monday
                             event("daily", "DTSTART:14000101T080000Z\r\nRRULE:FREQ=DAILY\r\n") +
                             event("once", "DTSTART:15821006T120000Z\r\nRRULE:FREQ=YEARLY;COUNT=1\r\n");
    EXPECT_EQ(listed(read(body, "1582-10-03T00:00:00.000Z", "1582-10-08T00:00:00.000Z")),
              (std::vector<std::string>{"daily 1582-10-03T08:00:00.000Z", "daily 1582-10-04T08:00:00.000Z",
                                        "weekly 1582-10-04T09:00:00.000Z", "daily 1582-10-05T08:00:00.000Z",
                                        "daily 1582-10-06T08:00:00.000Z", "once 1582-10-06T12:00:00.000Z",
                                        "daily 1582-10-07T08:00:00.000Z"}));
    EXPECT_EQ(listed(read(body, "2026-12-28T00:00:00.000Z", "2026-12-29T00:00:00.000Z")),
              (std::vector<std::string>{"daily 2026-12-28T08:00:00.000Z", "weekly 2026-12-28T09:00:00.000Z"}));
}

TEST(IcsCalendar, TheOccurrenceCapKeepsTheEarliestAcrossEvents) {
    // In the file first, a rule that alone fills the cap; after it, one
    // meeting on the second day.
    const std::string body = event("every minute", "DTSTART:20260401T000000Z\r\nRRULE:FREQ=MINUTELY\r\n") +
                             event("meeting", "DTSTART:20260401T100000Z\r\nDURATION:PT1H\r\n");
    const auto occurrences = read(body, "2026-04-01T00:00:00.000Z", "2026-05-01T00:00:00.000Z");
    ASSERT_EQ(occurrences.events.size(), IcsLimits::maxOccurrences);
    EXPECT_EQ(std::count_if(occurrences.events.begin(), occurrences.events.end(),
                            [](const StoreEvent& e) { return e.title() == "meeting"; }),
              1);
    EXPECT_EQ(occurrences.leftOut.eventsFrom, at("2026-04-01T00:00:00.000Z") + 60.0 * (IcsLimits::maxOccurrences - 1));
    // One copy of the event's texts serves every occurrence.
    EXPECT_EQ(occurrences.events.front().texts.get(), occurrences.events.back().texts.get());
}

TEST(IcsCalendar, RulesLibicalWouldWalkWithoutEndAreNotWalked) {
    // Only the start: no day passes the filters, or a rule of seconds would
    // be looked at second by second to find the days that do.
    const std::pair<const char*, bool> cases[] = {
        {"FREQ=DAILY;BYMONTH=2;BYMONTHDAY=30", false},
        {"FREQ=MONTHLY;BYMONTH=4,6;BYMONTHDAY=31,-31", false},
        {"FREQ=SECONDLY;BYMONTH=2;BYMONTHDAY=30", true},
        {"FREQ=MINUTELY;BYDAY=MO", true},
    };
    for (const auto& [rule, cut] : cases) {
        const auto occurrences = read(event("never", std::string("DTSTART:20260410T080000Z\r\nRRULE:") + rule + "\r\n"),
                                      "2026-04-10T00:00:00.000Z", "2026-04-20T00:00:00.000Z");
        EXPECT_EQ(listed(occurrences), std::vector<std::string>{"never 2026-04-10T08:00:00.000Z"}) << rule;
        EXPECT_EQ(occurrences.leftOut.eventsFrom.has_value(), cut) << rule;
    }
}

TEST(IcsCalendar, RulesWhoseDaysNoMonthHasNeverRepeatAndRareDailyOnesAreWalkedAMonthAStep) {
    const struct {
        const char* rule;
        IcsRuleWalk walk;
        icalrecurrencetype_frequency walkedAs;
    } cases[] = {
        {"FREQ=DAILY;BYMONTH=4;BYMONTHDAY=31;BYDAY=MO", IcsRuleWalk::never, ICAL_MONTHLY_RECURRENCE},
        {"FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=30;BYYEARDAY=60", IcsRuleWalk::never, ICAL_YEARLY_RECURRENCE},
        {"FREQ=WEEKLY;BYMONTH=6;BYMONTHDAY=-31;BYWEEKNO=20", IcsRuleWalk::never, ICAL_WEEKLY_RECURRENCE},
        {"FREQ=DAILY;BYMONTH=2;BYMONTHDAY=29;BYDAY=MO", IcsRuleWalk::walk, ICAL_MONTHLY_RECURRENCE},
        {"FREQ=DAILY;BYMONTHDAY=-1", IcsRuleWalk::walk, ICAL_MONTHLY_RECURRENCE},
        {"FREQ=DAILY;BYMONTH=2;BYDAY=MO", IcsRuleWalk::walk, ICAL_MONTHLY_RECURRENCE},
        // Days of some months, every other day, days with a place in their
        // month: the daily rule.
        {"FREQ=DAILY;BYMONTH=2,8", IcsRuleWalk::walk, ICAL_DAILY_RECURRENCE},
        {"FREQ=DAILY;INTERVAL=2;BYMONTHDAY=13", IcsRuleWalk::walk, ICAL_DAILY_RECURRENCE},
        {"FREQ=DAILY;BYMONTH=3;BYDAY=1MO", IcsRuleWalk::walk, ICAL_DAILY_RECURRENCE},
        {"FREQ=DAILY;BYMONTHDAY=1;BYSETPOS=1", IcsRuleWalk::walk, ICAL_DAILY_RECURRENCE},
    };
    for (const auto& test : cases) {
        const icalrecurrencetype rule = icalrecurrencetype_from_string(test.rule);
        EXPECT_EQ(icsRuleWalk(rule), test.walk) << test.rule;
        EXPECT_EQ(icsRuleAsWalked(rule).freq, test.walkedAs) << test.rule;
    }
    // Walked a month a step, a rare rule gives the days the daily rule
    // gives: 29 February 2044 is the next on a Monday.
    const auto leap = read(event("leap",
                                 "DTSTART:20260101T090000Z\r\nDURATION:PT1H\r\n"
                                 "RRULE:FREQ=DAILY;BYMONTH=2;BYMONTHDAY=29;BYDAY=MO\r\n"),
                           "2043-01-01T00:00:00.000Z", "2050-01-01T00:00:00.000Z");
    EXPECT_EQ(listed(leap), std::vector<std::string>{"leap 2044-02-29T09:00:00.000Z"});
    EXPECT_FALSE(leap.leftOut.eventsFrom);
}

TEST(IcsCalendar, ADailyRulesDayFiltersAreAppliedByTheReadAsTheRuleMeansThem) {
    const struct {
        const char* rule;
        const char* from;
        const char* to;
        std::vector<std::string> days;
    } cases[] = {
        // Month days count from the month's end too, in a leap year as well.
        {"FREQ=DAILY;BYMONTHDAY=-1", "2026-01-01", "2026-04-01", {"2026-01-31", "2026-02-28", "2026-03-31"}},
        {"FREQ=DAILY;BYMONTH=2,3;BYMONTHDAY=1,-2",
         "2028-01-01",
         "2028-04-01",
         {"2028-02-01", "2028-02-28", "2028-03-01", "2028-03-30"}},
        {"FREQ=DAILY;BYMONTH=12;BYDAY=SA,SU",
         "2026-12-01",
         "2027-01-01",
         {"2026-12-05", "2026-12-06", "2026-12-12", "2026-12-13", "2026-12-19", "2026-12-20", "2026-12-26",
          "2026-12-27"}},
        // Every third day from a Monday: every third Monday.
        {"FREQ=DAILY;INTERVAL=3;BYDAY=MO", "2026-01-01", "2026-03-01", {"2026-01-05", "2026-01-26", "2026-02-16"}},
        // The count is of the days that pass.
        {"FREQ=DAILY;BYMONTH=2;BYMONTHDAY=29;COUNT=2", "2024-02-01", "2033-01-01", {"2024-02-29", "2028-02-29"}},
        {"FREQ=DAILY;BYMONTHDAY=13;BYDAY=FR;UNTIL=20270101T000000Z",
         "2026-01-01",
         "2028-01-01",
         {"2026-02-13", "2026-03-13", "2026-11-13"}},
        // Year days are not a daily rule's: libical gives none of them.
        {"FREQ=DAILY;BYYEARDAY=1,-1", "2026-01-01", "2028-01-01", {}},
    };
    for (const auto& test : cases) {
        std::vector<std::string> days;
        for (const auto& each :
             listed(read(event("r", "DTSTART:20240101T090000Z\r\nRRULE:" + std::string(test.rule) + "\r\n"),
                         (std::string(test.from) + "T00:00:00.000Z").c_str(),
                         (std::string(test.to) + "T00:00:00.000Z").c_str())))
            days.push_back(each.substr(2, 10));
        EXPECT_EQ(days, test.days) << test.rule;
    }
}

// A clock whose every look moves it on a millisecond, and one look by
// `jump` seconds: one step of a rule that takes longer than a whole read.
class JumpingClock final : public Clock {
  public:
    JumpingClock(int look, double jump) : look_(look), jump_(jump) {}
    Date now() const override { return Date(uptime()); }
    double uptime() const override { return seconds_ += ++looks_ == look_ ? jump_ : 0.001; }

  private:
    int look_;
    double jump_;
    mutable int looks_ = 0;
    mutable double seconds_ = 0;
};

TEST(IcsCalendar, AReadPastItsLastGuardStopsAndNamesTheSeriesItCut) {
    // The read looks at the clock for its start and twice in the first
    // series' first steps; the fourth look, in its walk, is past the guard.
    const JumpingClock clock(4, IcsLimits::guardSeconds + 1);
    const std::string body = event("slow", "DTSTART:20260410T000000Z\r\nRRULE:FREQ=SECONDLY\r\n") +
                             event("standup", "DTSTART:20260406T083000Z\r\nRRULE:FREQ=DAILY\r\n") +
                             event("note", "DTSTART:20260410T150000Z\r\n");
    const auto occurrences =
        IcsCalendar::parse(calendarText(body), "test")
            ->occurrences({at("2026-04-10T00:00:00.000Z"), at("2026-04-11T00:00:00.000Z")}, {"UTC", {}, &clock});
    auto shown = listed(occurrences);
    std::erase_if(shown, [](const std::string& each) { return each.starts_with("slow "); });
    // A single event costs no steps.
    EXPECT_EQ(shown, std::vector<std::string>{"note 2026-04-10T15:00:00.000Z"});
    std::vector<std::pair<std::string, StoreLeftOutSeries::Reason>> cut;
    for (const auto& series : occurrences.leftOut.series)
        cut.emplace_back(series.title, series.reason);
    EXPECT_EQ(cut,
              (std::vector<std::pair<std::string, StoreLeftOutSeries::Reason>>{
                  {"slow", StoreLeftOutSeries::Reason::tooSlow}, {"standup", StoreLeftOutSeries::Reason::tooSlow}}));
}

TEST(IcsCalendar, TextValuesUndoTheirEscapesAndKeepABackslashThatEscapesNothing) {
    const std::pair<const char*, const char*> cases[] = {
        {"Path C:\\ecommerce", "Path C:\\ecommerce"},
        {"a\\, b\\; c\\\\d\\ne\\Nf", "a, b; c\\d\ne\nf"},
        {"ends in \\", "ends in \\"},
        // Folded lines are one value.
        {"fol\r\n ded C:\\\r\n x", "folded C:\\x"},
    };
    for (const auto& [written, read] : cases) {
        const auto occurrences =
            IcsCalendar::parse(
                calendarText("BEGIN:VEVENT\r\nUID:a\r\nSUMMARY:" + std::string(written) + "\r\nLOCATION:" + written +
                             "\r\nDTSTART:20260410T080000Z\r\nEND:VEVENT\r\n"),
                "test")
                ->occurrences({at("2026-04-10T00:00:00.000Z"), at("2026-04-11T00:00:00.000Z")},
                              {"UTC", {}, &stillClock()});
        ASSERT_EQ(occurrences.events.size(), 1u) << written;
        EXPECT_EQ(occurrences.events[0].title(), read) << written;
        EXPECT_EQ(occurrences.events[0].location(), read) << written;
    }
}

// A clock whose every look moves it on by `step` seconds.
class SteppingClock final : public Clock {
  public:
    explicit SteppingClock(double step) : step_(step) {}
    Date now() const override { return Date(uptime()); }
    double uptime() const override { return seconds_ += step_; }

  private:
    double step_;
    mutable double seconds_ = 0;
};

TEST(IcsCalendar, AParsePastItsTimeKeepsTheWholeEventsBeforeAndSaysSo) {
    // Ten events of 5 KB each, their descriptions longer than the pieces
    // libical takes a line in; the parse looks at the clock between events
    // every 4 KB, and each look costs a quarter of its guard.
    const std::string description(5000, 'd');
    std::string body;
    for (int i = 0; i < 10; ++i)
        body += event(std::to_string(i),
                      "DTSTART:20260410T0" + std::to_string(i) + "0000Z\r\nDESCRIPTION:" + description + "\r\n");
    const SteppingClock clock(IcsLimits::guardSeconds / 4);
    const auto parsed = IcsCalendar::read(calendarText(body), "test", "slow.ics", &clock);
    EXPECT_EQ(parsed.problem, StoreFileProblem::Kind::slowToParse);
    ASSERT_TRUE(parsed.calendar);
    const auto occurrences = parsed.calendar->occurrences(
        {at("2026-04-10T00:00:00.000Z"), at("2026-04-11T00:00:00.000Z")}, {"UTC", {}, &stillClock()});
    EXPECT_EQ(listed(occurrences),
              (std::vector<std::string>{"0 2026-04-10T00:00:00.000Z", "1 2026-04-10T01:00:00.000Z",
                                        "2 2026-04-10T02:00:00.000Z", "3 2026-04-10T03:00:00.000Z"}));
    for (const auto& each : occurrences.events)
        EXPECT_EQ(each.notes(), description);
}

TEST(IcsCalendar, AnEventThatAloneRunsPastTheParsesTimeIsLeftOutWithWhatFollows) {
    // 100 lines of 5 KB: the clock is looked at inside an event every 64 KB,
    // and the fourth look is past the guard.
    std::string fields = "DTSTART:20260410T090000Z\r\n";
    for (int i = 0; i < 100; ++i)
        fields += "X-NOTE:" + std::string(5000, 'n') + "\r\n";
    const std::string first = event("first", "DTSTART:20260410T080000Z\r\n");
    const std::string longOne = event("long", fields);
    const std::string after = event("after", "DTSTART:20260410T100000Z\r\n");
    // The event cut short in one calendar object, or in the second of two.
    for (const std::string& text :
         {calendarText(first + longOne + after), calendarText(first) + calendarText(longOne + after)}) {
        const SteppingClock clock(IcsLimits::guardSeconds / 4);
        const auto parsed = IcsCalendar::read(text, "test", "slow.ics", &clock);
        EXPECT_EQ(parsed.problem, StoreFileProblem::Kind::slowToParse);
        ASSERT_TRUE(parsed.calendar);
        const auto occurrences = parsed.calendar->occurrences(
            {at("2026-04-10T00:00:00.000Z"), at("2026-04-11T00:00:00.000Z")}, {"UTC", {}, &stillClock()});
        EXPECT_EQ(listed(occurrences), std::vector<std::string>{"first 2026-04-10T08:00:00.000Z"});
    }
}

TEST(IcsCalendar, LinesPastWhatAReadParsesAreLeftOutOfTheFileOrOfTheirEvent) {
    // 14,400 events of 53 lines: the file's lines end inside the 14,151st
    // (three are the calendar's own), which goes with those after it.
    std::string many;
    for (int i = 0; i < 14'400; ++i) {
        char start[32];
        std::snprintf(start, sizeof start, "20260410T%02d%02d%02dZ", i / 3600, i / 60 % 60, i % 60);
        many += "BEGIN:VEVENT\r\nDTSTART:" + std::string(start) + "\r\n";
        for (int line = 0; line < 50; ++line)
            many += "X:b\r\n";
        many += "END:VEVENT\r\n";
    }
    // An event of more lines than one event may have keeps its first ones
    // and its end, and the event after it is read.
    std::string longOne = "DTSTART:20260410T080000Z\r\n";
    for (size_t line = 0; line < IcsLineFeed::maxComponentLines; ++line)
        longOne += "X:b\r\n";
    const struct {
        std::string text;
        size_t shown;
    } cases[] = {
        {calendarText(many), 14'150},
        {calendarText(event("long", longOne + "SUMMARY:late\r\n") + event("after", "DTSTART:20260410T100000Z\r\n")), 2},
    };
    for (const auto& test : cases) {
        const auto parsed = IcsCalendar::read(test.text, "test", "many.ics", &stillClock());
        EXPECT_EQ(parsed.problem, StoreFileProblem::Kind::manyLines) << test.shown;
        ASSERT_TRUE(parsed.calendar);
        const auto occurrences = parsed.calendar->occurrences(
            {at("2026-04-10T00:00:00.000Z"), at("2026-04-11T00:00:00.000Z")}, {"UTC", {}, &stillClock()});
        EXPECT_EQ(occurrences.events.size(), test.shown);
        EXPECT_FALSE(occurrences.leftOut.any()) << test.shown;
    }
    // The line past the event's own is not read.
    const auto longRead = IcsCalendar::parse(calendarText(event("long", longOne + "SUMMARY:late\r\n")), "test");
    EXPECT_EQ(
        longRead
            ->occurrences({at("2026-04-10T00:00:00.000Z"), at("2026-04-11T00:00:00.000Z")}, {"UTC", {}, &stillClock()})
            .events.at(0)
            .title(),
        "long");
}

TEST(IcsCalendar, ANulByteDoesNotEndTheFile) {
    const std::string body = std::string("X-NOTE:a\0b\r\n", 12) + event("after", "DTSTART:20260410T080000Z\r\n");
    EXPECT_EQ(listed(read(body, "2026-04-10T00:00:00.000Z", "2026-04-11T00:00:00.000Z")),
              std::vector<std::string>{"after 2026-04-10T08:00:00.000Z"});
}

}  // namespace
}  // namespace pellucor::platform
