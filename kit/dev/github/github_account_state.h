#pragma once

// How a reading of GitHub went, carried by every GitHub reading and monitor:
// nothing read yet, gh missing or signed out, GitHub unreachable, a failure
// with gh's own one-line message, or a usable answer.

#include <iosfwd>
#include <string>
#include <string_view>

namespace pellucor::kit {

class GitHubAccountState {
  public:
    enum class Kind { failed, unknown, noCLI, signedOut, offline, ready };

    static GitHubAccountState failed(std::string message) { return {Kind::failed, std::move(message)}; }
    static GitHubAccountState unknown() { return {Kind::unknown, {}}; }
    static GitHubAccountState noCLI() { return {Kind::noCLI, {}}; }
    static GitHubAccountState signedOut() { return {Kind::signedOut, {}}; }
    static GitHubAccountState offline() { return {Kind::offline, {}}; }
    static GitHubAccountState ready() { return {Kind::ready, {}}; }

    Kind kind() const { return kind_; }
    bool is(Kind kind) const { return kind_ == kind; }
    // The failure's message; empty for every other case.
    const std::string& message() const { return message_; }
    std::string_view caseName() const;
    // The state as the panels word it.
    std::string sentence() const;

    // Same case, and for failures the same message.
    friend bool operator==(const GitHubAccountState&, const GitHubAccountState&) = default;
    // For test failures and logs: the case and any message.
    friend std::ostream& operator<<(std::ostream& out, const GitHubAccountState& state);

  private:
    GitHubAccountState(Kind kind, std::string message) : kind_(kind), message_(std::move(message)) {}
    Kind kind_;
    std::string message_;
};

}  // namespace pellucor::kit
