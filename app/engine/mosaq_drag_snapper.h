#pragma once

// Snap areas for other applications' windows while the user drags them:
// a global monitor of the left button follows a press that turns into a
// window move, gives a snapped window its size from before as it starts to
// move, shows the preview of the area under the pointer and hands the drop
// to the engine. Move from anywhere drives the same steps with a simulated
// drag. Frames are in the screens' space (origin bottom-left) unless their
// type is top-left. Main thread only.

#include <memory>
#include <optional>
#include <vector>

#include "app/engine/mosaq_snap_preview.h"
#include "app/engine/window_key.h"
#include "layout/snap_areas.h"
#include "layout/snap_screen.h"
#include "layout/space_flip.h"
#include "platform/desktop/event_monitor.h"
#include "platform/desktop/window_list.h"

namespace pellucor {

class MosaqSnapEngine;

class MosaqDragSnapper : public std::enable_shared_from_this<MosaqDragSnapper> {
  public:
    struct Drag {
        WindowKey key;
        Rect initial;
        Rect frame;
        Point pointer;
        bool moving = false;
        std::optional<SnapArea> area;
        std::vector<SnapScreen> screens;
        bool simulated = false;
        // How far below the pointer's way a simulated drag holds the
        // window, its title bar kept under the menu bar.
        double heldDown = 0;
    };
    // Left button down, up and dragged.
    static constexpr platform::EventMask monitorMask = 70;
    // Within this the window kept its size and edges.
    static constexpr double slack = 1;

    static std::shared_ptr<MosaqDragSnapper> make();
    MosaqDragSnapper(const MosaqDragSnapper&) = delete;
    MosaqDragSnapper& operator=(const MosaqDragSnapper&) = delete;
    ~MosaqDragSnapper();

    std::weak_ptr<MosaqSnapEngine> engine;

    void start();
    void stop();
    void handleMouse(platform::DesktopEvent::Type type, unsigned flags);
    void dragged(unsigned flags);
    void released(unsigned flags, Point pointer);
    void track(unsigned flags, Rect frame, Point pointer);
    void unsnap(WindowKey key, Rect frame);

    void beginSimulatedDrag(WindowKey key, TopLeftRect topLeftFrame, TopLeftPoint topLeftPointer);
    std::optional<TopLeftRect> moveSimulatedDrag(unsigned flags, TopLeftPoint topLeftPointer);
    // Move from anywhere gave up: no drop, the preview goes.
    void cancelSimulatedDrag();
    // The displays changed mid-drag: the area under the pointer is found
    // again on the screens there are now.
    void screensChanged(const std::vector<SnapScreen>& screens);

    const std::optional<Drag>& drag() const { return drag_; }
    const std::optional<Point>& pressedAt() const { return pressedAt_; }
    MosaqSnapPreview& preview() { return *preview_; }
    std::size_t monitorCount() const { return monitors_.size(); }

  private:
    MosaqDragSnapper() = default;
    void drop(const Drag& drag);
    void clear();
    std::optional<Rect> windowFrame(std::uint32_t windowID, const SpaceFlip& flip) const;

    std::shared_ptr<MosaqSnapPreview> preview_ = MosaqSnapPreview::make();
    std::vector<platform::EventMonitor::Token> monitors_;
    std::optional<Point> pressedAt_;
    std::optional<Drag> drag_;
};

}  // namespace pellucor
