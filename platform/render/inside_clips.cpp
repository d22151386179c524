#include "platform/render/inside_clips.h"

#include <cairo.h>

#include <algorithm>

namespace pellucor::platform::render {

InsideClips::~InsideClips() {
    for (Clip& c : clips_)
        if (c.path) cairo_path_destroy(c.path);
}

bool InsideClips::push(cairo_t* cr, bool evenOdd, const PixelBox& inside, int depth) {
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    if (m.xy != 0 || m.yx != 0 || !(m.xx > 0) || !(m.yy > 0) || inside.empty()) return false;
    Clip clip;
    clip.path = cairo_copy_path(cr);
    if (!clip.path || clip.path->status != CAIRO_STATUS_SUCCESS) {
        if (clip.path) cairo_path_destroy(clip.path);
        return false;
    }
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    cairo_path_extents(cr, &x0, &y0, &x1, &y1);
    std::copy_n(&m.xx, 6, clip.matrix);
    clip.evenOdd = evenOdd;
    clip.inside = inside;
    clip.depth = depth;
    // Nothing outside the box shows; a box clip keeps Cairo on its fast paths.
    cairo_new_path(cr);
    cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
    cairo_clip(cr);
    clips_.push_back(clip);
    return true;
}

void InsideClips::popTo(int depth) {
    while (!clips_.empty() && clips_.back().depth > depth) {
        if (clips_.back().path) cairo_path_destroy(clips_.back().path);
        clips_.pop_back();
    }
    // Cairo dropped what was set on it at the deeper levels.
    for (Clip& c : clips_)
        if (c.hardenedAt > depth) c.hardenedAt = -1;
}

void InsideClips::isolate(int depth) {
    Clip boundary;
    boundary.isolation = true;
    boundary.depth = depth;
    clips_.push_back(boundary);
}

void InsideClips::endIsolation() {
    // Clips set inside the layer are gone with its save levels already.
    while (!clips_.empty() && !clips_.back().isolation) {
        if (clips_.back().path) cairo_path_destroy(clips_.back().path);
        clips_.pop_back();
    }
    if (!clips_.empty()) clips_.pop_back();
}

bool InsideClips::active() const {
    if (running_) return false;
    for (auto c = clips_.rbegin(); c != clips_.rend(); ++c) {
        if (c->isolation) return false;
        if (c->hardenedAt < 0) return true;
    }
    return false;
}

void InsideClips::apply(cairo_t* cr, const Clip& clip) const {
    cairo_matrix_t m{clip.matrix[0], clip.matrix[1], clip.matrix[2], clip.matrix[3], clip.matrix[4], clip.matrix[5]};
    cairo_set_matrix(cr, &m);
    cairo_new_path(cr);
    cairo_append_path(cr, clip.path);
    cairo_set_fill_rule(cr, clip.evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    cairo_clip(cr);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
}

void InsideClips::harden(cairo_t* cr, int depth) {
    if (!active()) return;
    cairo_matrix_t now;
    cairo_get_matrix(cr, &now);
    for (auto c = clips_.rbegin(); c != clips_.rend() && !c->isolation; ++c) {
        if (c->hardenedAt >= 0) continue;
        apply(cr, *c);
        c->hardenedAt = depth;
    }
    cairo_set_matrix(cr, &now);
    cairo_new_path(cr);
}

void InsideClips::run(cairo_t* cr, const PixelBox& bounds, const std::function<void()>& op, bool splits) {
    // The outlines `bounds` reaches past, and the part of it inside them all.
    std::vector<const Clip*> crossed;
    PixelBox inner = bounds;
    for (auto c = clips_.rbegin(); c != clips_.rend() && !c->isolation; ++c) {
        if (c->hardenedAt >= 0 || c->inside.contains(bounds)) continue;
        crossed.push_back(&*c);
        inner = inner.intersection(c->inside);
    }
    running_ = true;
    struct Done {
        bool& running;
        ~Done() { running = false; }
    } done{running_};
    if (crossed.empty()) return op();
    cairo_matrix_t now;
    cairo_get_matrix(cr, &now);
    // Runs `op` inside `box` (none: wherever it draws), under the outlines or not.
    auto under = [&](const PixelBox* box, bool outlines) {
        cairo_save(cr);
        if (box) {
            cairo_identity_matrix(cr);
            cairo_new_path(cr);
            cairo_rectangle(cr, box->x0, box->y0, box->x1 - box->x0, box->y1 - box->y0);
            cairo_clip(cr);
        }
        if (outlines)
            for (const Clip* c : crossed)
                apply(cr, *c);
        cairo_set_matrix(cr, &now);
        cairo_new_path(cr);
        masking_ = outlines;
        op();
        masking_ = false;
        cairo_restore(cr);
    };
    // A big operation mostly inside: its inside drawn unmasked, the bands
    // around it under the outlines. Clips on whole pixels leave coverage as
    // it is, so the pieces meet without a seam.
    constexpr long bigEnough = 64 * 64;
    if (!splits || bounds.area() < bigEnough || inner.area() * 2 < bounds.area()) return under(nullptr, true);
    under(&inner, false);
    for (const PixelBox& band : bounds.around(inner))
        under(&band, true);
}

}  // namespace pellucor::platform::render
