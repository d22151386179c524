/*
 * Pins how an edit is located between two texts and how a selection is carried across it. Ranges
 * are a location and a length in UTF-16 units, so an emoji made of a surrogate pair counts two.
 * The first table fixes the changed ranges, the second what such changes do to a selection.
 */
#include "kit/shared/note_editing.h"

#include <gtest/gtest.h>

namespace pellucor::kit {
namespace {

TEST(NoteEditing, ChangedRangesCoverWholeCharacters) {
    struct Case {
        const char* oldText;
        const char* newText;
        TextRange oldRange, newRange;
    };
    // The common start is matched before the common end, so "aaa" to "aa" reports the last letter,
    // {2, 1}. Identical texts give empty ranges at the end, not at 0.
    const Case table[] = {
        {"abc", "abXc", {2, 0}, {2, 1}},
        {"abc", "ac", {1, 1}, {1, 0}},
        {"aaa", "aa", {2, 1}, {2, 0}},
        {"abc", "abc", {3, 0}, {3, 0}},
        {"xe\u0301y", "xe\u0300y", {1, 2}, {1, 2}},                // combining mark changed: the whole letter
        {"a\U0001F600b", "a\U0001F601b", {1, 2}, {1, 2}},          // low surrogates differ: the whole pair
        {"e\u0301", "e\u0301\u0301", {0, 2}, {0, 3}},              // a mark added to the last character
        {"\U0001F44D\U0001F3FB!", "\U0001F44D!", {0, 4}, {0, 2}},  // a skin tone removed
    };
    for (const auto& c : table) {
        const auto [oldRange, newRange] = NoteEditing::changedRange(c.oldText, c.newText);
        EXPECT_EQ(oldRange, c.oldRange) << c.oldText << " → " << c.newText;
        EXPECT_EQ(newRange, c.newRange) << c.oldText << " → " << c.newText;
    }
}

TEST(NoteEditing, SelectionsFollowTheChange) {
    struct Case {
        const char* oldText;
        const char* newText;
        TextRange selection, expected;
    };
    // "brave " adds 6 units at 6: a selection starting there keeps its start while its end moves
    // from 11 to 17, hence {6, 11}. One reaching past the text is cut: {1, 5} in "abc" becomes {1,
    // 2}.
    const Case table[] = {
        {"abc", "abXc", {3, 0}, {4, 0}},
        {"abc", "abXc", {2, 0}, {2, 0}},
        {"abc", "ac", {0, 3}, {0, 2}},
        {"hello world", "hello brave world", {6, 5}, {6, 11}},
        {"abcdef", "aXXXXXXbcdef", {3, 2}, {9, 2}},
        {"abcdef", "abc", {4, 2}, {3, 0}},
        {"abcdef", "abXdef", {3, 0}, {3, 0}},
        {"abc", "abc", {1, 5}, {1, 2}},
    };
    for (const auto& c : table)
        EXPECT_EQ(NoteEditing::mappedSelection(c.selection, c.oldText, c.newText), c.expected)
            << c.oldText << " → " << c.newText << " @" << c.selection.location;
}

}  // namespace
}  // namespace pellucor::kit
