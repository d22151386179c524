/*
 * Checks URL parsing and path encoding: accepted URLs have their parts compared, and malformed
 * texts must yield no URL.
 */
#include "platform/calendar/url.h"

#include <gtest/gtest.h>

namespace pellucor::platform {
namespace {

TEST(Url, ReadsSchemeHostDecodedPathAndQueryItems) {
    auto url = Url::parse("https://user@Example.com:8443/a%20b/c?x=1&y=%2Fz&flag#top");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->scheme(), "https");
    EXPECT_EQ(url->host(), "Example.com");
    EXPECT_EQ(url->path(), "/a b/c");
    auto items = url->queryItems();
    ASSERT_TRUE(items);
    ASSERT_EQ(items->size(), 3u);
    EXPECT_EQ((*items)[1].name, "y");
    EXPECT_EQ((*items)[1].value, "/z");
    // "flag" has no "=", so its value is absent, which differs from the empty value that "flag="
    // would give.
    EXPECT_FALSE((*items)[2].value);
}

TEST(Url, OpaqueAndQuerylessURLs) {
    auto mail = Url::parse("mailto:someone@example.com");
    ASSERT_TRUE(mail);
    EXPECT_FALSE(mail->host());
    EXPECT_FALSE(mail->queryItems());
    EXPECT_EQ(Url::parse("zoommtg://anything/at/all")->host(), "anything");
}

TEST(Url, RefusesWhatIsNotAURL) {
    // The last three texts cover an escape cut short, a port with a letter in it and a trailing
    // line feed.
    for (const char* text : {"", "no scheme", "://host", "1http://x", "https://exa mple.com", "https://x/%zz",
                             "https://x/%4", "https://x:80a/", "https://x/\n"})
        EXPECT_FALSE(Url::parse(text)) << text;
}

TEST(Url, PercentEncodingForThePathKeepsSlashes) {
    // The "é" is two UTF-8 bytes, so it becomes two escapes.
    EXPECT_EQ(percentEncodedForPath("A/B C?#%é"), "A/B%20C%3F%23%25%C3%A9");
}

}  // namespace
}  // namespace pellucor::platform
