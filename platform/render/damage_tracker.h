#pragma once

// What changed on screen between two drawings of a view tree. Each element
// leaves a signature of what it draws (its node, environment, presented
// values and text) and the area it can paint (its frame grown by strokes,
// shadows and blurs, mapped through the offsets, scales and rotations around
// it). A changed, added or removed element damages its whole subtree's old and
// new areas; the damage is kept as a few whole-point rectangles, so clips
// drawn at 1x or 2x fall on pixel edges.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/geometry/geometry.h"
#include "platform/ui/element.h"
#include "platform/ui/identity_hash.h"

namespace pellucor::platform::render {

class DamageTracker {
  public:
    // Compares `root` with the tree seen last and returns the damage in the
    // tree's coordinates. The first tree, or one after `reset`, is damaged
    // everywhere inside `bounds`. `outerClip`: the drawing sits inside a clip
    // of the caller's (a window's corners), so layers that blur their content
    // cannot be drawn free of the damage clip and take their whole area.
    std::vector<Rect> update(const ui::Element& root, const Rect& bounds, bool outerClip = false);
    void reset();
    bool isFull() const { return full_; }
    // Whether the tree last seen holds an element of this identity.
    bool contains(const std::string& identity) const { return records_.count(identity) > 0; }

    // The area each element's subtree can paint, of the tree last seen.
    const std::unordered_map<const ui::Element*, Rect>& subtreeInk() const { return subtreeInk_; }
    // What each subtree draws, as one signature: equal means the same pixels.
    const std::unordered_map<const ui::Element*, std::uint64_t>& subtreeSignatures() const {
        return subtreeSignatures_;
    }

  private:
    struct Record {
        std::uint64_t signature = 0;
        Rect ink;                // this element's own paint
        Rect subtreeInk;         // with everything inside it
        std::uint64_t seen = 0;  // the last update that met it
    };
    struct Visited {
        Rect ink;
        std::uint64_t signature = 0;
    };

    Visited visit(const ui::Element& e, bool outerClip);
    void addDamage(const Rect& r);

    ui::IdentityMap<Record> records_;
    std::unordered_map<const ui::Element*, Rect> subtreeInk_;
    std::unordered_map<const ui::Element*, std::uint64_t> subtreeSignatures_;
    std::uint64_t generation_ = 0;
    Rect bounds_;
    std::vector<Rect> damage_;
    // What blurs or frosts what lies around its pixels reads these areas.
    std::vector<Rect> reads_;
    // The ancestors of the element being visited that map its ink, outermost first.
    std::vector<const ui::Element*> inkMappers_;
    bool full_ = true;
    bool seen_ = false;
};

// Merges overlapping rectangles (and ones whose union wastes little) so the
// damage stays a short list.
std::vector<Rect> mergeDamage(std::vector<Rect> rects);

}  // namespace pellucor::platform::render
