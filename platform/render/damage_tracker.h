#pragma once

// What changed on screen between two drawings of a view tree. Each element
// leaves a signature of what it draws (its node, environment, presented
// values and text) and the area it can paint (its frame grown by strokes,
// shadows and blurs, mapped through the offsets, scales and rotations around
// it). A changed, added or removed element damages its whole subtree's old and
// new areas; the damage is kept as a few whole-point rectangles, so clips
// drawn at 1x or 2x fall on pixel edges.
//
// The records mirror the tree and are brought up to date only where the
// elements' change stamps say something changed since the last update: an
// unchanged subtree keeps its records as they are.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/geometry/geometry.h"
#include "platform/render/address_index.h"
#include "platform/ui/element.h"

namespace pellucor::platform::render {

class DamageTracker {
  public:
    // An element's subtree as last seen: the area it can paint and one
    // signature of what it draws (equal means the same pixels).
    struct Subtree {
        Rect ink;
        std::uint64_t signature = 0;
        // How many elements it holds, itself included.
        std::uint32_t elements = 1;
        // Something in it reads what the drawing holds beneath it (a frost
        // within the window), or blends with it (a blend mode outside any
        // layer of the subtree's own): drawn alone into a layer of its own,
        // it would give other pixels.
        bool readsBeneath = false;
        bool blendsBeneath = false;
        // The signature of the element alone and the order of its children.
        std::uint64_t ownSignature = 0;
        bool drawsAlone() const { return !readsBeneath && !blendsBeneath; }
    };

    DamageTracker();
    ~DamageTracker();
    DamageTracker(const DamageTracker&) = delete;
    DamageTracker& operator=(const DamageTracker&) = delete;

    // Compares `root` with the tree seen last and returns the damage in the
    // tree's coordinates. The first tree, or one after `reset`, is damaged
    // everywhere inside `bounds`. `outerClip`: the drawing sits inside a clip
    // of the caller's (a window's corners), so layers that blur their content
    // cannot be drawn free of the damage clip and take their whole area.
    std::vector<Rect> update(const ui::Element& root, const Rect& bounds, bool outerClip = false);
    // The next update visits the whole tree and damages everything.
    void reset();
    // The next update damages everything but compares the tree with its
    // records as any update does: the pixels are drawn again, and what the
    // records hold of the tree is still true.
    void damageEverything() { damageEverything_ = true; }
    // As `reset`, and forgets every record (no tree is shown any more).
    void clear();
    bool isFull() const { return full_; }
    // The bounds of the last update, in the tree's coordinates.
    const Rect& bounds() const { return bounds_; }

    // The subtree of an element of the tree last seen; null for an element
    // the tracker did not meet (the body of a backdrop, another tree).
    const Subtree* subtreeOf(const ui::Element& e) const;
    // The identities whose records the last update dropped: what the tree no
    // longer holds (an identity may still be held by a sibling of the same).
    const std::vector<std::string>& removedIdentities() const { return removed_; }

  private:
    struct Record;
    enum class Visit {
        changed,     // what the stamps say changed since the last update
        ink,         // everything's ink, as something above maps it differently
        everything,  // everything, signed again
    };

    void visit(const ui::Element& e, Record& r, bool added, Visit mode);
    void matchChildren(const ui::Element& e, Record& r);
    void drop(std::unique_ptr<Record> r);
    void place(Record& r, const ui::Element& e, bool indexEmptied);
    void setRead(Record& r, const Rect* read);
    void addDamage(const Rect& r);
    std::unique_ptr<Record> makeRecord(const std::string& identity);

    std::unique_ptr<Record> root_;
    const ui::Element* rootElement_ = nullptr;
    // Each element met to its record; an entry whose element is gone is
    // dropped before an element made at the same address can be looked up.
    AddressIndex<ui::Element, Record> byElement_;
    std::vector<Record*> readers_;
    std::vector<std::string> removed_;
    std::uint64_t seenStamp_ = 0;
    std::uint64_t outsideInkKey_ = 0;
    std::uint64_t nextSerial_ = 0;
    Rect bounds_;
    std::vector<Rect> damage_;
    // The ancestors of the element being visited that map its ink, outermost first.
    std::vector<const ui::Element*> inkMappers_;
    bool outerClip_ = false;
    bool full_ = true;
    bool seen_ = false;
    bool damageEverything_ = false;
};

// Merges overlapping rectangles (and ones whose union wastes little) so the
// damage stays a short list.
std::vector<Rect> mergeDamage(std::vector<Rect> rects);

}  // namespace pellucor::platform::render
