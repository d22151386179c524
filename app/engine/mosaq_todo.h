#pragma once

// The Todo strip beside the engine: keeps the chosen application's window in
// its strip and other windows out of it, and reads the strips the sibling
// Vesk bar takes. Main thread only; holds the engine weakly.

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "layout/snap_screen.h"
#include "platform/geometry/geometry.h"

namespace pellucor {

class MosaqSnapEngine;

class MosaqTodo {
  public:
    std::weak_ptr<MosaqSnapEngine> engine;

    // Fits the Todo window into its strip again and clears the others out.
    void reflow();
    // The index of the frame (bottom-left, display order) holding the Todo
    // window, while the Todo strip is active.
    std::optional<int> todoScreenIndex(const std::vector<Rect>& frames, double mainHeight);
    // Per screen index, the strip the Vesk bar takes.
    static std::map<int, VeskStrip> veskStrips(const std::vector<Rect>& frames, double mainHeight);
};

}  // namespace pellucor
