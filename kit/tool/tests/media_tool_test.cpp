// `pellucor nowplaying`, `pellucor lyrics` and `pellucor photos` run as the
// user would run them, against a fake media bridge, a loopback lyrics
// service and a generated photo folder.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "kit/media/lyrics/tests/lyrics_test_service.h"
#include "kit/media/photos/tests/photo_test_folder.h"
#include "platform/foundation/process.h"
#include "platform/foundation/tests/temporary_folder.h"

namespace pellucor::kit {
namespace {

using platform::ExitStatus;

class MediaToolTest : public ::testing::Test {
  protected:
    platform::ProcessOutput run(std::vector<std::string> arguments) const {
        platform::ProcessOptions options;
        options.executable = PELLUCOR_TOOL;
        options.arguments = {"pellucor"};
        options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
        options.environment =
            std::vector<std::string>{"HOME=" + temporary.path(), "XDG_RUNTIME_DIR=" + temporary.path()};
        auto output = platform::runProcess(options, 60.0);
        EXPECT_TRUE(output);
        return output ? std::move(output.value()) : platform::ProcessOutput{ExitStatus::unknown()};
    }
    std::string file(const std::string& name) const {
        std::ifstream in(temporary / name);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // A media bridge standing in for the interpreter that loads it: it
    // reports two players and copies the command lines it is sent.
    std::vector<std::string> bridge() const {
        const std::string path = temporary / "bridge";
        std::ofstream(path) << "#!/bin/sh\n"
                               "echo '{\"players\":[{\"key\":\"p1\",\"title\":\"First\",\"artist\":\"Band\","
                               "\"app\":\"Player\",\"playing\":true,\"commands\":[0,1,4,5,24],\"duration\":215,"
                               "\"elapsed\":65},{\"key\":\"p2\",\"title\":\"Second\"}],\"current\":\"p1\"}'\n"
                               "exec cat > '"
                            << temporary / "input"
                            << "'\n";
        ::chmod(path.c_str(), 0755);
        return {"--perl", path, "--bridge", temporary / "PellucorMediaBridge.dylib"};
    }

    platform::testing::TemporaryFolder temporary;
};

TEST_F(MediaToolTest, NowPlayingPrintsTheBridgesPlayersAndSendsItCommands) {
    const auto with = [&](std::vector<std::string> arguments) {
        const auto helper = bridge();
        arguments.insert(arguments.end(), helper.begin(), helper.end());
        return run(arguments);
    };
    auto output = with({"nowplaying"});
    EXPECT_TRUE(output.status.succeeded()) << output.standardError;
    EXPECT_THAT(output.standardOutput,
                ::testing::MatchesRegex("\\* playing First — Band · Player \\(1:0[5-9] of 3:35\\)\n"
                                        "  paused  Second\n"));
    EXPECT_TRUE(with({"nowplaying", "seek", "200"}).status.succeeded());
    EXPECT_EQ(file("input"), "seek p1 200.00\n");
    EXPECT_TRUE(with({"nowplaying", "next"}).status.succeeded());
    EXPECT_EQ(file("input"), "cmd p1 4\n");
    EXPECT_TRUE(with({"nowplaying", "pause"}).status.succeeded());
    EXPECT_EQ(file("input"), "cmd p1 1\n");
    const auto json = nlohmann::json::parse(with({"--json", "nowplaying"}).standardOutput);
    EXPECT_EQ(json["sources"][0]["backward"], "backward.fill");
    EXPECT_EQ(json["sources"].size(), 2u);
}

TEST_F(MediaToolTest, NowPlayingWithoutAHelperShowsNothing) {
    const auto output = run({"nowplaying", "--wait", "0.2", "--script-runner", temporary / "missing"});
    EXPECT_TRUE(output.status.succeeded()) << output.standardError;
    EXPECT_EQ(output.standardOutput, "nothing playing\n");
    EXPECT_EQ(run({"nowplaying", "seek"}).status, (ExitStatus{ExitStatus::Kind::exited, 2}));
    EXPECT_EQ(run({"nowplaying", "next", "--wait", "0", "--script-runner", temporary / "missing"}).status,
              (ExitStatus{ExitStatus::Kind::exited, 1}));
}

TEST_F(MediaToolTest, LyricsPrintsTimedLines) {
    testing::LyricsTestService service([](const std::string& target) -> std::pair<int, std::string> {
        if (target.starts_with("/api/search"))
            return {200, R"([{"duration":200,"syncedLyrics":"[00:01.50]Hello\n[01:02.00]World"}])"};
        return {404, ""};
    });
    auto output = run({"lyrics", "Song", "Band", "--duration", "201", "--service", service.baseURL()});
    EXPECT_TRUE(output.status.succeeded()) << output.standardError;
    EXPECT_EQ(output.standardOutput, "[0:01.50] Hello\n[1:02.00] World\n");
    EXPECT_EQ(run({"lyrics", "Song"}).status, (ExitStatus{ExitStatus::Kind::exited, 2}));
}

TEST_F(MediaToolTest, LyricsReportsAServiceFailure) {
    testing::LyricsTestService service([](const std::string&) -> std::pair<int, std::string> { return {500, ""}; });
    auto output = run({"lyrics", "Song", "Band", "--service", service.baseURL()});
    EXPECT_EQ(output.status, (ExitStatus{ExitStatus::Kind::exited, 1}));
    EXPECT_EQ(output.standardError, "pellucor: lyrics service answered 500\n");
}

TEST_F(MediaToolTest, PhotosListsInNameOrderAndRunsASlideshow) {
    testing::PhotoTestFolder photos;
    photos.png("img10.png", 40, 20);
    photos.png("img2.png", 40, 20);
    photos.junk("notes.txt");
    auto output = run({"photos", photos.path()});
    EXPECT_TRUE(output.status.succeeded()) << output.standardError;
    EXPECT_EQ(output.standardOutput, "img2.png\nimg10.png\n2 photos\n");
    output = run({"photos", photos.path(), "--slideshow"});
    EXPECT_TRUE(output.status.succeeded()) << output.standardError;
    EXPECT_THAT(output.standardOutput, ::testing::MatchesRegex("(showing img(2|10)\\.png \\(40×20\\)\n){5}"));
    // Never the same photo twice in a row.
    EXPECT_EQ(output.standardOutput.find("img2.png (40×20)\nshowing img2.png"), std::string::npos);
    EXPECT_EQ(output.standardOutput.find("img10.png (40×20)\nshowing img10.png"), std::string::npos);
    EXPECT_EQ(run({"photos", photos.folder / "missing"}).status, (ExitStatus{ExitStatus::Kind::exited, 1}));
}

}  // namespace
}  // namespace pellucor::kit
