#pragma once

// One GitHub Actions workflow run as the panels show it, its status table,
// and one reading of the runs of a few repositories.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/dev/github/github_account_state.h"
#include "platform/foundation/date.h"

namespace pellucor::kit {

struct GitHubWorkflowRun {
    class Status {
      public:
        enum Value { queued, running, waiting, passed, failed, cancelled, skipped, actionRequired };
        constexpr Status(Value value = queued) : value_(value) {}
        constexpr operator Value() const { return value_; }
        // Only an exact raw value ("actionRequired").
        static std::optional<Status> fromRawValue(std::string_view text);
        // From the service's status and conclusion texts.
        static Status from(const std::optional<std::string>& status, const std::optional<std::string>& conclusion);
        std::string_view rawValue() const;
        std::string_view label() const;
        bool isActive() const { return value_ == queued || value_ == running || value_ == waiting; }

      private:
        Value value_;
    };

    std::int64_t id = 0;
    // Owner and name: "orbit/lantern".
    std::string repository;
    std::string workflow;
    std::string title;
    std::string branch;
    Status status;
    // Always an https address.
    std::string url;
    platform::Date started;
    platform::Date updated;
    std::optional<std::string> actor;

    std::string repositoryName() const;

    friend bool operator==(const GitHubWorkflowRun& a, const GitHubWorkflowRun& b);
};

struct GitHubActionsReading {
    GitHubAccountState state = GitHubAccountState::unknown();
    // At most 12, active runs first; empty unless ready.
    std::vector<GitHubWorkflowRun> runs;
    // The repositories asked, in the order asked.
    std::vector<std::string> repositories;
    // Some repositories answered and at least one other failed.
    bool partial = false;

    friend bool operator==(const GitHubActionsReading&, const GitHubActionsReading&) = default;
};

}  // namespace pellucor::kit
