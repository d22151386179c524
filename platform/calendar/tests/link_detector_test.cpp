/*
 * Checks which parts of free text are taken as links and where each link ends. Most tests go
 * through a helper that reduces matches to their URLs in text order; the range test reads the
 * matches directly, because it needs their offsets.
 */
#include "platform/calendar/link_detector.h"

#include <gtest/gtest.h>

namespace pellucor::platform {
namespace {

std::vector<std::string> links(std::string_view text) {
    std::vector<std::string> out;
    // A match without a URL still adds an entry, so it fails a comparison instead of vanishing.
    for (const auto& match : LinkDetector().matches(text))
        out.push_back(match.url ? match.url->absoluteString() : "<none>");
    return out;
}

TEST(LinkDetector, FindsLinksInOrderWithoutTheirSentencePunctuation) {
    // The bracket closing the aside is dropped while the link's own pair stays, and a bare www
    // host gains http.
    EXPECT_EQ(links("Join at https://example.com/j/1. Or (see https://example.org/a_(b)) or www.example.net, "
                    "mail me: mailto:a@example.com!"),
              (std::vector<std::string>{"https://example.com/j/1", "https://example.org/a_(b)",
                                        "http://www.example.net", "mailto:a@example.com"}));
}

TEST(LinkDetector, TrailingBracketsAreKeptOnlyWhenTheLinkOpenedThem) {
    // A closing bracket at the end stays only if an opening one of its kind in the link is
    // unmatched: x_(y)) loses one, x_((y)) none.
    const std::pair<std::string, std::string> cases[] = {
        {"(https://a.example/x)", "https://a.example/x"},
        {"https://a.example/x_(y)", "https://a.example/x_(y)"},
        {"https://a.example/x_(y))", "https://a.example/x_(y)"},
        {"https://a.example/x_(y)).", "https://a.example/x_(y)"},
        {"https://a.example/x_((y))", "https://a.example/x_((y))"},
        {"https://a.example/x)]).", "https://a.example/x"},
        {"[https://a.example/[x]].", "https://a.example/[x]"},
        {"https://a.example/[x)]", "https://a.example/[x)]"},
        {"https://a.example/(x]),;", "https://a.example/(x])"},
        {"https://zoom.us/j/1" + std::string(100000, ')'), "https://zoom.us/j/1"},
        {"https://zoom.us/j/1(" + std::string(100000, ')'), "https://zoom.us/j/1()"},
    };
    for (const auto& [text, link] : cases)
        EXPECT_EQ(links(text), std::vector<std::string>{link}) << text.substr(0, 40);
}

TEST(LinkDetector, RangesAreBytesOfTheText) {
    // The accented letter takes two bytes in UTF-8, so the link begins at byte 4, not 3.
    const std::string text = "é <zoommtg://x.example/join?c=1>";
    auto matches = LinkDetector().matches(text);
    ASSERT_EQ(matches.size(), 1u);
    EXPECT_EQ(text.substr(matches[0].begin, matches[0].length), "zoommtg://x.example/join?c=1");
}

TEST(LinkDetector, WordsAndTimesAreNotLinks) {
    // Neither a colon after a word nor a scheme with nothing behind it makes a link.
    EXPECT_TRUE(links("Room 4: at 10:30, note: bring https:// nothing").empty());
}

}  // namespace
}  // namespace pellucor::platform
