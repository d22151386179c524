#pragma once

// Builds a `RepositoryStatus` from the bytes of
// `git status --porcelain=v2 --branch -z`. Never fails: what it cannot use
// it skips. Pure logic, safe on any thread.

#include <cstddef>
#include <string_view>

#include "kit/dev/git/repository_status.h"

namespace pellucor::kit {

struct RepositoryStatusParser {
    RepositoryStatusParser() = delete;

    static constexpr std::size_t changeLimit = 200;

    static RepositoryStatus parse(std::string_view output);
    static void parseHeader(std::string_view record, RepositoryStatus& status);
    static RepositoryChange makeChange(std::string_view code, std::string path);
};

}  // namespace pellucor::kit
