/*
 * Tests readXmlPropertyList through its result: a good list must give exactly the expected value,
 * a bad one an error and no partial value. Most inputs are a body wrapped by document(), so each
 * case shows only what matters to it. Error messages are compared too, which shows that an input
 * failed for the intended reason.
 */
#include "platform/foundation/xml_property_list_reader.h"

#include <gtest/gtest.h>

#include "platform/foundation/property_list_limits.h"

using namespace pellucor::platform;

namespace {

std::string document(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">" +
           body + "</plist>\n";
}

TEST(XmlPropertyListReaderTest, ReadsDictionariesWithCommentsAndEntities) {
    auto read = readXmlPropertyList(document(
        "<!-- a <key> in a comment is not a key --><dict><key>a</key><integer>-3</integer>"
        "<key>b &amp; c</key><string>&lt;\xC3\xA9&gt;</string><key>list</key><array><true/><real>0.5</real></array>"
        "<key>archived</key><dict><key>CF$UID</key><integer>4</integer></dict></dict>"));
    ASSERT_TRUE(read) << read.error().message;
    PropertyDictionary expected;
    expected["a"] = -3;
    expected["b & c"] = "<\xC3\xA9>";
    expected["list"] = PropertyArray{true, 0.5};
    // The CF$UID entry is expected as an ordinary dictionary holding the integer 4.
    expected["archived"] = PropertyDictionary{{"CF$UID", 4}};
    // The whole value is compared, so a key taken from the comment would fail as an extra entry.
    EXPECT_EQ(*read, PropertyValue(expected));
}

struct MalformedCase {
    const char* name;
    const char* reason;
    std::string xml;
};

TEST(XmlPropertyListReaderTest, MalformedListsAreUnreadableNotSmaller) {
    std::string deep;
    // One level past the limit even without the dictionary around it, and closed in full below, so
    // depth is the only fault.
    for (int i = 0; i < PropertyListLimits::maximumNesting + 1; ++i)
        deep += "<array>";
    for (int i = 0; i < PropertyListLimits::maximumNesting + 1; ++i)
        deep += "</array>";
    // The \xFF literal is split before "cd" because a hex escape takes in every hex digit that
    // follows it.
    const MalformedCase cases[] = {
        {"a key without a value", "without a value",
         document("<dict><key>a</key><integer>1</integer><key>b</key></dict>")},
        {"a key given twice", "given twice",
         document("<dict><key>a</key><integer>1</integer><key>a</key><integer>2</integer></dict>")},
        {"text that is not UTF-8", "not UTF-8",
         document("<dict><key>a</key><string>ab\xFF"
                  "cd</string></dict>")},
        {"a key that is not UTF-8", "not UTF-8", document("<dict><key>\xC0\xC0</key><string>x</string></dict>")},
        {"an escaped surrogate", "not UTF-8", document("<dict><key>a</key><string>&#xD800;</string></dict>")},
        {"an escaped NUL", "not a property list", document("<dict><key>a</key><string>a&#0;b</string></dict>")},
        {"an unknown element", "not a property list", document("<dict><key>a</key><thing>1</thing></dict>")},
        {"an unclosed dictionary", "not closed", document("<dict><key>a</key><integer>1</integer>")},
        {"an element after the root", "after the root",
         document("<dict/>") + "<dict><key>a</key><integer>1</integer></dict>"},
        {"text after the root", "after the root", document("<dict/>") + "trailing"},
        {"an unclosed comment", "unclosed comment", document("<dict/><!--")},
        {"nesting past the limit", "nested too deeply", document("<dict><key>a</key>" + deep + "</dict>")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto read = readXmlPropertyList(c.xml);
        ASSERT_FALSE(read);
        // Only part of the message has to match, so its other words may change.
        EXPECT_NE(read.error().message.find(c.reason), std::string::npos) << read.error().message;
    }
}

// libplist frees its tree recursively: nesting is refused before it parses.
TEST(XmlPropertyListReaderTest, HugeOrDeepInputIsRefusedBeforeParsing) {
    // The arrays are left unclosed, yet the error expected is the nesting one.
    std::string deep;
    for (int i = 0; i < 600000; ++i)
        deep += "<array>";
    auto read = readXmlPropertyList(document(deep));
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().message, "nested too deeply");

    // The string alone is maximumXmlBytes long, so the markup around it takes the document over
    // that size.
    std::string large = document("<dict><key>a</key><string>" + std::string(PropertyListLimits::maximumXmlBytes, 'x') +
                                 "</string></dict>");
    EXPECT_FALSE(readXmlPropertyList(large));
}

}  // namespace
