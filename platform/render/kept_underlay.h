#pragma once

// Keeps the picture as a frame left it partway through drawing the tree:
// the pixels that everything drawn before one element left (what lies under
// the content: a panel's shadow, glass and fill, and the unchanged parts of
// the column above a change). While all of that draws the same, a later
// frame copies those pixels into its damage, with no blending, in place of
// drawing it again, and draws on from that element.
//
// The beginning is followed down from the root through elements that draw
// nothing of their own but clips (no layer, transform or effect): what they
// hold before the next element on the way is drawn straight onto the
// canvas. A frame goes down through the children that changed since the
// last frame and covers most of the picture (a change inside one row cuts
// before the section holding the rows, so the next hover in it still finds
// the same beginning), and keeps the canvas where it stops, in a frame that
// draws all of the picture.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/render/canvas.h"
#include "platform/render/damage_tracker.h"
#include "platform/ui/element.h"

namespace pellucor::platform::render {

class KeptUnderlay {
  public:
    // Before a frame: `frameKey` stands for all that decides the pixels
    // besides the tree (size, scale, where the tree lies, the background,
    // what lies behind the window). Decides whether the kept pixels hold for
    // `root` and where the canvas is kept this frame.
    // `wholeFrame`: the damage holds all of the picture, so that the canvas can be kept.
    void prepare(const ui::Element& root, const DamageTracker& tracker, std::uint64_t frameKey, bool wholeFrame);
    // A frame this cannot follow (what the caller draws around the tree is
    // not known): nothing is used or kept.
    void skipFrame();
    // The pixels kept go (a new canvas); what the tree held is still known.
    void clear();

    // At the start of a pass: copies the kept pixels into the canvas's clip
    // when they hold this frame.
    void copyInto(Canvas& canvas) const;
    // Whether `e` is drawn by the copied pixels this frame.
    bool covers(const ui::Element& e) const;
    // Whether `e` holds where the kept beginning ends: it is drawn in place
    // (never from a layer kept of its subtree), so that what follows that
    // point is drawn over the pixels that came before it.
    bool holdsTheEnd(const ui::Element& e) const;
    // Before `e` is drawn in a pass over the whole picture: keeps the canvas
    // when `e` is where the unchanged beginning ends this frame.
    void reached(const ui::Element& e, const Canvas& canvas);

    // Whether this frame copies the kept pixels.
    bool copies() const { return copies_; }
    // Whether pixels are kept.
    bool holdsPixels() const { return pixels_ != nullptr; }

  private:
    // The way to where a beginning ends: the identities of the elements
    // gone down through, from the root, then of the element it ends before.
    using Way = std::vector<std::string>;
    // A beginning as the tree now holds it: its key, the elements it covers
    // whole, those it goes down through and the one it ends before.
    struct Beginning {
        std::uint64_t key = 0;
        std::vector<const ui::Element*> covered;
        std::vector<const ui::Element*> through;
        const ui::Element* end = nullptr;
    };
    // The beginning along `way` in `root`; none when the tree has no such way.
    std::optional<Beginning> follow(const ui::Element& root, const Way& way, std::uint64_t frameKey) const;
    // Where the drawing starts to differ from the last frame's: the way
    // there and the element it ends before; none when nothing before it
    // would be kept.
    std::optional<Way> findChange(const ui::Element& root);
    bool changedSinceLastFrame(const ui::Element& e) const;
    // Whether a way may go down through `e`: it draws straight through and
    // covers most of the picture.
    bool leadsOn(const ui::Element& e) const;
    void see(const ui::Element& e);
    void seeAllBelow(const ui::Element& e);

    const DamageTracker* tracker_ = nullptr;
    // What was kept and the beginning it stands for.
    std::shared_ptr<const KeptPixels> pixels_;
    Way keptWay_;
    std::uint64_t keptKey_ = 0;
    // The frames in a row the kept beginning held with the element it ends
    // before unchanged; after a few, a whole frame keeps as far as the change.
    int quietEnd_ = 0;
    static constexpr int quietFramesToGoFurther = 2;
    // This frame.
    bool copies_ = false;
    std::vector<const ui::Element*> covered_;
    std::vector<const ui::Element*> through_;
    const ui::Element* keepBefore_ = nullptr;
    Way keepWay_;
    std::uint64_t keepKey_ = 0;
    // The share of the tracker's bounds a child must cover to be gone down into.
    static constexpr double mostOfThePicture = 0.75;
    // The subtree signatures of the elements looked at (by the hash of their
    // identity: a collision only misjudges where the next change lies), last
    // frame and this one.
    std::unordered_map<std::uint64_t, std::uint64_t> seen_, seeing_;
};

}  // namespace pellucor::platform::render
