#pragma once

// The panel's small controls: its capsule text button, a row of key caps and
// a keyboard shortcut written as one line of glyphs.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "layout/key_shortcut.h"
#include "platform/ui/view.h"

namespace pellucor {

// A row of the panel that lights on the accent while the pointer is over it:
// the label on its highlight, the whole shape taking clicks.
platform::ui::View panelHoverRow(const platform::ui::View& label, double cornerRadius, bool lit,
                                 std::function<void()> action, const platform::ui::State<bool>& hovering);

struct MosaqPanelButton {
    std::string title;
    bool primary = false;
    std::function<void()> action;

    platform::ui::View body() const;
};

struct MosaqPanelKeyCaps {
    std::vector<std::string> keys;

    platform::ui::View body() const;
    friend bool operator==(const MosaqPanelKeyCaps&, const MosaqPanelKeyCaps&) = default;
};

struct MosaqPanelGlyphs {
    std::optional<KeyShortcut> shortcut;
    double size = 12;
    bool onAccent = false;

    // The glyph line: modifier glyphs then the key name; one space for none,
    // so the line keeps its height.
    static std::string text(const std::optional<KeyShortcut>& shortcut);
    static std::string spokenText(const std::optional<KeyShortcut>& shortcut);

    platform::ui::View body() const;
    friend bool operator==(const MosaqPanelGlyphs&, const MosaqPanelGlyphs&) = default;
};

}  // namespace pellucor
