/*
 * Puts an account state into words: a fixed name for each case, a sentence for display, and a
 * stream form that combines name and message. A failure is the one case whose sentence is the
 * stored message.
 */
#include "kit/dev/github/github_account_state.h"

#include <ostream>

namespace pellucor::kit {

std::string_view GitHubAccountState::caseName() const {
    switch (kind_) {
        case Kind::failed:
            return "failed";
        case Kind::unknown:
            return "unknown";
        case Kind::noCLI:
            return "noCLI";
        case Kind::signedOut:
            return "signedOut";
        case Kind::offline:
            return "offline";
        case Kind::ready:
            return "ready";
    }
    // Reached only if the value lies outside the enum. Leaving out a default lets the compiler
    // warn when a new case isn't handled.
    return "unknown";
}

std::string GitHubAccountState::sentence() const {
    switch (kind_) {
        case Kind::failed:
            return message_;
        case Kind::unknown:
            return "Not read yet";
        case Kind::noCLI:
            return "GitHub CLI isn’t installed";
        case Kind::signedOut:
            return "GitHub CLI isn’t signed in";
        case Kind::offline:
            return "GitHub can’t be reached";
        case Kind::ready:
            return "Up to date";
    }
    return {};
}

std::ostream& operator<<(std::ostream& out, const GitHubAccountState& state) {
    out << state.caseName();
    // A failure with the message "no route" prints as failed(no route).
    if (state.is(GitHubAccountState::Kind::failed)) out << "(" << state.message() << ")";
    return out;
}

}  // namespace pellucor::kit
