#pragma once

// The modal panel in which the settings pages let the user pick one
// application bundle from disk, starting in the Applications folder, and
// what is kept of the pick: the bundle's identifier. The simulated desktop
// has no panel of its own, so whoever stands for the user (a test, the
// script) answers it through `setAnswerer`; with no answerer it is cancelled.

#include <functional>
#include <optional>
#include <string>

namespace pellucor {

struct ApplicationPanel {
    std::string title;
    std::string prompt = "Choose";
    std::string startFolder = "/Applications";
    // Always one application bundle: no other kind of file, no folders.
    static constexpr bool allowsMultipleSelection = false;
    static constexpr bool canChooseDirectories = false;
    static constexpr const char* allowedContentType = "application";

    // The URL the user chose, or none for Cancel. Runs on the main thread
    // and returns once the panel is answered.
    using Answerer = std::function<std::optional<std::string>(const ApplicationPanel&)>;
    static void setAnswerer(Answerer answerer);

    std::optional<std::string> runModal() const;

    // Runs the panel and opens what was chosen; the identifier of an
    // application bundle, or none when the user cancelled or chose anything
    // else (not a file URL, not a bundle, a bundle without identifier).
    std::optional<std::string> chooseBundleIdentifier() const;
};

}  // namespace pellucor
