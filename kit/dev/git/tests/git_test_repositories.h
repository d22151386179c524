#pragma once

// Real repositories in a temporary folder, made with Debian's git under a
// home folder of their own and a fixed author, so no setting of the machine's
// user reaches them (nor the reader's git runs, which inherit this HOME).

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "kit/dev/activity/dev_tool.h"

namespace pellucor::kit {

// Before any test (and before the reader's environment is made).
inline const std::string gitTestHome = [] {
    char pattern[] = "/tmp/git-test-home-XXXXXX";
    std::string home = ::mkdtemp(pattern);
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    ::unsetenv("GIT_DIR");
    ::unsetenv("GIT_WORK_TREE");
    // A user's own file for `git config`, which `git status` never reads:
    // the reader's listing must not read it in place of the repository's.
    const std::string ownConfiguration = home + "/own-config";
    std::ofstream{ownConfiguration};
    ::setenv("GIT_CONFIG", ownConfiguration.c_str(), 1);
    return home;
}();

class GitRepositories {
  public:
    GitRepositories() {
        char pattern[] = "/tmp/git-test-XXXXXX";
        root = ::mkdtemp(pattern);
    }
    ~GitRepositories() { std::filesystem::remove_all(root); }

    // Runs git in `folder`; fails the test when git does, unless it may.
    std::string git(const std::string& folder, std::vector<std::string> arguments, bool mayFail = false) {
        std::vector<std::string> all{"-C", folder};
        all.insert(all.end(), arguments.begin(), arguments.end());
        auto run = DevTool::run("/usr/bin/git", all, environment(), std::nullopt, 30);
        EXPECT_TRUE(mayFail || (run && run->succeeded())) << (run ? run->errors : "no git");
        return run ? run->output : "";
    }
    // A new repository on main with one commit of `file`.
    std::string repository(const std::string& name, bool commit = true) {
        const std::string folder = root + "/" + name;
        std::filesystem::create_directories(folder);
        git(folder, {"init", "-q", "-b", "main"});
        if (commit) {
            write(folder + "/file.txt", "one\n");
            git(folder, {"add", "."});
            git(folder, {"commit", "-q", "-m", "first"});
        }
        return folder;
    }
    static void write(const std::string& path, const std::string& text) { std::ofstream(path) << text; }
    // Dates every file written in the last minute, here and at home, an hour
    // back, so a read takes none of them for one still being written. Older
    // files stay untouched, their change times too.
    void settle() const {
        const auto now = std::filesystem::file_time_type::clock::now();
        for (const auto& top : {root, gitTestHome})
            for (const auto& entry : std::filesystem::recursive_directory_iterator(top))
                if (!entry.is_symlink() && entry.last_write_time() > now - std::chrono::minutes(1))
                    std::filesystem::last_write_time(entry.path(), now - std::chrono::hours(1));
    }

    std::string root;

  private:
    static DevTool::Environment environment() {
        return DevTool::environment({{"GIT_AUTHOR_NAME", "Test"},
                                     {"GIT_AUTHOR_EMAIL", "test@example.invalid"},
                                     {"GIT_COMMITTER_NAME", "Test"},
                                     {"GIT_COMMITTER_EMAIL", "test@example.invalid"},
                                     {"GIT_AUTHOR_DATE", "2026-01-01T00:00:00Z"},
                                     {"GIT_COMMITTER_DATE", "2026-01-01T00:00:00Z"},
                                     {"GIT_CONFIG_NOSYSTEM", "1"},
                                     {"GIT_CONFIG", std::nullopt},
                                     {"HOME", gitTestHome},
                                     {"LC_ALL", "C"}});
    }
};

}  // namespace pellucor::kit
