#pragma once

// A stand-in for gh: a shell script that answers by its argument vector
// from files in its folder (KEY.out on standard output, KEY.err on standard
// error, KEY.status as the exit status, KEY.sleep seconds first) and logs
// every argument vector it was given. KEY is "pulls" or "calendar" for the
// two GraphQL queries, else the REST path with "/?&=," turned into "_".

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kit/dev/github/github_cli.h"

namespace pellucor::kit {

struct FakeGh {
    FakeGh() {
        char pattern[] = "/tmp/pellucor-gh-XXXXXX";
        folder = ::mkdtemp(pattern);
        path = folder + "/gh";
        std::ofstream(path) << R"SH(#!/bin/sh
dir="$FAKE_GH"
for argument in "$@"; do printf '%s\037' "$argument"; done >> "$dir/calls"
printf '\036' >> "$dir/calls"
case "$2" in
  graphql) case "$4" in *contributionsCollection*) key=calendar ;; *) key=pulls ;; esac ;;
  *) key=$(printf '%s' "$4" | tr '/?&=,' '_____') ;;
esac
[ -f "$dir/$key.sleep" ] && sleep "$(cat "$dir/$key.sleep")"
[ -f "$dir/$key.err" ] && cat "$dir/$key.err" >&2
[ -f "$dir/$key.out" ] && cat "$dir/$key.out"
[ -f "$dir/$key.status" ] && exit "$(cat "$dir/$key.status")"
exit 0
)SH";
        ::chmod(path.c_str(), 0755);
    }
    ~FakeGh() { std::filesystem::remove_all(folder); }

    static std::string keyOf(std::string path) {
        for (char& c : path)
            if (c == '/' || c == '?' || c == '&' || c == '=' || c == ',') c = '_';
        return path;
    }
    void answer(const std::string& key, const std::string& out, int status = 0, const std::string& errors = "") const {
        std::ofstream(folder + "/" + key + ".out") << out;
        std::ofstream(folder + "/" + key + ".status") << status;
        std::ofstream(folder + "/" + key + ".err") << errors;
    }
    void hang(const std::string& key, double seconds) const { std::ofstream(folder + "/" + key + ".sleep") << seconds; }

    GitHubCLISetup setup(double timeout = 20) const {
        return {std::vector<std::string>{path}, DevTool::Environment{{"PATH", "/usr/bin:/bin"}, {"FAKE_GH", folder}},
                timeout};
    }
    std::vector<std::vector<std::string>> calls() const {
        std::ifstream in(folder + "/calls");
        std::stringstream text;
        text << in.rdbuf();
        std::vector<std::vector<std::string>> calls;
        std::vector<std::string> current;
        std::string piece;
        for (char c : text.str()) {
            if (c == '\037') {
                current.push_back(piece);
                piece.clear();
            } else if (c == '\036') {
                calls.push_back(current);
                current.clear();
            } else {
                piece += c;
            }
        }
        return calls;
    }

    std::string folder;
    std::string path;
};

}  // namespace pellucor::kit
