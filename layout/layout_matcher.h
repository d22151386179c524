#pragma once

// Which open window takes the place of which saved window when a layout is
// brought back: equal titles closest in order first, then the rest of each
// application's windows in order.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "layout/saved_layout.h"

namespace pellucor {

struct OpenWindow {
    // The window server's number.
    std::uint32_t id = 0;
    std::string bundleID;
    std::optional<std::string> title;
    // Listing sequence; only compared and subtracted.
    std::int64_t order = 0;

    friend bool operator==(const OpenWindow& a, const OpenWindow& b);
};

struct LayoutMatch {
    // Index into the saved windows.
    std::int64_t saved = 0;
    // `id` of the open window.
    std::uint32_t window = 0;

    friend bool operator==(const LayoutMatch&, const LayoutMatch&) = default;
};

namespace LayoutMatcher {

// Sorted by saved index; every saved index and open window id occurs at most
// once. Saved windows without a partner are left out.
std::vector<LayoutMatch> match(const std::vector<LayoutWindow>& saved, const std::vector<OpenWindow>& open);

}  // namespace LayoutMatcher

}  // namespace pellucor

template <>
struct std::hash<pellucor::OpenWindow> {
    std::size_t operator()(const pellucor::OpenWindow& window) const noexcept;
};
template <>
struct std::hash<pellucor::LayoutMatch> {
    std::size_t operator()(const pellucor::LayoutMatch& match) const noexcept;
};
