#pragma once

// Accessibility trust of this process on the simulated Mac.

namespace pellucor::platform {

// Whether this process is trusted for accessibility; never prompts.
bool accessibilityIsProcessTrusted();
// The same, showing the system's prompt when `prompt` is set and the process
// is not trusted yet.
bool accessibilityIsProcessTrustedWithPrompt(bool prompt);
// Whether this process may post events, and listen to them, without asking;
// on the simulated Mac both follow the accessibility trust.
bool preflightPostEventAccess();
bool preflightListenEventAccess();

}  // namespace pellucor::platform
