/*
 * Exercises the path from raw now-playing text to a source and back to commands. Bytes are cut
 * into lines, helper lines and player replies are parsed into sources, and a source then answers
 * for its position, identity and controls; going the other way, commands and seeks are turned into
 * text lines or a script. The moments that matter are passed in as fixed dates, so the expected
 * positions are exact.
 */
#include "kit/media/nowplaying/now_playing_source.h"

#include <gtest/gtest.h>

#include "kit/media/nowplaying/helper_lines.h"
#include "kit/media/nowplaying/line_reader.h"
#include "kit/media/nowplaying/media_command.h"
#include "kit/media/nowplaying/player_query.h"

namespace pellucor::kit {
namespace {

using platform::Date;

// The duration is fixed at 100, which is the upper bound the position cases run into. The fields
// not set here keep their defaults, so a test adds just the ones it is about.
NowPlayingSource track(bool playing, std::optional<double> elapsed, std::optional<Date> stamp, double rate = 1) {
    NowPlayingSource source;
    source.title = "Song";
    source.isPlaying = playing;
    source.duration = 100;
    source.elapsed = elapsed;
    source.stamp = stamp;
    source.rate = rate;
    return source;
}

// The position is the elapsed time plus the seconds since the stamp, moved on only when the source
// is playing at a positive rate and has a stamp, then held between 0 and the duration.
TEST(NowPlayingSourceTest, PositionExtrapolatesOnlyWhilePlayingAndStaysWithinTheTrack) {
    struct Case {
        NowPlayingSource source;
        std::optional<double> at20;
    };
    // Asked at 20, a report of 10 stamped at 0 gives 30. A stamp ahead of the clock counts
    // backwards: 25 gives 10 - 5 = 5, and 60 gives -30, held at 0. Likewise 95 + 20 = 115 is held
    // at 100. Without an elapsed time there is no position.
    const Case cases[] = {
        {track(true, 10, Date(0)), 30},
        {track(false, 10, Date(0)), 10},
        {track(true, 10, Date(0), -1), 10},
        {track(true, 10, Date(0), 0), 10},
        {track(true, 10, std::nullopt), 10},
        {track(true, 10, Date(25)), 5},
        {track(true, 10, Date(60)), 0},
        {track(true, 95, Date(0)), 100},
        {track(true, std::nullopt, Date(0)), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.source.position(Date(20)), c.at20) << c.source.elapsed.value_or(-1);
    // A zero duration yields no position at all, even though the elapsed time and stamp are known.
    auto noDuration = track(true, 10, Date(0));
    noDuration.duration = 0;
    EXPECT_EQ(noDuration.position(Date(20)), std::nullopt);
}

// The fields are added from the weakest identity to the strongest: title, app name, app ID, then
// the player's key. Each step shows that the newer field wins over those already set.
TEST(NowPlayingSourceTest, IdentitySubtitleAndSameMoment) {
    NowPlayingSource source = track(true, 10, Date(0));
    EXPECT_EQ(source.id(), "Song");
    source.appName = "Radio";
    EXPECT_EQ(source.id(), "Radio");
    EXPECT_EQ(source.subtitle(), "Radio");
    source.artist = "Band";
    EXPECT_EQ(source.subtitle(), "Band · Radio");
    source.appID = "com.example.radio";
    EXPECT_EQ(source.id(), "com.example.radio");
    source.origin = NowPlayingSource::Origin::player("k1");
    EXPECT_EQ(source.id(), "k1");

    // A report whose position followed the clock is the same moment; a jump of 2 s is not.
    NowPlayingSource later = source;
    // At 6 the older report stands at 10 + 6 = 16 and this one at 15 + 1 = 16, so they match
    // although the app name differs. With 17 it stands at 18, two seconds off.
    later.elapsed = 15;
    later.stamp = Date(5);
    later.appName = "Other";
    EXPECT_TRUE(later.isSameMoment(source, Date(6)));
    later.elapsed = 17;
    EXPECT_FALSE(later.isSameMoment(source, Date(6)));
}

TEST(NowPlayingSourceTest, ControlsAndSymbolsFollowTheCommands) {
    struct Case {
        std::set<std::int64_t> commands;
        double skip;
        const char* backward;
        bool back, forward;
    };
    // An empty command set leaves both directions open, while {0, 1} closes both and 17 alone
    // opens forward only. The numbered symbol follows the rounded interval, so 14.6 shows 15;
    // intervals without a numbered symbol here, such as 20, 7.5 or infinity, fall back to the
    // plain one.
    const Case cases[] = {
        {{}, 15, "backward.fill", true, true},
        {{4, 5}, 15, "backward.fill", true, true},
        {{17, 18}, 15, "gobackward.15", true, true},
        {{17, 18}, 14.6, "gobackward.15", true, true},
        {{17, 18}, 20, "gobackward", true, true},
        {{17, 18}, 7.5, "gobackward", true, true},
        {{17, 18}, std::numeric_limits<double>::infinity(), "gobackward", true, true},
        {{24}, 30, "gobackward.30", true, true},
        {{17}, 15, "gobackward.15", false, true},
        {{0, 1}, 15, "backward.fill", false, false},
    };
    for (const auto& c : cases) {
        NowPlayingSource source = track(true, 10, Date(0));
        source.commands = c.commands;
        source.skipInterval = c.skip;
        EXPECT_EQ(source.backwardSymbol(), c.backward) << c.skip;
        EXPECT_EQ(source.canGoBack(), c.back) << c.commands.size();
        EXPECT_EQ(source.canGoForward(), c.forward) << c.commands.size();
    }
}

TEST(LineReaderTest, LinesCompleteAcrossReadsAndAnEndlessLineIsDropped) {
    LineReader reader(16);
    EXPECT_TRUE(reader.append("{\"a\"").empty());
    // Only the line feed ends a line: the empty line, the leading space and the carriage return
    // are all kept. A byte that is not valid UTF-8 becomes the replacement character.
    EXPECT_EQ(reader.append(":1}\n\n x\r\n\xff\n"),
              (std::vector<std::string>{"{\"a\":1}", "", " x\r", "\xef\xbf\xbd"}));
    // Past the cap the partial line goes, up to its line feed; the next line is whole.
    EXPECT_TRUE(reader.append(std::string(20, 'x')).empty());
    EXPECT_EQ(reader.pendingBytes(), 0u);
    // The reader has to remember that it is still inside the dropped line, since nothing is
    // pending to show it. The y bytes and "tail" belong to that same line and vanish with it.
    EXPECT_TRUE(reader.append(std::string(20, 'y')).empty());
    EXPECT_EQ(reader.append("tail\nnext\n"), (std::vector<std::string>{"next"}));
}

TEST(HelperLinesTest, TheLastStateLineOfABatchCountsAndArtworkLinesAreApart) {
    auto name = [](const std::string& id) -> std::optional<std::string> {
        if (id == "com.example.player") return "Player";
        return std::nullopt;
    };
    // Two state lines compete here and "two" wins because it comes later. Text that is not JSON,
    // or is JSON but not an object, is passed over without spoiling the batch.
    auto batch = HelperLines::parse({R"({"title":"one"})", R"({"artworkKey":"k","artwork":"AAAA"})", "not json", "[1]",
                                     R"({"title":"two","parent":"com.example.player","bundle":"x","stamp":1000,
                                        "commands":[0,1],"playing":true,"duration":"long"})"},
                                    name);
    ASSERT_EQ(batch.artworks.size(), 1u);
    EXPECT_EQ(batch.artworks[0].first, "k");
    ASSERT_TRUE(batch.state);
    const auto& source = std::get<NowPlayingSource>(*batch.state);
    EXPECT_EQ(source.title, "two");
    // The parent takes precedence over the bundle "x", and the app name is looked up from the ID
    // that was chosen.
    EXPECT_EQ(source.appID, "com.example.player");
    EXPECT_EQ(source.appName, "Player");
    EXPECT_EQ(source.stamp, Date::fromUnixTime(1000));
    EXPECT_EQ(source.commands, (std::set<std::int64_t>{0, 1}));
    EXPECT_TRUE(source.isPlaying);
    // A value of the wrong type costs only its own field; the rest of the line still counts. A
    // missing rate or skip interval falls back to 1 and 15.
    EXPECT_EQ(source.duration, std::nullopt);
    EXPECT_EQ(source.rate, 1.0);
    EXPECT_EQ(source.skipInterval, 15.0);

    // A batch without a state line leaves the state unset, which differs from an empty object:
    // that one states that nothing is playing.
    EXPECT_FALSE(HelperLines::parse({R"({"artworkKey":"k","artwork":"AAAA"})", "junk"}, name).state);
    EXPECT_TRUE(std::holds_alternative<HelperLines::Nothing>(*HelperLines::parse({"{}"}, name).state));
    // A key without image text is a state line.
    EXPECT_TRUE(
        std::holds_alternative<HelperLines::Nothing>(*HelperLines::parse({R"({"artworkKey":"k"})"}, name).state));
    // One entry that is not a number empties the whole command list, rather than leaving a partial
    // one.
    auto odd = HelperLines::parse({R"({"title":"t","commands":[0,"x"],"artworkKey":"a"})"}, name);
    EXPECT_TRUE(std::get<NowPlayingSource>(*odd.state).commands.empty());
    EXPECT_EQ(std::get<NowPlayingSource>(*odd.state).appID, std::nullopt);
    // Deep nesting is refused, not recursed into.
    EXPECT_FALSE(HelperLines::parse({std::string(100000, '[')}, name).state);

    // A player needs a key to be listed, so the keyless entry and the bare 7 drop out. An empty
    // title is no obstacle when the key is there.
    auto players = HelperLines::parse({R"({"players":[{"key":"a","title":"A"},{"title":"no key"},7,
                                          {"key":"b","title":""}],"current":"b"})"},
                                      name);
    const auto& list = std::get<HelperLines::Players>(*players.state);
    ASSERT_EQ(list.players.size(), 2u);
    EXPECT_EQ(list.players[0].origin, NowPlayingSource::Origin::player("a"));
    EXPECT_EQ(list.players[1].id(), "b");
    EXPECT_EQ(list.current, "b");
}

