/*
 * Checks how a set of notes is edited, merged, read from JSON, ordered for display and filled from
 * two kinds of older data. Most tests build a small SharedNotes in memory, run one operation
 * against a fixed clock and compare whole notes, so a wrong date or pin fails as surely as a wrong
 * text. The date rule tested first for storedWins shows again in the setText and apply cases. The
 * import tests also cover the parsers that turn raw JSON text into the lists the importers take.
 */
#include "kit/shared/shared_notes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace pellucor::kit {
namespace {

using platform::Date;
using platform::UUID;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

const UUID noteID = *UUID::fromString("AAAAAAAA-0000-4000-8000-000000000001");
const UUID otherID = *UUID::fromString("BBBBBBBB-0000-4000-8000-000000000002");
// Serves as the current time throughout, so 1000 is the last date that is not in the future.
const Date now(1000);

// Created at 100 and modified at 500 by default, so a test can tell which of the two dates an
// operation touched.
SharedNotes oneNote(Date modified = Date(500), bool pinned = false) {
    return SharedNotes({QuickNote(noteID, "stored", Date(100), modified, pinned)});
}

// Equal dates go to the incoming side (500 against 500). A stored date equal to now still wins,
// while 1001 loses although it is later than 500.
TEST(SharedNotes, StoredWinsOnlyWhenLaterAndNotInTheFuture) {
    const std::tuple<double, double, bool> table[] = {
        {600, 500, true}, {500, 500, false}, {400, 500, false}, {1000, 500, true}, {1001, 500, false}};
    for (const auto& [stored, incoming, wins] : table)
        EXPECT_EQ(SharedNotes::storedWins(Date(stored), Date(incoming), now), wins) << stored << " vs " << incoming;
}

TEST(SharedNotes, SetTextFollowsTheEditorsRules) {
    struct Case {
        const char* what;
        std::string text;
        UUID id;
        Date storedModified;
        Date editedAt;
        std::optional<std::string> expectedText;  // none: the note is gone
        Date expectedModified;
        size_t count;
    };
    // The blank row includes U+3000, an ideographic space, so trimming ASCII whitespace alone
    // would leave the note in place. Rows that edit otherID still expect noteID to be unchanged.
    const Case table[] = {
        {"changed", "new\n", noteID, Date(500), Date(700), "new\n", Date(700), 1},
        {"unchanged keeps modified", "stored", noteID, Date(500), Date(700), "stored", Date(500), 1},
        {"blank deletes", " \n\t\u3000", noteID, Date(500), Date(700), std::nullopt, Date(0), 0},
        {"stale edit ignored", "new", noteID, Date(500), Date(400), "stored", Date(500), 1},
        {"future stored date loses", "new", noteID, Date(5000), Date(400), "new", Date(400), 1},
        {"new id appends", "fresh", otherID, Date(500), Date(700), "stored", Date(500), 2},
        {"blank new id adds nothing", "  ", otherID, Date(500), Date(700), "stored", Date(500), 1},
    };
    for (const auto& c : table) {
        auto notes = oneNote(c.storedModified);
        notes.setText(c.text, c.id, c.editedAt, now);
        ASSERT_EQ(notes.notes.size(), c.count) << c.what;
        const QuickNote* note = notes.note(noteID);
        // Must stop the test on a mismatch, because the block below dereferences expectedText
        // whenever the note exists.
        ASSERT_EQ(note != nullptr, c.expectedText.has_value()) << c.what;
        if (note) {
            EXPECT_EQ(note->text, *c.expectedText) << c.what;
            EXPECT_EQ(note->modified, c.expectedModified) << c.what;
            EXPECT_EQ(note->created, Date(100)) << c.what;
        }
    }
    // An appended note takes the time of the edit, 700, as both its created and its modified date.
    auto added = oneNote();
    added.setText("fresh", otherID, Date(700), now);
    EXPECT_EQ(added.notes[1], QuickNote(otherID, "fresh", Date(700), Date(700), false));
}

TEST(SharedNotes, ApplyMergesAWholeCopy) {
    struct Case {
        const char* what;
        QuickNote incoming;
        std::optional<QuickNote> expected;
    };
    // Each incoming copy has created 1, yet the surviving note keeps 100. The pin follows the
    // incoming copy even when its text loses, as in the first row, where 400 is earlier than 500.
    const Case table[] = {
        {"older copy brings only its pin", QuickNote(noteID, "old", Date(1), Date(400), true),
         QuickNote(noteID, "stored", Date(100), Date(500), true)},
        {"same text, later date", QuickNote(noteID, "stored", Date(1), Date(600), false),
         QuickNote(noteID, "stored", Date(100), Date(600), false)},
        {"newer copy", QuickNote(noteID, "newer", Date(1), Date(600), true),
         QuickNote(noteID, "newer", Date(100), Date(600), true)},
        {"blank copy removes despite its pin", QuickNote(noteID, " ", Date(1), Date(600), true), std::nullopt},
    };
    for (const auto& c : table) {
        auto notes = oneNote();
        notes.apply(c.incoming, now);
        const QuickNote* note = notes.note(noteID);
        ASSERT_EQ(note != nullptr, c.expected.has_value()) << c.what;
        if (note) {
            EXPECT_EQ(*note, *c.expected) << c.what;
        }
    }
    // A blank copy with an unknown id adds nothing; a copy with text is appended with its own
    // dates and pin.
    auto notes = oneNote();
    notes.apply(QuickNote(otherID, "", Date(1)), now);
    EXPECT_EQ(notes.notes.size(), 1u);
    notes.apply(QuickNote(otherID, "copy", Date(1), Date(2), true), now);
    EXPECT_EQ(notes.notes.back(), QuickNote(otherID, "copy", Date(1), Date(2), true));
    // With the entry doubled there are three notes, and remove must take out both that share the
    // id.
    notes.notes.push_back(notes.notes.back());
    notes.remove(otherID);
    EXPECT_EQ(notes.notes.size(), 1u);
}

TEST(SharedNotes, ReadsLenientlyWithDatesFilled) {
    // The second id differs from the first only in letter case, so it counts as a repeat and the
    // first entry stays. Values of the wrong type fall back to defaults instead of dropping the
    // note.
    const auto json = Json::parse(R"({"version":"2","notes":[
        {"id":"AAAAAAAA-0000-4000-8000-000000000001","text":"first","created":5},
        {"id":"aaaaaaaa-0000-4000-8000-000000000001","text":"repeat"},
        {"text":"no id"}, 7,
        {"id":"BBBBBBBB-0000-4000-8000-000000000002","text":12,"pinned":"yes"}]})");
    const auto notes = *SharedNotes::fromJson(json);
    EXPECT_EQ(notes.version, 1);
    // A missing modified date is filled from created (5 here), and a missing created date becomes
    // distantPast.
    EXPECT_THAT(notes.notes, ElementsAre(QuickNote(noteID, "first", Date(5), Date(5), false),
                                         QuickNote(otherID, "", Date::distantPast(), Date::distantPast(), false)));
    EXPECT_THAT(SharedNotes::fromJson(Json::parse(R"({"notes":{}})"))->notes, IsEmpty());
    EXPECT_FALSE(SharedNotes::fromJson(Json::parse("[]")));
    EXPECT_EQ(SharedNotes::fromJson(notes.toJson()), notes);
}

