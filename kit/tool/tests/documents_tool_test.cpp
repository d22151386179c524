// `pellucor documents`, run as the user would run it.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/foundation/files.h"
#include "platform/foundation/process.h"
#include "platform/foundation/tests/temporary_folder.h"

namespace pellucor::kit {
namespace {

using platform::ExitStatus;
using ::testing::HasSubstr;

class DocumentsToolTest : public ::testing::Test {
  protected:
    std::string data() const { return temporary / "data"; }
    std::string shared() const { return data() + "/Pellucor/Shared"; }
    void write(const std::string& name, const std::string& text) const {
        std::filesystem::create_directories(shared());
        ASSERT_TRUE(platform::writeFileAtomically(shared() + "/" + name, text, 0600));
    }
    platform::ProcessOutput run(std::vector<std::string> arguments) const {
        platform::ProcessOptions options;
        options.executable = PELLUCOR_TOOL;
        options.arguments = {"pellucor", "documents"};
        options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
        options.environment = std::vector<std::string>{"XDG_DATA_HOME=" + data(), "HOME=" + temporary.path()};
        auto output = platform::runProcess(options, 20.0);
        EXPECT_TRUE(output);
        return output ? std::move(output.value()) : platform::ProcessOutput{ExitStatus::unknown()};
    }

    platform::testing::TemporaryFolder temporary;
};

TEST_F(DocumentsToolTest, LookingMakesNoFolder) {
    const std::pair<std::vector<std::string>, int> runs[] = {
        {{"list"}, 0}, {{"--namespace", "W", "list"}, 0}, {{"show", "counts"}, 1}, {{"frobnicate"}, 2}};
    for (const auto& [arguments, code] : runs) {
        const auto output = run(arguments);
        EXPECT_EQ(output.status, (ExitStatus{ExitStatus::Kind::exited, code})) << arguments[0];
        EXPECT_EQ(output.standardOutput, "") << arguments[0];
    }
    EXPECT_FALSE(std::filesystem::exists(data()));
}

TEST_F(DocumentsToolTest, DocumentsThatDoNotReadAreReportedNotPrinted) {
    write("counts.json", R"({"revision":2,"value":{"a":1}})");
    write("deep.json", R"({"revision":1,"value":)" + std::string(50000, '[') + std::string(50000, ']') + "}");
    std::filesystem::create_symlink("counts.json", shared() + "/linked.json");
    EXPECT_EQ(run({"list"}).standardOutput, "counts\t2\ndeep\tunreadable\nlinked\tunreadable\n");
    const auto counts = run({"show", "counts"});
    EXPECT_TRUE(counts.status.succeeded());
    EXPECT_THAT(counts.standardOutput, HasSubstr("revision: 2\n"));
    for (const char* name : {"deep", "linked"}) {
        const auto output = run({"show", name});
        EXPECT_EQ(output.status, (ExitStatus{ExitStatus::Kind::exited, 3})) << name;
        EXPECT_THAT(output.standardError, HasSubstr("cannot be read")) << name;
    }
}

}  // namespace
}  // namespace pellucor::kit
