// `pellucor documents`, run as the user would run it.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "kit/tool/tests/pellucor_run.h"
#include "kit/tool/tool_command.h"
#include "platform/foundation/files.h"
#include "platform/foundation/tests/temporary_folder.h"

namespace pellucor::kit {
namespace {

using ::testing::HasSubstr;

// Gives each test a temporary home of its own. The data folder inside it is not made until the
// first write, so a test can tell whether the command made it.
class DocumentsToolTest : public ::testing::Test {
  protected:
    std::string data() const { return temporary / "data"; }
    std::string shared() const { return data() + "/Pellucor/Shared"; }
    // Puts a file straight into the store's folder without going through the store, so a test can
    // write what the store itself would not. The ASSERT ends this function only; the test that
    // called it goes on.
    void write(const std::string& name, const std::string& text) const {
        std::filesystem::create_directories(shared());
        ASSERT_TRUE(platform::writeFileAtomically(shared() + "/" + name, text, 0600));
    }
    // The environment names just these two variables, both inside the temporary folder, so
    // documents of the person running the tests are out of reach.
    DevToolRun run(std::vector<std::string> arguments) const {
        arguments.insert(arguments.begin(), "documents");
        return runPellucor(arguments, {{"XDG_DATA_HOME", data()}, {"HOME", temporary.path()}}, 20);
    }

    platform::testing::TemporaryFolder temporary;
};

TEST_F(DocumentsToolTest, LookingMakesNoFolder) {
    struct Run {
        std::vector<std::string> arguments;
        int code;
        std::string printed;
    };
    // An empty store is a success that says so, a document that is not there gives 1, and an
    // unknown verb gives 2. The last two print nothing on standard output.
    const Run runs[] = {{{"list"}, 0, "no documents\n"},
                        {{"--namespace", "W", "list"}, 0, "no documents\n"},
                        {{"show", "counts"}, 1, ""},
                        {{"frobnicate"}, 2, ""}};
    for (const auto& [arguments, code, printed] : runs) {
        const auto output = run(arguments);
        EXPECT_EQ(output.status, code) << arguments[0];
        EXPECT_EQ(output.output, printed) << arguments[0];
    }
    // Checked after all four runs, so neither listing nor showing nor a wrong verb may create the
    // folder.
    EXPECT_FALSE(std::filesystem::exists(data()));
}

TEST_F(DocumentsToolTest, DocumentsThatDoNotReadAreListedWithTheirReason) {
    write("counts.json", R"({"revision":2,"value":{"a":1}})");
    // The brackets balance, so this is well-formed JSON, only nested 50000 deep. A parser that
    // calls itself for each level could run out of stack on it.
    write("deep.json", R"({"revision":1,"value":)" + std::string(50000, '[') + std::string(50000, ']') + "}");
    // The target is a good document, yet the link is refused for being a link, whatever it leads
    // to.
    std::filesystem::create_symlink("counts.json", shared() + "/linked.json");
    // Reading this one through would never end, so the kind of file has to be found out before its
    // content is read.
    std::filesystem::create_symlink("/dev/zero", shared() + "/zero.json");
    // Opening a pipe for reading normally waits until someone writes. Nobody does here, so a plain
    // open would hang the listing.
    ASSERT_EQ(::mkfifo((shared() + "/piped.json").c_str(), 0600), 0);
    std::filesystem::create_directory(shared() + "/folder.json");
    // In order of name, as the listing prints them, because the expected text is built by walking
    // this table. The good document, counts, comes before them.
    const std::pair<const char*, const char*> unreadable[] = {
        {"deep", "its file is not a document the store reads"},
        {"folder", "its file is not a regular file"},
        {"linked", "its file is a symbolic link"},
        {"piped", "its file is not a regular file"},
        {"zero", "its file is a symbolic link"},
    };
    std::string listed = "counts\t2\n";
    for (const auto& [name, why] : unreadable)
        listed += std::string(name) + "\tunreadable: " + why + "\n";
    EXPECT_EQ(run({"list"}).output, listed);
    const auto json = nlohmann::json::parse(run({"--json", "list"}).output)["documents"];
    ASSERT_EQ(json.size(), 6u);
    // Index 3 in the JSON is index 2 in the table, since counts takes the first place there. The
    // revision is present but null, so the rows have the same shape.
    EXPECT_EQ(json[3],
              (nlohmann::json{{"name", "linked"}, {"revision", nullptr}, {"unreadable", unreadable[2].second}}));
    const auto counts = run({"show", "counts"});
    EXPECT_TRUE(counts.succeeded());
    EXPECT_THAT(counts.output, HasSubstr("revision: 2\n"));
    for (const auto& [name, why] : unreadable) {
        const auto output = run({"show", name});
        // Status 3 means that the document is there but cannot be read, as opposed to 1 for one
        // that does not exist.
        EXPECT_EQ(output.status, 3) << name;
        EXPECT_EQ(output.errors, "pellucor: \"" + std::string(name) + "\" cannot be read: " + why + "\n");
    }
}

// Names come from any of the maker's applications and from the command line:
// a line break or a tab in one prints escaped, so it cannot pass for a row.
TEST_F(DocumentsToolTest, NamesPrintOnTheirOwnLineAndAnOverlongOneIsNotThere) {
    write("nl\nname.json", R"({"revision":1,"value":{}})");
    write("tab\tname.json", R"({"revision":4,"value":{}})");
    // Each document stays one row of two columns: the real tab separates the name from the
    // revision, while a tab within a name is printed as \x09.
    EXPECT_EQ(run({"list"}).output, "nl\\x0aname\t1\ntab\\x09name\t4\n");
    EXPECT_EQ(run({"show", "to\ndos"}).errors, "pellucor: no document \"to\\x0ados\" in " + shared() + "\n");
    // Unknown, however long; its echo cut in the middle, the folder kept.
    const auto long_ = run({"show", std::string(100000, 'n')});
    EXPECT_EQ(long_.status, 1);
    // The cut message has a fixed size: 10 bytes of prefix, 768 of text, 3 for the ellipsis in
    // UTF-8, 192 more of text and the line break, 974 in all.
    EXPECT_EQ(long_.errors.size(), std::string("pellucor: ").size() + 768 + std::string("…").size() + 192 + 1);
    // The folder ends the message, so it has to fit in the piece kept after the ellipsis.
    EXPECT_THAT(long_.errors, ::testing::EndsWith(shared() + "\n"));
}

}  // namespace
}  // namespace pellucor::kit
