#pragma once

// The pane of glass that shows where a dragged window will go: a rounded
// card at the target frame with an optional label naming the place. It
// lives in a borderless, click-through, non-activating floating panel made on
// the first show; later shows glide it, a hide fades it out and only then
// orders it out, unless a show came in the meantime. Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "platform/render/window.h"
#include "platform/ui/view.h"

namespace pellucor {

struct SnapPreviewModel {
    std::string title;
    bool showsLabel = true;
};

// The card and its label, drawn 2 points inside the panel.
struct SnapPreviewView {
    SnapPreviewModel model;
    platform::ui::View body() const;
};

class MosaqSnapPreview : public std::enable_shared_from_this<MosaqSnapPreview> {
  public:
    static constexpr double glideDuration = 0.2, fadeInDuration = 0.14, fadeOutDuration = 0.16;
    // The panel's collection behaviour: every Space, transient, stationary,
    // out of the window cycle, beside full-screen windows.
    static constexpr unsigned collectionBehavior = 345;

    static std::shared_ptr<MosaqSnapPreview> make();
    MosaqSnapPreview(const MosaqSnapPreview&) = delete;
    MosaqSnapPreview& operator=(const MosaqSnapPreview&) = delete;

    // `rect` in the screens' space (origin bottom-left).
    void show(const std::string& title, bool showsLabel, Rect rect);
    void hide();

    const std::optional<Rect>& shownRect() const { return shownRect_; }
    const SnapPreviewModel& model() const { return model_; }
    platform::render::Panel* panel() { return panel_.get(); }

  private:
    MosaqSnapPreview() = default;
    void makePanel();
    void present(const std::string& title, bool showsLabel);

    std::unique_ptr<platform::render::Panel> panel_;
    SnapPreviewModel model_;
    std::optional<Rect> shownRect_;
};

}  // namespace pellucor
