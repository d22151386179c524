/*
 * Pins down what SysfsValue's readers return for good, odd and unreadable files, all made in one
 * temporary folder. The loop checks text and integer for each case; the checks after it read the
 * same files again through contents and head, so they have to come after the loop.
 */
#include "platform/desktop/sysfs_value.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "platform/foundation/tests/temporary_folder.h"

namespace pellucor::platform {
namespace {

TEST(SysfsValueTest, OnlySmallRegularFilesReadAndTheRestIsAbsent) {
    testing::TemporaryFolder root;
    // Opening a FIFO for reading normally waits for a writer, and there is none here: a reader
    // that did so would hang the test, not fail it.
    ASSERT_EQ(::mkfifo((root / "fifo").c_str(), 0644), 0);
    std::filesystem::create_directory(root / "folder");
    struct Case {
        const char* name;
        std::string bytes;  // none written for the FIFO, the folder and the missing file
        std::optional<std::string> text;
        std::optional<std::int64_t> integer;
    };
    // The "nul" bytes are '4', NUL, '2' and a newline, since an octal escape ends after three
    // digits; the length 4 keeps the string from stopping at the NUL.
    const Case cases[] = {
        {"fifo", "", std::nullopt, std::nullopt},
        {"folder", "", std::nullopt, std::nullopt},
        {"missing", "", std::nullopt, std::nullopt},
        {"plain", "42\n", "42", 42},
        {"blanks", "-7 \t\n", "-7", -7},
        {"two-lines", "Core 0\nmore\n", "Core 0", std::nullopt},
        {"empty", "", std::nullopt, std::nullopt},
        {"nul", std::string("4\0002\n", 4), std::nullopt, std::nullopt},
        {"garbage", "40x\n", "40x", std::nullopt},
        {"plus", "+40\n", "+40", std::nullopt},
        {"overflow", "99999999999999999999999\n", "99999999999999999999999", std::nullopt},
        {"long-line", std::string(256, '7'), std::nullopt, std::nullopt},
        {"huge", std::string(SysfsValue::fileLimit + 1, '7'), std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const std::string name = c.name;
        // The stream is a temporary, so it is flushed and closed before the reads below.
        if (name != "fifo" && name != "folder" && name != "missing") std::ofstream(root / name) << c.bytes;
        SCOPED_TRACE(name);
        EXPECT_EQ(SysfsValue::text(root / name), c.text);
        EXPECT_EQ(SysfsValue::integer(root / name), c.integer);
    }
    EXPECT_EQ(SysfsValue::contents(root / "empty"), std::optional<std::string>(""));
    EXPECT_EQ(SysfsValue::contents(root / "fifo"), std::nullopt);
    EXPECT_EQ(SysfsValue::head(root / "fifo", 8), std::nullopt);
    // A file too large for text still gives its first bytes here.
    EXPECT_EQ(SysfsValue::head(root / "huge", 8), "77777777");
    EXPECT_EQ(SysfsValue::head(root / "plain", 8), "42\n");
    // A table larger than one read's chunk: whole under the limit, else cut at it.
    const std::string table(200000, 't');
    std::ofstream(root / "table") << table;
    EXPECT_EQ(SysfsValue::head(root / "table", 1 << 20), table);
    EXPECT_EQ(SysfsValue::head(root / "table", 150000)->size(), 150000u);
}

}  // namespace
}  // namespace pellucor::platform
