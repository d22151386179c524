/*
 * Checks the lyrics cache with a fetch function that takes the place of the service and picks its
 * behaviour by track title. `fetches` counts how often it ran, so a test can tell an answer from
 * the cache from a new lookup. Answers arrive through the virtual main loop, so a test has to run
 * the loop before it looks at a fetched result.
 */
#include "kit/media/lyrics/lyrics_library.h"

#include <gtest/gtest.h>

#include <atomic>

#include "platform/foundation/virtual_main_loop.h"

namespace pellucor::kit::PellucorLyrics {
namespace {

class LyricsLibraryTest : public ::testing::Test {
  protected:
    std::shared_ptr<Library> library = Library::make(Session{}, [this](const Track& track, const Session&) {
        // Counted before the throw, so failed lookups count too.
        ++fetches;
        if (track.title == "fails") throw LRCLIB::Failure(500);
        if (track.title.starts_with("long")) return Content::plain(std::string(1 << 20, 'x'));
        return track.title == "nothing" ? Content::none() : Content::plain(track.title);
    });
    Library::Answer ask(const Track& track) {
        std::optional<Library::Answer> answer;
        // The completion refers to the local `answer`, so the loop has to run until it is set.
        library->lyrics(track, [&](const Library::Answer& given) { answer = given; });
        EXPECT_TRUE(loop.runUntil([&] { return answer.has_value(); }));
        return answer.value_or(Content::none());
    }

    platform::VirtualMainLoop loop;
    // Atomic because each fetch runs on a thread of its own while the test reads the count.
    std::atomic<int> fetches{0};
};

TEST_F(LyricsLibraryTest, KeysFoldCaseRoundSecondsAndKeepBarsApart) {
    EXPECT_EQ(Library::key(Track("Song", "Band", 215.5)), "song|band|216");
    EXPECT_EQ(Library::key(Track("Song", std::nullopt, std::nullopt)), "song||");
    // 214.6 and 215.4 both round to 215.
    EXPECT_EQ(Library::key(Track("SONG", "band", 214.6)), Library::key(Track("song", "BAND", 215.4)));
    EXPECT_NE(Library::key(Track("A|B", std::nullopt, std::nullopt)), Library::key(Track("A", "B", std::nullopt)));
    EXPECT_NE(Library::key(Track("A\\", "B", std::nullopt)), Library::key(Track("A", "\\B", std::nullopt)));
}

TEST_F(LyricsLibraryTest, TwoLookupsAtOnceMakeOneFetch) {
    int answered = 0;
    // The loop does not run between the two calls, so the second one joins the lookup still under
    // way.
    for (int i = 0; i < 2; ++i)
        library->lyrics(Track("Song", "Band", 1), [&](const Library::Answer& answer) {
            EXPECT_EQ(std::get<Content>(answer), Content::plain("Song"));
            ++answered;
        });
    ASSERT_TRUE(loop.runUntil([&] { return answered == 2; }));
    EXPECT_EQ(fetches, 1);
    // Folded case and 1.2 rounded to 1 give the same key, so the cache answers.
    ask(Track("song", "band", 1.2));
    EXPECT_EQ(fetches, 1);
}

TEST_F(LyricsLibraryTest, NoneIsCachedErrorsAreNot) {
    EXPECT_EQ(std::get<Content>(ask(Track("nothing", std::nullopt, std::nullopt))), Content::none());
    ask(Track("nothing", std::nullopt, std::nullopt));
    EXPECT_EQ(fetches, 1);
    EXPECT_TRUE(std::holds_alternative<std::exception_ptr>(ask(Track("fails", std::nullopt, std::nullopt))));
    ask(Track("fails", std::nullopt, std::nullopt));
    // One fetch for the first track and one for each of the two failing lookups.
    EXPECT_EQ(fetches, 3);
    EXPECT_EQ(library->count(), 1u);
    EXPECT_EQ(library->cached(Track("never", std::nullopt, std::nullopt)), std::nullopt);
    EXPECT_EQ(fetches, 3);
}

TEST_F(LyricsLibraryTest, SixtyFiveTracksEvictTheFirstStored) {
    for (int i = 0; i < 65; ++i) {
        ask(Track("t" + std::to_string(i), std::nullopt, std::nullopt));
        // Asking for t0 again does not renew its place: eviction goes by the order of storing, so
        // it is still the first to go.
        if (i == 10) ask(Track("t0", std::nullopt, std::nullopt));
    }
    EXPECT_EQ(library->count(), 64u);
    EXPECT_EQ(library->cached(Track("t0", std::nullopt, std::nullopt)), std::nullopt);
    EXPECT_TRUE(library->cached(Track("t1", std::nullopt, std::nullopt)));
}

TEST_F(LyricsLibraryTest, LongAnswersEvictByTheirBytesToo) {
    ask(Track("short", std::nullopt, std::nullopt));
    for (int i = 0; i < 8; ++i)
        ask(Track("long" + std::to_string(i), std::nullopt, std::nullopt));
    // Eight texts of 1 MiB fill the 8 MiB exactly, which is allowed; with the five bytes of
    // "short" the total was over, so that oldest entry went.
    EXPECT_EQ(library->count(), 8u);
    EXPECT_EQ(library->cached(Track("short", std::nullopt, std::nullopt)), std::nullopt);
    EXPECT_TRUE(library->cached(Track("long0", std::nullopt, std::nullopt)));
    EXPECT_EQ(library->storedBytes(), Library::byteCapacity);
    // A hit leaves long0 the oldest, so long8 pushes it out.
    ask(Track("long0", std::nullopt, std::nullopt));
    ask(Track("long8", std::nullopt, std::nullopt));
    EXPECT_EQ(library->cached(Track("long0", std::nullopt, std::nullopt)), std::nullopt);
    library->clear();
    EXPECT_EQ(library->storedBytes(), 0u);
}

TEST_F(LyricsLibraryTest, ClearingDuringALookupLetsItStoreItsAnswer) {
    ask(Track("a", std::nullopt, std::nullopt));
    bool done = false;
    library->lyrics(Track("b", std::nullopt, std::nullopt), [&](const auto&) { done = true; });
    // Empties the cache but leaves the lookup under way, so only b is stored when it ends.
    library->clear();
    EXPECT_EQ(library->count(), 0u);
    ASSERT_TRUE(loop.runUntil([&] { return done; }));
    EXPECT_EQ(library->count(), 1u);
}

}  // namespace
}  // namespace pellucor::kit::PellucorLyrics