TEST(PlayerQueryTest, RepliesBecomeSourcesWithDecimalCommasAndNoOddNumbers) {
    const Date now(50);
    // A reply has five fields split at "||": title, artist, state, elapsed and duration. The
    // elapsed 231.5 lies past the duration of 215 and is still stored as reported.
    auto source = PlayerQuery::source("com.apple.Music", "Music", "Song||Band||paused||231,5||215", now);
    ASSERT_TRUE(source);
    EXPECT_EQ(source->origin, NowPlayingSource::Origin::script("com.apple.Music"));
    EXPECT_FALSE(source->isPlaying);
    EXPECT_EQ(source->elapsed, 231.5);
    EXPECT_EQ(source->duration, 215);
    EXPECT_EQ(source->stamp, now);
    EXPECT_EQ(source->commands, (std::set<std::int64_t>{2, 4, 5, 24}));
    // An empty artist or an unusable number becomes an absent value, and the source itself
    // survives.
    auto odd = PlayerQuery::source("com.apple.Music", std::nullopt, "Song||||playing||nan||0x10", now);
    ASSERT_TRUE(odd);
    EXPECT_EQ(odd->artist, std::nullopt);
    EXPECT_EQ(odd->elapsed, std::nullopt);
    EXPECT_EQ(odd->duration, std::nullopt);
    // Refused outright are an empty reply, an empty title, and replies with four or six fields
    // instead of five.
    for (const char* reply : {"", "||a||playing||1||2", "a||b||c||d", "a||b||c||d||e||f"})
        EXPECT_FALSE(PlayerQuery::source("com.apple.Music", std::nullopt, std::string(reply), now)) << reply;
    EXPECT_FALSE(PlayerQuery::source("com.apple.Music", std::nullopt, std::nullopt, now));
    // The accepted form is narrower than that of the C library's strtod, which would take
    // infinities, nan, hexadecimal, leading blanks and a plus sign.
    for (const char* text : {"inf", "-inf", "nan", "0x10", "", " 1", "+1"})
        EXPECT_EQ(PlayerQuery::number(text), std::nullopt) << text;
}

