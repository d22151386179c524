#pragma once

// Clips whose inside is known: a rounded panel's outline covers whole pixels
// everywhere but along its rim. Cairo masks every operation under a curved
// clip, however far inside it the operation lies; here the canvas clips to
// the outline's bounding box at once and applies the outline itself only to
// the operations that reach past its inside, and to a big one only on the
// bands where it does.

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/render/pixel_box.h"

typedef struct _cairo cairo_t;
typedef struct cairo_path cairo_path_t;

namespace pellucor::platform::render {

class InsideClips {
  public:
    InsideClips() = default;
    ~InsideClips();
    InsideClips(const InsideClips&) = delete;
    InsideClips& operator=(const InsideClips&) = delete;

    // Takes the path just appended to `cr` as a clip whose pixels inside
    // `inside` are wholly covered, at save level `depth`, and clips `cr` to
    // the path's bounding box. False when the transform is not a plain
    // scale and offset: the caller then clips as usual.
    bool push(cairo_t* cr, bool evenOdd, const PixelBox& inside, int depth);
    // Forgets the clips set at levels deeper than `depth`.
    void popTo(int depth);
    // A layer drawn free of the clips around it begins (at level `depth`) and ends.
    void isolate(int depth);
    void endIsolation();
    // Sets every outline now on `cr` at level `depth`, for drawing that does
    // not go through `run`.
    void harden(cairo_t* cr, int depth);
    // Whether an operation must go through `run`: false inside `run` itself.
    bool active() const;
    // No clip kept here and no operation running.
    bool none() const { return !running_ && clips_.empty(); }
    // Whether the operation `run` is running goes under an outline.
    bool masking() const { return masking_; }

    // Runs `op`, which draws only inside `bounds`, under the outlines it
    // reaches past; a big `op` that may be run more than once (`splits`) is
    // run once for its inside and once for each band around it.
    void run(cairo_t* cr, const PixelBox& bounds, const std::function<void()>& op, bool splits);

  private:
    struct Clip {
        cairo_path_t* path = nullptr;  // in user space of `matrix`
        double matrix[6] = {1, 0, 0, 1, 0, 0};
        bool evenOdd = false;
        PixelBox inside;
        int depth = 0;
        bool isolation = false;  // a boundary: clips below it do not reach past
        int hardenedAt = -1;     // the level at which the outline was set on Cairo, or none
    };
    void apply(cairo_t* cr, const Clip& clip) const;
    std::vector<Clip> clips_;
    bool running_ = false;
    bool masking_ = false;
};

}  // namespace pellucor::platform::render