TEST(SharedNotes, DisplayedOrderAndTitles) {
    const UUID a = *UUID::fromString("00000000-0000-4000-8000-00000000000A");
    const UUID b = *UUID::fromString("00000000-0000-4000-8000-00000000000B");
    // Pinned notes come first, then the latest modified; the two notes at 5 are ordered by id, a
    // before b. The blank note is left out although its date, 9, is the latest.
    SharedNotes notes({QuickNote(b, "b", Date(1), Date(5)), QuickNote(a, "a", Date(1), Date(5)),
                       QuickNote(noteID, "  \n", Date(1), Date(9)),
                       QuickNote(otherID, "pinned", Date(1), Date(1), true),
                       QuickNote(UUID::random(), "late", Date(1), Date(8))});
    std::vector<std::string> order;
    for (const auto& note : notes.displayed())
        order.push_back(note.text);
    EXPECT_THAT(order, ElementsAre("pinned", "late", "a", "b"));

    // The title is the first line with text, trimmed. The body loses blank lines at both ends and
    // its trailing space, but keeps the leading space of " two"; CRLF becomes a plain newline and
    // U+2028 also splits lines.
    const std::tuple<const char*, const char*, const char*> titles[] = {
        {"\n \t\n  Title  \n\n \n body one\r\n two \n\n", "Title", "body one\n two"},
        {"only", "only", ""},
        {" \n\t", "", ""},
        {"T\u2028B", "T", "B"},
    };
    for (const auto& [text, title, body] : titles)
        EXPECT_EQ(QuickNote(noteID, text, Date(0)).titleAndBody(), (QuickNote::TitleAndBody{title, body})) << text;
}

