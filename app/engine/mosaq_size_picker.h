#pragma once

// The size picker session: a floating panel in the middle of the window's
// screen shows a grid of the usable area with the cells the window covers
// selected; arrow keys and drags change the selection, the snap preview shows
// each change, Return or a release places the window through the engine, and
// Escape, a click elsewhere or the panel losing key status cancels. At most
// one session at a time; the panel is made once and kept. Main thread only;
// every callback it installs holds the picker weakly.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/engine/mosaq_snap_engine.h"
#include "app/engine/mosaq_snap_preview.h"
#include "app/engine/size_picker/size_picker_model.h"
#include "app/engine/size_picker_window.h"
#include "layout/size_grid.h"
#include "platform/desktop/event_monitor.h"

namespace pellucor {

class MosaqSizePicker : public std::enable_shared_from_this<MosaqSizePicker> {
  public:
    using Target = MosaqSnapEngine::PickTarget;

    struct Session {
        Target target;
        std::vector<SnapScreen> screens;
        int screenIndex = 0;
        // As set in the preferences, and turned for the screen.
        PickerGrid chosen;
        PickerGrid grid;
        GridSelection selection;
        std::optional<GridPick> pick;
        bool dragging = false;
    };

    static constexpr double fadeInDuration = 0.14, fadeOutDuration = 0.12;
    static constexpr double minimumGridWidth = 360, maximumGridWidth = 520, minimumGridHeightCap = 200;

    static std::shared_ptr<MosaqSizePicker> make();
    MosaqSizePicker(const MosaqSizePicker&) = delete;
    MosaqSizePicker& operator=(const MosaqSizePicker&) = delete;
    ~MosaqSizePicker();

    std::weak_ptr<MosaqSnapEngine> engine;

    // Answers whether a session is open afterwards.
    bool open(const Target& target, const std::vector<SnapScreen>& screens, int screenIndex);
    void cancel();
    void close();
    // The displays changed: the session follows its screen to its new
    // place in the list, and ends when that screen went or changed.
    void screensChanged(const std::vector<SnapScreen>& screens);
    void select(GridCell anchor, GridCell active, bool animated);
    void commit();
    // The panel's key handler: virtual key code, shift held.
    bool handleKey(std::uint16_t keyCode, bool shift);
    void pressCell(GridCell cell);
    void dragCell(GridCell cell);
    void releaseCell();

    // The grid's drawn size for a screen's usable and visible frames.
    static Size gridSize(const Rect& usable, const Rect& visible);
    // The window's place inside `usable` as unit fractions, y down from the top.
    static std::optional<Rect> unitPlace(const Rect& window, const Rect& usable);

    const std::optional<Session>& session() const { return session_; }
    const std::shared_ptr<SizePickerModel>& model() const { return model_; }
    SizePickerWindow* window() { return window_.get(); }
    MosaqSnapPreview& preview() { return *preview_; }
    const std::string& lastOutcome() const { return lastOutcome_; }
    std::size_t monitorCount() const { return monitors_.size(); }

  private:
    MosaqSizePicker() = default;
    // Shows the panel; answers false when its content has no size.
    bool showPanel(const SnapScreen& screen);
    void makeWindow();
    void removeMonitors();
    void logCancelled();

    std::shared_ptr<MosaqSnapPreview> preview_ = MosaqSnapPreview::make();
    std::shared_ptr<SizePickerModel> model_ = std::make_shared<SizePickerModel>();
    std::unique_ptr<SizePickerWindow> window_;
    std::optional<Session> session_;
    std::vector<platform::EventMonitor::Token> monitors_;
    std::string lastOutcome_ = "none";
};

}  // namespace pellucor
