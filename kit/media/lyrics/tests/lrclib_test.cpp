/*
 * Checks the lyrics service client, from the track it is given to the requests it sends and the
 * answer it picks. The track, choice and decoding tests call the functions directly. The service
 * tests run against a local test service whose replies each test sets through `answer`, and
 * compare the recorded request targets with the expected ones. The transport tests at the end use
 * base addresses that cannot give an answer.
 */
#include "kit/media/lyrics/lrclib.h"

#include <gtest/gtest.h>

#include <functional>

#include <nlohmann/json.hpp>

#include "lyrics_test_service.h"

namespace pellucor::kit::PellucorLyrics {
namespace {

// The words of the transport failure `call` throws; empty when none.
std::string transportProblem(const std::function<void()>& call) {
    try {
        // Any other exception passes through and fails the test; no exception gives an empty
        // string, which matches none of the expected messages.
        call();
    } catch (const LRCLIB::TransportFailure& failure) {
        return failure.what();
    }
    return {};
}

using Json = nlohmann::json;
using Record = LRCLIB::Record;

TEST(LyricsTrackTest, TrimmingAndDurations) {
    // The title loses newlines as well as spaces, and a blank artist and a zero duration both
    // become none.
    const Track track(" \n Song\n ", "   ", 0);
    EXPECT_EQ(track.title, "Song");
    EXPECT_EQ(track.artist, std::nullopt);
    EXPECT_EQ(track.duration, std::nullopt);
    for (double duration : {-5.0, std::nan(""), std::numeric_limits<double>::infinity()})
        EXPECT_EQ(Track("a", std::nullopt, duration).duration, std::nullopt) << duration;
    EXPECT_EQ(Track("a", std::nullopt, 0.4).duration, 0.4);
}

TEST(LyricsTrackTest, CleaningForASecondSearch) {
    struct Case {
        Track track;
        std::optional<Track> cleaned;
    };
    // No result is expected in two cases: "Song" by "Band" stays the same, and "(Intro)" loses its
    // whole title. Where the artist is missing, the part before the dash becomes one.
    const Case cases[] = {
        {{"Song (Remastered 2011) - Live", "Band feat. Guest", 200}, Track{"Song", "Band", 200}},
        {{"Artist - Song [Live]", std::nullopt, std::nullopt}, Track{"Song", "Artist", std::nullopt}},
        {{"Song", "Band", std::nullopt}, std::nullopt},
        {{"(Intro)", "Band", std::nullopt}, std::nullopt},
        {{"Song", "A & B, C", std::nullopt}, Track{"Song", "A", std::nullopt}},
        {{"Song", "A x B", std::nullopt}, Track{"Song", "A", std::nullopt}},
        {{"Song", "A with B", std::nullopt}, Track{"Song", "A", std::nullopt}},
        {{"Song FT. Guest", "A", std::nullopt}, Track{"Song", "A", std::nullopt}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.track.cleaned(), c.cleaned) << c.track.title;
}

Record synced(double duration, std::string text = "[00:01.00]la") {
    Record record;
    record.duration = duration;
    record.syncedLyrics = std::move(text);
    return record;
}

TEST(LyricsChoiceTest, TheClosestTimedLyricsThenInstrumentalThenPlain) {
    const Track track("Song", "Band", 200);
    auto first = [](const std::optional<Content>& content) { return content->lines().front().text; };
    // Against 200 seconds the closest timed record wins whatever its place: 201 before 202, 204
    // before 205. At equal distance, 199 and 201, the first one stays.
    EXPECT_EQ(first(LRCLIB::best({synced(202, "[00:01]two"), synced(201, "[00:01]one")}, track)), "one");
    EXPECT_EQ(first(LRCLIB::best({synced(205, "[00:01]five"), synced(204, "[00:01]four")}, track)), "four");
    EXPECT_EQ(first(LRCLIB::best({synced(199, "[00:01]a"), synced(201, "[00:01]b")}, track)), "a");
    Record plain;
    plain.duration = 210;
    plain.plainLyrics = "words";
    // Timed lyrics 7 seconds off are too far, while plain text 10 seconds off is still taken.
    EXPECT_EQ(LRCLIB::best({synced(207), plain}, track), Content::plain("words"));
    Record instrumental;
    instrumental.duration = 202;
    instrumental.instrumental = true;
    Record exact = plain;
    exact.duration = 200;
    // An instrumental 2 seconds off beats plain text of the exact duration; at 5 seconds off it no
    // longer does.
    EXPECT_EQ(LRCLIB::best({exact, instrumental}, track), Content::instrumental());
    instrumental.duration = 205;
    EXPECT_EQ(LRCLIB::best({exact, instrumental}, track), Content::plain("words"));
    // Both lines are blank once trimmed, so the record has no words to offer.
    EXPECT_EQ(LRCLIB::best({synced(200, "[00:01]\n[00:02]  ")}, track), std::nullopt);
    // 16 seconds off is too far for plain text as well.
    plain.duration = 216;
    EXPECT_EQ(LRCLIB::best({plain}, track), std::nullopt);
    // With no duration to compare, the order of the records decides.
    EXPECT_EQ(first(LRCLIB::best({synced(100, "[00:01]first"), synced(200, "[00:01]second")},
                                 Track("Song", "Band", std::nullopt))),
              "first");
}

TEST(LyricsChoiceTest, RecordsDecodeStrictly) {
    // A null duration and an unknown key are accepted, while a known key of the wrong type, or a
    // value that is no object, refuses the whole record.
    EXPECT_TRUE(LRCLIB::record(Json::parse(R"({"duration":null,"plainLyrics":"x","other":[1]})")));
    EXPECT_FALSE(LRCLIB::record(Json::parse(R"({"duration":"200"})")));
    EXPECT_FALSE(LRCLIB::record(Json::parse(R"({"instrumental":1})")));
    EXPECT_FALSE(LRCLIB::record(Json::parse("[]")));
}

class LyricsServiceTest : public ::testing::Test {
  protected:
    // Declared before `service`, whose handler calls it, so it is built first and destroyed last.
    // The handler reads it at each request, so a test can replace it between lookups.
    std::function<testing::LyricsTestReply(const std::string&)> answer = [](const std::string&) {
        return std::pair<int, std::string>{404, ""};
    };
    testing::LyricsTestService service{[this](const std::string& target) { return answer(target); }};
    Session session = LRCLIB::makeSession(service.baseURL());
    std::string host() const { return service.baseURL().substr(7, service.baseURL().size() - 7 - 4); }
};

TEST_F(LyricsServiceTest, EveryByteOutsideTheUnreservedSetIsEncoded) {
    LRCLIB::lyrics(Track("A+B & C=D #1 50%", "x/y", std::nullopt), session);
    // One request only: cleaning changes nothing here, so there is no second search, and there is
    // no duration for a get.
    ASSERT_EQ(service.targets().size(), 1u);
    EXPECT_EQ(service.targets()[0], "/api/search?track_name=A%2BB%20%26%20C%3DD%20%231%2050%25&artist_name=x%2Fy");
    EXPECT_TRUE(service.userAgents()[0].ends_with("(https://ostermere.app)"));
}

TEST_F(LyricsServiceTest, SearchCleanedSearchThenGet) {
    answer = [](const std::string& target) -> std::pair<int, std::string> {
        if (target.starts_with("/api/get")) return {200, R"({"duration":201,"syncedLyrics":"[00:01.00]got"})"};
        // 100 seconds against 200.5 is too far, so both searches end without a match and the get
        // follows. It uses the uncleaned title and the duration rounded to 201.
        return {200, R"([{"duration":100,"plainLyrics":"far"}])"};
    };
    auto content = LRCLIB::lyrics(Track("Song (Live)", "Band", 200.5), session);
    EXPECT_EQ(content, Content::synced({{1, "got"}}));
    EXPECT_EQ(service.targets(), (std::vector<std::string>{"/api/search?track_name=Song%20%28Live%29&artist_name=Band",
                                                           "/api/search?track_name=Song&artist_name=Band",
                                                           "/api/get?track_name=Song%20%28Live%29&artist_name=Band&"
                                                           "duration=201"}));
}

TEST_F(LyricsServiceTest, StatusesDecide) {
    // 404 goes on; a get's 500 is none.
    answer = [](const std::string& target) -> std::pair<int, std::string> {
        return {target.starts_with("/api/get") ? 500 : 404, ""};
    };
    EXPECT_EQ(LRCLIB::lyrics(Track("Song", "Band", 200), session), Content::none());
    // One search and one get, since cleaning leaves this track as it is.
    EXPECT_EQ(service.targets().size(), 2u);
    // A search's 500 is thrown.
    answer = [](const std::string&) { return std::pair<int, std::string>{500, ""}; };
    try {
        LRCLIB::lyrics(Track("Song", "Band", 200), session);
        ADD_FAILURE() << "no failure thrown";
    } catch (const LRCLIB::Failure& failure) {
        EXPECT_EQ(failure.status, 500);
    }
    // No artist and nothing to clean, or no duration: no get at all; bodies that are no JSON are empty.
    answer = [](const std::string&) { return std::pair<int, std::string>{200, "<html>"}; };
    // The targets of the earlier lookups are still recorded, so the count starts here. Each of the
    // next two lookups adds one search.
    const auto before = service.targets().size();
    EXPECT_EQ(LRCLIB::lyrics(Track("Song", std::nullopt, 200), session), Content::none());
    EXPECT_EQ(LRCLIB::lyrics(Track("Song", "Band", std::nullopt), session), Content::none());
    EXPECT_EQ(service.targets().size(), before + 2);
}

TEST_F(LyricsServiceTest, AnOverLongAnswerIsAFailureWhetherDeclaredOrEndless) {
    // One byte over the limit. The second reply has no end, so the client has to stop reading by
    // itself.
    const std::string tooLong(LRCLIB::bodyLimit + 1, ' ');
    const std::function<testing::LyricsTestReply(const std::string&)> replies[] = {
        [&](const std::string&) {
            return std::pair<int, std::string>{200, tooLong};
        },
        [](const std::string&) { return testing::LyricsTestReply::endlessBody(); },
    };
    for (const auto& reply : replies) {
        answer = reply;
        EXPECT_THROW(LRCLIB::search("Song", "Band", session), LRCLIB::OverLongAnswer);
        // The get's other failures are no lyrics; this one is not an answer at all.
        answer = [&](const std::string& target) -> testing::LyricsTestReply {
            if (target.starts_with("/api/get")) return reply(target);
            return std::pair<int, std::string>{404, ""};
        };
        EXPECT_THROW(LRCLIB::lyrics(Track("Song", "Band", 200), session), LRCLIB::OverLongAnswer);
    }
    // Right at the limit is still an answer.
    answer = [](const std::string&) {
        // The two brackets and bodyLimit - 2 spaces make exactly bodyLimit bytes, which parse as
        // an empty array.
        return std::pair<int, std::string>{200, "[" + std::string(LRCLIB::bodyLimit - 2, ' ') + "]"};
    };
    EXPECT_TRUE(LRCLIB::search("Song", "Band", session).empty());
}

TEST_F(LyricsServiceTest, RedirectsAreFollowedFiveTimesAtMost) {
    struct Case {
        int hops;
        bool answered;
    };
    // Five is the last count that is followed, so 5 and 6 test both sides of the limit.
    for (const Case c : {Case{1, true}, Case{5, true}, Case{6, false}}) {
        answer = [&](const std::string& target) -> testing::LyricsTestReply {
            // /api → /hop1/api → … → /new/api
            for (int hop = 0; hop < c.hops; ++hop) {
                // Two hops go from /api/ to /hop1/api/ to /new/api/, and the query is carried
                // along in the rest of the target.
                const std::string from = hop == 0 ? "/api/" : "/hop" + std::to_string(hop) + "/api/";
                const std::string to = hop + 1 == c.hops ? "/new/api/" : "/hop" + std::to_string(hop + 1) + "/api/";
                if (target.starts_with(from))
                    return testing::LyricsTestReply::redirect(to + target.substr(from.size()));
            }
            return std::pair<int, std::string>{200, R"([{"duration":200,"syncedLyrics":"[00:01.00]moved"}])"};
        };
        if (c.answered)
            EXPECT_EQ(LRCLIB::lyrics(Track("Song", "Band", 200), session), Content::synced({{1, "moved"}})) << c.hops;
        else
            EXPECT_EQ(transportProblem([&] { LRCLIB::lyrics(Track("Song", "Band", 200), session); }),
                      "the lyrics service at " + host() + " redirected too many times")
                << c.hops;
    }
    // Nowhere but http and https.
    answer = [](const std::string&) { return testing::LyricsTestReply::redirect("file:///etc/passwd"); };
    EXPECT_EQ(transportProblem([&] { LRCLIB::search("Song", "Band", session); }),
              "the lyrics service at " + host() + " redirected to an address that is not http or https");
}

TEST(LyricsTransportTest, ABaseThatDoesNotParseSendsNothingAndFindsNothing) {
    // In turn: no scheme, empty, a scheme other than http or https, and an IPv6 bracket left open.
    // None of them is expected to throw.
    for (const char* base : {"not a url", "", "ftp://127.0.0.1/api", "http://[::1/api"}) {
        EXPECT_EQ(LRCLIB::request("search", {{"track_name", "Song"}}, LRCLIB::makeSession(base)), std::nullopt) << base;
        EXPECT_EQ(LRCLIB::lyrics(Track("Song", "Band", 200), LRCLIB::makeSession(base)), Content::none()) << base;
    }
}

TEST(LyricsTransportTest, ARefusedConnectionThrows) {
    // Relies on nothing listening on port 9 of this machine. The message names host and port
    // without the path.
    Session session = LRCLIB::makeSession("http://127.0.0.1:9/api");
    EXPECT_EQ(transportProblem([&] { LRCLIB::search("a", std::nullopt, session); }),
              "the lyrics service at 127.0.0.1:9 could not be reached");
    for (const char* base : {"not a url", "", "ftp://127.0.0.1/api", "http://[::1/api"})
        EXPECT_FALSE(LRCLIB::isServiceAddress(base)) << base;
    EXPECT_TRUE(LRCLIB::isServiceAddress("https://lyrics.example/api"));
}

}  // namespace
}  // namespace pellucor::kit::PellucorLyrics