TEST(SharedNotesImport, VeskWidgetsLinkToOneNoteEach) {
    const UUID w1 = UUID::random(), w2 = UUID::random(), w3 = UUID::random();
    // The blank widget yields no note but still uses up a place, so the third widget is dated now
    // - 2, not now - 1.
    const auto notes = SharedNotes::importLegacy({{w1, {}, "word"}, {w2, {}, "  "}, {w3, {}, "other"}}, {}, now);
    EXPECT_THAT(notes.notes, ElementsAre(QuickNote(w1, "word", now), QuickNote(w3, "other", now - 2)));

    const auto twins = SharedNotes::importLegacy({{w1, {}, "same"}, {w2, {}, " same "}}, {}, now);
    EXPECT_EQ(twins.notes.size(), 2u);  // the second cannot take the claimed note

    // A widget already linked to an existing note keeps that link, and its own text does not
    // replace the note's.
    SharedNotes stored(
        {QuickNote(noteID, "kept text", Date(1), Date(1)), QuickNote(otherID, "edited", Date(1), Date(2))});
    auto links = stored.importVesk({{w1, noteID, "widget text"}}, {}, now);
    EXPECT_EQ(links.at(w1), noteID);
    EXPECT_EQ(stored.note(noteID)->text, "kept text");

    // Equal created and modified dates mark a note as unedited, so the widget with the same id may
    // replace its text.
    SharedNotes untouched({QuickNote(w1, "old", Date(1), Date(1))});
    untouched.importVesk({{w1, {}, "taken over"}}, {}, now);
    EXPECT_EQ(untouched.notes[0].text, "taken over");
    EXPECT_EQ(untouched.notes[0].modified, now);

    // Here modified is later than created, so the edited text stays and the widget's text goes
    // into a new note with a fresh id.
    SharedNotes touched({QuickNote(w1, "old", Date(1), Date(2))});
    touched.importVesk({{w1, {}, "new text"}}, {}, now);
    ASSERT_EQ(touched.notes.size(), 2u);
    EXPECT_NE(touched.notes[1].id, w1);
    EXPECT_EQ(touched.notes[0].text, "old");
}

TEST(SharedNotesImport, TalmirNotesAddOnlyWhatIsNew) {
    const auto data = R"({"notes":[
        {"id":"CCCCCCCC-0000-4000-8000-000000000003","text":" word ","pinned":true,"created":"2001-01-01T00:00:10Z"},
        {"id":"AAAAAAAA-0000-4000-8000-000000000001","text":"different"},
        {"id":"DDDDDDDD-0000-4000-8000-000000000004","text":"fresh","created":"2001-01-01T00:00:10.5Z"}]})";
    auto talmir = SharedNotes::talmirNotes(data);
    ASSERT_TRUE(talmir);
    EXPECT_EQ((*talmir)[0].created, Date(10));
    // A date with fractional seconds is not read, so the entry falls back to distantPast but is
    // kept.
    EXPECT_EQ((*talmir)[2].created, Date::distantPast());
    // The first entry matches "word" once trimmed and only passes on its pin. The second is
    // skipped because its id is taken, which leaves "fresh" as the one addition.
    const auto notes = SharedNotes::importLegacy({{noteID, {}, "word"}}, *talmir, now);
    ASSERT_EQ(notes.notes.size(), 2u);
    EXPECT_TRUE(notes.notes[0].pinned);
    EXPECT_EQ(notes.notes[1].text, "fresh");
    EXPECT_FALSE(SharedNotes::talmirNotes("[]"));
    EXPECT_THAT(SharedNotes::veskWidgets(R"({"id":1})"), IsEmpty());
    // The unreadable note link becomes none without losing the widget, while the entry of another
    // kind is dropped.
    const auto widgets = SharedNotes::veskWidgets(
        R"([{"id":"AAAAAAAA-0000-4000-8000-000000000001","kind":"note","options":{"note":"nope","text":"t"}},
            {"id":"AAAAAAAA-0000-4000-8000-000000000001","kind":"timer"}])");
    EXPECT_THAT(widgets, ElementsAre(SharedNotes::VeskWidget{noteID, std::nullopt, "t"}));
}

}  // namespace
}  // namespace pellucor::kit
