/*
 * Checks how a link is recognised as a meeting link, and of which call service. The tests go from
 * a single URL, to a URL wrapped in a redirect, to whole texts searched link by link, and each
 * stage uses the one before: the search reports the unwrapped link together with its service. Near
 * misses are pinned as closely as hits, since a wrong match would offer a call where there is
 * none.
 */
#include "kit/calendar/agenda_call.h"

#include <gtest/gtest.h>

namespace pellucor::kit {
namespace {

// Text that does not parse gives none, the same as a parsed link of no service, so a mistyped URL
// in a none case would still pass.
std::optional<AgendaCallService> serviceOf(const std::string& text) {
    auto url = platform::Url::parse(text);
    return url ? AgendaCallService::fromURL(*url) : std::nullopt;
}

TEST(AgendaCallService, RecognisesLinksByTheirSchemeHostAndPath) {
    // A service's own scheme decides alone, whatever the host. Web links need a fitting host and
    // path: a subdomain counts only after a dot, so acme.zoom.us matches and notzoom.us does not,
    // and /J/123 does as well as /j/123. help.webex.com is left out even with a meeting path.
    const std::pair<const char*, std::optional<AgendaCallService>> cases[] = {
        {"zoommtg://anything.example/at/all", AgendaCallService::zoom},
        {"ZOOMUS://x", AgendaCallService::zoom},
        {"msteams:/l/meetup-join/1", AgendaCallService::teams},
        {"webex://meet", AgendaCallService::webex},
        {"facetime-audio:someone@example.com", AgendaCallService::faceTime},
        {"https://zoom.us/j/123", AgendaCallService::zoom},
        {"https://acme.zoom.us/J/123", AgendaCallService::zoom},
        {"https://zoomgov.com/my/room", AgendaCallService::zoom},
        {"https://zoom.us", std::nullopt},
        {"https://zoom.us/download", std::nullopt},
        {"https://notzoom.us/j/1", std::nullopt},
        {"https://meet.google.com/abc-defg-hij", AgendaCallService::googleMeet},
        {"https://meet.google.com/", std::nullopt},
        {"https://teams.microsoft.com/l/meetup-join/x", AgendaCallService::teams},
        {"https://teams.live.com/meet/1", AgendaCallService::teams},
        {"https://teams.microsoft.com/MeetingOptions/x", std::nullopt},
        {"https://acme.webex.com/meet/j", AgendaCallService::webex},
        {"https://help.webex.com/meet/j", std::nullopt},
        {"https://facetime.apple.com/join#v=1", AgendaCallService::faceTime},
        {"mailto:someone@zoom.us", std::nullopt},
        {"ftp://zoom.us/j/1", std::nullopt},
    };
    for (const auto& [text, service] : cases)
        EXPECT_EQ(serviceOf(text), service) << text;
}

TEST(AgendaCallService, RawValuesTitlesAndSymbols) {
    EXPECT_EQ(AgendaCallService::allCases().size(), 5u);
    EXPECT_EQ(AgendaCallService::fromRawValue("googleMeet"), AgendaCallService::googleMeet);
    // Raw values are matched with their letter case.
    EXPECT_FALSE(AgendaCallService::fromRawValue("GoogleMeet"));
    EXPECT_EQ(AgendaCallService(AgendaCallService::teams).title(), "Microsoft Teams");
    EXPECT_EQ(AgendaCallService(AgendaCallService::faceTime).symbol(), "video.fill");
}

TEST(AgendaCall, UnwrapsOneLevelOfSafeLinksAndSearchRedirects) {
    auto unwrapped = [](const char* text) { return AgendaCall::unwrap(*platform::Url::parse(text)).absoluteString(); };
    // The inner link comes back percent-decoded and without the wrapper's other parameters, here
    // data.
    EXPECT_EQ(unwrapped("https://eur01.safelinks.protection.outlook.com/?url=https%3A%2F%2Fteams.microsoft.com%2Fl%"
                        "2Fmeetup-join%2F1&data=x"),
              "https://teams.microsoft.com/l/meetup-join/1");
    EXPECT_EQ(unwrapped("https://www.google.com/url?q=https://zoom.us/j/9&sa=D"), "https://zoom.us/j/9");
    // Returned as they were: a path other than /url, no url parameter, one without a value, one
    // that decodes to "not a", and no query.
    for (const char* unchanged :
         {"https://www.google.com/search?q=https://zoom.us/j/9", "https://x.safelinks.protection.outlook.com/?data=1",
          "https://x.safelinks.protection.outlook.com/?url", "https://x.safelinks.protection.outlook.com/?url=not%20a",
          "https://x.safelinks.protection.outlook.com/"})
        EXPECT_EQ(unwrapped(unchanged), unchanged);
    // The inner link is not unwrapped again.
    EXPECT_EQ(unwrapped("https://google.com/url?q=https%3A%2F%2Fgoogle.com%2Furl%3Fq%3Dzoommtg%3A%2F%2Fx"),
              "https://google.com/url?q=zoommtg://x");
}

TEST(AgendaCall, FindsTheFirstRecognisedLinkInTextOrder) {
    auto found = AgendaCall::find({"https://zoom.us/j/1", std::nullopt, "Join https://teams.microsoft.com/l/1"});
    ASSERT_TRUE(found);
    EXPECT_EQ(found->service, AgendaCallService::zoom);

    // The example.com link is passed over for the next one, and the full stop ending the sentence
    // is not part of the URL.
    found = AgendaCall::find({std::nullopt, "", "Agenda: https://example.com/doc then https://acme.webex.com/m/1."});
    ASSERT_TRUE(found);
    EXPECT_EQ(found->service, AgendaCallService::webex);
    EXPECT_EQ(found->url.absoluteString(), "https://acme.webex.com/m/1");

    found = AgendaCall::find(
        {"https://eu.safelinks.protection.outlook.com/?url=https%3A%2F%2Fteams.microsoft.com%2Fl%2F2"});
    ASSERT_TRUE(found);
    EXPECT_EQ(found->url.absoluteString(), "https://teams.microsoft.com/l/2");

    EXPECT_FALSE(AgendaCall::find({std::nullopt, std::nullopt, std::nullopt}));
    EXPECT_FALSE(AgendaCall::find({"mailto:a@example.com https://example.com"}));
}

}  // namespace
}  // namespace pellucor::kit
