/*
 * Checks how widget records are read, first from raw JSON and then through a preferences store,
 * and how pasteboard types are matched against the privacy markers. The record tests build their
 * JSON by joining strings, so that an id, a kind or the options can have the wrong JSON type. The
 * preference test passes in its own store, kept in a temporary folder, and goes from nothing
 * stored to text and then to bytes under the same key.
 */
#include "kit/shared/vesk_widget_record.h"

#include "kit/shared/pasteboard_privacy.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/foundation/tests/temporary_folder.h"

namespace pellucor::kit {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr const char* first = "11111111-1111-4111-8111-111111111111";
constexpr const char* third = "33333333-3333-4333-8333-333333333333";

// Arguments go in as raw JSON, so a text must bring its own quotes: kind "7" makes a number,
// "\"note\"" a text. Null options leave the member out altogether.
std::string widget(const char* id, const char* kind, const char* options) {
    return std::string(R"({"id":)") + id + R"(,"kind":)" + kind +
           (options ? std::string(R"(,"options":)") + options : "") + "}";
}

TEST(VeskWidgetRecord, KeepsEveryElementThatIsARecord) {
    const std::string q1 = std::string("\"") + first + "\"", q3 = std::string("\"") + third + "\"";
    // Seven elements go in and the first, third and fourth come out. The second has a number as
    // id, the fifth a number as kind, the sixth no kind, and the last is a bare text. Two of the
    // three kept share an id, so repeats must survive.
    const std::string data = "[" + widget(q1.c_str(), "\"note\"", R"({"text":"hi","note":"x"})") + "," +
                             widget("42", "\"note\"", nullptr) + "," + widget(q3.c_str(), "\"clipboard\"", "[1]") +
                             "," + widget(q1.c_str(), "\"timer\"", R"({"a":"b","n":1})") + "," +
                             widget(q3.c_str(), "7", nullptr) + "," + R"({"id":")" + first + R"("})" + ",\"text\"]";
    auto records = VeskWidgetRecord::records(data);
    // An assertion rather than an expectation, since the indexing below would run past the end of
    // a shorter list.
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].id.uuidString(), first);
    EXPECT_EQ(records[0].options, (std::map<std::string, std::string>{{"note", "x"}, {"text", "hi"}}));
    EXPECT_EQ(records[1].kind, "clipboard");
    EXPECT_THAT(records[1].options, IsEmpty());  // a list of options
    EXPECT_THAT(records[2].options, IsEmpty());  // a number among the options
    EXPECT_THAT(VeskWidgetRecord::records(R"({"id":"x"})"), IsEmpty());
    EXPECT_THAT(VeskWidgetRecord::records("not json"), IsEmpty());
}

TEST(VeskWidgetRecord, ReadsOnlyDataFromTheSiblingsDomain) {
    platform::testing::TemporaryFolder folder;
    auto storage = std::make_shared<platform::PreferencesStorage>(folder.path());
    // A domain with nothing stored reads as an empty list, not as a failure.
    EXPECT_THAT(VeskWidgetRecord::read("app.ostermere.vesk", storage), IsEmpty());
    storage->setAppValue("widgets", platform::PropertyValue("[]"), "app.ostermere.vesk");  // text, not data
    EXPECT_THAT(VeskWidgetRecord::read("app.ostermere.vesk", storage), IsEmpty());
    const std::string bytes = std::string(R"([{"id":")") + first + R"(","kind":"note"}])";
    storage->setAppValue("widgets", platform::PropertyValue(platform::Data(bytes.begin(), bytes.end())),
                         "app.ostermere.vesk");
    auto records = VeskWidgetRecord::read("app.ostermere.vesk", storage);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].kind, "note");
}

TEST(PasteboardPrivacy, MatchesMarkerTypesExactly) {
    EXPECT_EQ(PasteboardPrivacy::types().size(), 8u);
    // The first row shows that one marker among other types is enough; the later ones show that
    // case and spaces count.
    const std::pair<std::vector<std::string>, bool> table[] = {
        {{"public.utf8-plain-text", "org.nspasteboard.ConcealedType"}, true},
        {{"org.nspasteboard.concealedtype"}, false},
        {{"org.nspasteboard.source"}, false},
        {{"Pasteboard generator type"}, true},
        {{"pasteboard generator type"}, false},
        {{"Pasteboardgeneratortype"}, false},
        {{}, false},
    };
    for (const auto& [types, isPrivate] : table)
        EXPECT_EQ(PasteboardPrivacy::isPrivate(types), isPrivate) << (types.empty() ? "" : types.back());
}

}  // namespace
}  // namespace pellucor::kit
