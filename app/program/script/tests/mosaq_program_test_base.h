#pragma once

// The program itself, run as the shell runs it, with a home and a
// notification bus of its own: its output as lines, engine lines without
// their time of day.

#include <stdio.h>

#include <algorithm>
#include <cstddef>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "program_home_test_base.h"

namespace pellucor {

// The program's output as lines; an engine line's time of day dropped.
inline std::vector<std::string> programLines(const std::string& output) {
    std::vector<std::string> lines;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) {
        const std::string prefix = "  engine: ";
        if (line.rfind(prefix, 0) == 0) line = "engine: " + line.substr(prefix.size() + 13);
        lines.push_back(line);
    }
    return lines;
}

class MosaqProgramTest : public ProgramHomeTest {
  protected:
    std::vector<std::string> run(const std::string& script) {
        std::string path = folder + "/script.mosaq";
        std::ofstream(path) << script;
        return runPath(path);
    }
    std::vector<std::string> runPath(const std::string& path) { return runArguments("'" + path + "'"); }
    // The arguments as the shell reads them.
    std::vector<std::string> runArguments(const std::string& arguments) {
        std::string command = "cd '" + folder + "' && HOME='" + folder + "' XDG_RUNTIME_DIR='" + folder +
                              "/run' '" PELLUCOR_MOSAQ "' " + arguments + " 2>&1";
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe) return {};
        char buffer[4096];
        std::string all;
        while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
            all.append(buffer, n);
        status = pclose(pipe);
        return programLines(all);
    }
    static std::size_t count(const std::vector<std::string>& lines, const std::string& line) {
        return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
    }
    static std::size_t indexOf(const std::vector<std::string>& lines, const std::string& line, std::size_t from = 0) {
        from = std::min(from, lines.size());
        return static_cast<std::size_t>(
            std::find(lines.begin() + static_cast<std::ptrdiff_t>(from), lines.end(), line) - lines.begin());
    }

    // Script lines, each with the error it prints ("" for none).
    using LinesAndErrors = std::vector<std::pair<std::string, std::string>>;
    static std::string scriptOf(const LinesAndErrors& lines) {
        std::string script;
        for (const auto& [line, error] : lines)
            script += line + "\n";
        return script;
    }
    // Each line's error is printed once under its number (the first line is
    // `first`), and no other error is.
    static void expectErrors(const std::vector<std::string>& printed, const LinesAndErrors& lines,
                             std::size_t first = 1) {
        std::size_t errors = 0;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].second.empty()) continue;
            ++errors;
            EXPECT_EQ(count(printed, "mosaq: line " + std::to_string(i + first) + ": " + lines[i].second), 1u)
                << lines[i].first;
        }
        EXPECT_EQ(static_cast<std::size_t>(std::count_if(printed.begin(), printed.end(),
                                                         [](const auto& l) { return l.starts_with("mosaq: "); })),
                  errors);
    }

    int status = -1;
};

}  // namespace pellucor