TEST(MediaCommandTextTest, LinesScriptsAndNumbers) {
    EXPECT_EQ(MediaCommandText::commandLine("p1", 4), "cmd p1 4");
    EXPECT_EQ(MediaCommandText::commandLine(std::nullopt, 2), "cmd 2");
    EXPECT_EQ(MediaCommandText::seekLine("p1", 12.5), "seek p1 12.50");
    EXPECT_EQ(MediaCommandText::seekLine(std::nullopt, 0), "seek 0.00");
    // A key that could end the line or add a field makes no line at all.
    for (const char* key : {"a b", "a\nseek b 0", "a\tb", "a\x7f", "", "a\xc2\x85", "a\xe2\x80\xa8", "a\xff"})
        EXPECT_EQ(MediaCommandText::commandLine(std::string(key), 0), std::nullopt) << key;
    EXPECT_EQ(MediaCommandText::commandLine("é-1.x", 0), "cmd é-1.x 0");
    // Whole numbers keep a ".0" and small ones stay out of exponent form; the script below embeds
    // 42 in the same way.
    EXPECT_EQ(MediaCommandText::shortestDecimal(42), "42.0");
    EXPECT_EQ(MediaCommandText::shortestDecimal(0.0001), "0.0001");
    EXPECT_EQ(MediaCommandText::shortestDecimal(12.25), "12.25");
    EXPECT_EQ(MediaCommandText::positionScript(42),
              "$.NSBundle.bundleWithPath('/System/Library/PrivateFrameworks/MediaRemote.framework/').load;\n"
              "ObjC.bindFunction('MRMediaRemoteSetElapsedTime', ['void', ['double']]);\n"
              "$.MRMediaRemoteSetElapsedTime(42.0);\n"
              "$.NSRunLoop.currentRunLoop.runUntilDate($.NSDate.dateWithTimeIntervalSinceNow(0.4));");
}

}  // namespace
}  // namespace pellucor::kit
