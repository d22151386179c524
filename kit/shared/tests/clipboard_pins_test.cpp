/*
 * Checks `ClipboardPins` as plain values, without opening a document: how JSON is read and
 * written, how kind, id and date are derived, and how pins are added, matched and evicted. Most
 * reading tests pass short JSON through `decode` or `decodePin` and look at the result or at its
 * encoding. Pins built by `textPin` get random ids, so a match between two of them can come only
 * from their content.
 */
#include "kit/shared/clipboard_pins.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace pellucor::kit {
namespace {

using PinRecord = ClipboardPins::PinRecord;
using platform::Date;
using platform::UUID;
using ::testing::ElementsAre;

// Dereferences the result unchecked, so it is only for JSON that must be accepted; the rejected
// array below calls `fromJson` directly.
ClipboardPins decode(const char* json) { return *ClipboardPins::fromJson(Json::parse(json)); }
PinRecord decodePin(const std::string& json) { return *PinRecord::fromJson(Json::parse(json)); }
std::string encode(const ClipboardPins& pins) { return *encodeSharedJson(pins.toJson()); }

PinRecord textPin(const std::string& text, int n = 0) {
    return PinRecord::textPin(text, {UUID::random(), {}, {}, Date(n)});
}

// A version below 1, of another type or absent reads as 1, while a higher one such as 5 is kept.
TEST(ClipboardPins, VersionAndPinsReadLeniently) {
    const std::pair<const char*, std::int64_t> versions[] = {{R"({"version":0})", 1},
                                                             {R"({"version":-3})", 1},
                                                             {R"({"version":"2"})", 1},
                                                             {R"({})", 1},
                                                             {R"({"version":5})", 5}};
    for (const auto& [json, version] : versions)
        EXPECT_EQ(decode(json).version, version) << json;
    EXPECT_FALSE(ClipboardPins::fromJson(Json::parse("[]")));

    // The number 3 is no pin and is dropped alone. The bad width costs the third element only that
    // member, not the whole pin.
    auto pins = decode(R"({"pins":[{"kind":"text","text":"a"},3,{"kind":"text","text":"b","width":"wide"}]})");
    ASSERT_EQ(pins.pins.size(), 2u);
    EXPECT_EQ(pins.pins[1].text, "b");
    EXPECT_EQ(pins.pins[1].width, std::nullopt);
    EXPECT_EQ(encode(pins).find("wide"), std::string::npos);  // a bad known member is not carried
    EXPECT_EQ(encode(decode(R"({"pins":{}})")), R"({"pins":[],"version":1})");
}

TEST(ClipboardPins, UnknownMembersRoundTripAtBothLevels) {
    // The members are already in the sorted order the encoder writes, so the texts can be compared
    // directly.
    const char* json =
        R"({"extra":{"deep":[1,null,"x",{"y":false}]},"pins":[{"date":2.5,"future":null,"id":"BA7816BF-8F01-5FEA-8141-40DE5DAE2223","kind":"sticker","list":[[]],"text":"a\/b"}],"version":1})";
    const auto pins = decode(json);
    EXPECT_EQ(pins.pins[0].kind, "sticker");
    EXPECT_EQ(pins.pins[0].pinKind(), std::nullopt);
    // The one difference allowed: a whole number inside an unknown member comes back with a
    // fraction, while the known version stays "1". Nulls, empty lists and the escaped slash
    // survive.
    EXPECT_EQ(encode(pins), std::string(json).replace(std::string(json).find("[1,"), 3, "[1.0,"));
    EXPECT_EQ(decode(encode(pins).c_str()), pins);
}

TEST(ClipboardPins, KindAndIdentifierAreInferredTheSameWayEverywhere) {
    // The order of the rules shows here: an image type or paths win over text, text is a link only
    // if all of it is one, and a pin with none of them has an empty kind.
    const std::pair<std::string, const char*> kinds[] = {
        {R"({"imageType":"public.png","text":"x"})", "image"},
        {R"({"paths":["/a"],"text":"x"})", "files"},
        {R"({"text":"  https://example.com/a  "})", "link"},
        {R"({"text":"two words"})", "text"},
        {R"({"appID":"x"})", ""},
    };
    for (const auto& [json, kind] : kinds) {
        const auto pin = decodePin(json);
        EXPECT_EQ(pin.kind, kind) << json;
        // Decoding twice must give the same id, so a missing id has to be derived from the content
        // and not drawn at random.
        EXPECT_EQ(decodePin(json).id, pin.id) << json;
    }
    // Recognizing a link ignores the outer spaces but leaves them in the stored text.
    EXPECT_EQ(decodePin(R"({"text":"  https://example.com/a  "})").text, "  https://example.com/a  ");
    EXPECT_EQ(PinRecord::stableID("abc").uuidString(), "BA7816BF-8F01-5FEA-8141-40DE5DAE2223");
    // kind, text, paths, image type and date text joined by NUL
    const std::string content = std::string("text\0hello\0\0\0", 13) + "1.5";
    // "nope" is not a valid id, so one is derived. Paths and image type are empty, which leaves
    // three NULs in a row after "hello": 4 + 1 + 5 + 3 = 13 characters before the date.
    EXPECT_EQ(decodePin(R"({"text":"hello","date":1.5,"id":"nope"})").id, PinRecord::stableID(content));

    // The text feeds the derived id, so its form must not vary: no exponent, even for 1e-7, and at
    // least one decimal, as in "2.0".
    const std::pair<double, const char*> dates[] = {{1.5, "1.5"},
                                                    {2, "2.0"},
                                                    {-0.25, "-0.25"},
                                                    {1e-7, "0.0000001"},
                                                    {123456789.125, "123456789.125"},
                                                    {-63114076800, "-63114076800.0"}};
    for (const auto& [seconds, text] : dates)
        EXPECT_EQ(PinRecord::derivedDateText(Date(seconds)), text);
}

TEST(ClipboardPins, DatesReadAsNumbersOrInternetTime) {
    auto pin = decodePin(R"({"text":"a","date":"2001-01-01T00:01:00Z"})");
    // Dates count seconds from the start of 2001, so one minute past it is 60; it is written back
    // as a number. A boolean or a time with fractional seconds reads as the distant past.
    EXPECT_EQ(pin.date, Date(60));
    EXPECT_EQ(pin.toJson()["date"], 60.0);
    EXPECT_EQ(decodePin(R"({"text":"a","date":true})").date, Date::distantPast());
    EXPECT_EQ(decodePin(R"({"text":"a","date":"2001-01-01T00:01:00.5Z"})").date, Date::distantPast());
}

TEST(ClipboardPins, WebLinksNeedAnHttpSchemeAndAHost) {
    // The last two rows test the length limit: the prefix has 14 characters, so the totals are
    // 2047, accepted, and 2048, refused. White space is trimmed at the ends but refused inside.
    const std::pair<std::string, bool> table[] = {
        {"HTTPS://Example.com", true},
        {" http://example.com/a?b#c\n", true},
        {"http://user@host:80", true},
        {"http://exa mple.com", false},
        {"mailto:someone@example.com", false},
        {"file:///tmp/a", false},
        {"http:/path", false},
        {"https://", false},
        {"example.com", false},
        {"https://example.com/\u3000", true},  // trailing ideographic space is trimmed
        {"https://example.com/\u00a0x", false},
        {"https://e.com/" + std::string(2047 - 14, 'a'), true},
        {"https://e.com/" + std::string(2048 - 14, 'a'), false},
    };
    for (const auto& [text, isLink] : table)
        EXPECT_EQ(PinRecord::webLink(text).has_value(), isLink) << text;
    EXPECT_EQ(PinRecord::webLink(" http://example.com "), "http://example.com");
}

TEST(ClipboardPins, PinningRefreshesMatchesAndEvictsBeyondThirty) {
    ClipboardPins pins;
    // New pins go to the front, so after 29 of them "t0" is last. "t29" fills the thirtieth place,
    // "t5" replaces its older self without growing the list, and "new" pushes out "t0", which
    // `pin` returns.
    for (int i = 0; i < 29; ++i)
        EXPECT_TRUE(pins.pin(textPin("t" + std::to_string(i), i)).empty());
    const auto oldest = pins.pins.back();
    EXPECT_TRUE(pins.pin(textPin("t29")).empty());
    EXPECT_TRUE(pins.pin(textPin("t5")).empty());  // same text: replaced and moved up
    EXPECT_EQ(pins.pins.size(), 30u);
    EXPECT_EQ(pins.pins[0].text, "t5");
    EXPECT_THAT(pins.pin(textPin("new")), ElementsAre(oldest));

    // A matching id is enough to replace a pin even when the text differs, so the count stays at
    // thirty.
    auto sameID = textPin("other text");
    sameID.id = pins.pins[10].id;
    pins.pin(sameID);
    EXPECT_EQ(pins.pins[0], sameID);
    EXPECT_EQ(pins.pins.size(), 30u);

    // Images match by id alone; a text pin without text matches nothing.
    ClipboardPins images;
    images.pin(PinRecord::imagePin("public.png", 1, 1, {UUID::random(), {}, {}, Date(0)}));
    images.pin(PinRecord::imagePin("public.png", 1, 1, {UUID::random(), {}, {}, Date(0)}));
    auto empty = textPin("");
    // The text is removed, not just empty, so this pin has no content to match by.
    empty.text.reset();
    images.pin(empty);
    images.pin(textPin("x"));
    EXPECT_EQ(images.pins.size(), 4u);
    EXPECT_EQ(images.remove(UUID::random()), std::nullopt);
    // `remove` hands back the pin it took out, which leaves three for `removeAll` to return.
    EXPECT_EQ(images.remove(empty.id), empty);
    EXPECT_EQ(images.removeAll().size(), 3u);
    EXPECT_TRUE(images.pins.empty());
}

TEST(ClipboardPins, CanonicallyEqualTextsAreTheSameContent) {
    // One text has a single accented letter, the other a plain "e" and a combining accent; they
    // differ in bytes but count as equal.
    EXPECT_TRUE(textPin("caf\u00e9").hasSameContent(textPin("cafe\u0301")));
    auto files = [](std::vector<std::string> paths) {
        return PinRecord::filesPin(paths, {UUID::random(), {}, {}, Date(0)});
    };
    EXPECT_TRUE(files({"/a", "/b"}).hasSameContent(files({"/a", "/b"})));
    // The order of the paths is part of the content, and so is the kind: the same "a" as text and
    // as a link does not match.
    EXPECT_FALSE(files({"/a", "/b"}).hasSameContent(files({"/b", "/a"})));
    EXPECT_FALSE(textPin("a").hasSameContent(PinRecord::linkPin("a", {UUID::random(), {}, {}, Date(0)})));
}

}  // namespace
}  // namespace pellucor::kit
