/*
 * Measures text for the view layer with the renderer's text engine and remembers the answers. A
 * request is turned into a byte key and looked up; on a miss the style is translated into the
 * engine's font and options, measured, shrunk if the style allows it, and stored. The cache is
 * guarded by a mutex, so measuring may happen on several threads.
 */
#include "platform/render/pango_text_measurer.h"

#include <algorithm>

namespace pellucor::platform::render {

namespace {
TextOptions optionsFor(const ui::TextStyle& style, std::optional<double> width) {
    TextOptions o;
    o.maxWidth = width;
    // An unset limit and a negative one both reach the engine as 0.
    o.lineLimit = std::max(0, style.lineLimit.value_or(0));
    switch (style.truncation) {
        case ui::TruncationMode::head:
            o.truncation = Truncation::head;
            break;
        case ui::TruncationMode::middle:
            o.truncation = Truncation::middle;
            break;
        default:
            o.truncation = Truncation::tail;
            break;
    }
    return o;
}
}  // namespace

// Here `ultraLight` is the lightest and `thin` comes next, the reverse of the usual CSS names for
// 100 and 200. The return after the switch serves values outside the enumeration.
int cssWeight(ui::Font::Weight w) {
    switch (w) {
        case ui::Font::Weight::ultraLight:
            return 100;
        case ui::Font::Weight::thin:
            return 200;
        case ui::Font::Weight::light:
            return 300;
        case ui::Font::Weight::regular:
            return 400;
        case ui::Font::Weight::medium:
            return 500;
        case ui::Font::Weight::semibold:
            return 600;
        case ui::Font::Weight::bold:
            return 700;
        case ui::Font::Weight::heavy:
            return 800;
        case ui::Font::Weight::black:
            return 900;
    }
    return 400;
}

FontSpec fontSpec(const ui::TextStyle& style, double scale, const std::string& family) {
    FontSpec f;
    f.family = family;
    // Size, tracking and line spacing shrink together, so the text keeps its proportions: size 20
    // with tracking 1 becomes 10 and 0.5 at scale 0.5.
    f.size = style.font.size * scale;
    f.weight = cssWeight(style.font.weight);
    f.monospaced = style.font.design == ui::Font::Design::monospaced;
    f.monospacedDigits = style.font.monospacedDigits;
    f.tracking = style.tracking * scale;
    f.lineSpacing = style.lineSpacing * scale;
    return f;
}

ui::TextLayout PangoTextMeasurer::measure(std::string_view text, const ui::TextStyle& style,
                                          std::optional<double> width) const {
    // The style's numbers as their bytes: formatting them as text cost more
    // than the look-up they key.
    std::string key;
    key.reserve(text.size() + 96);
    // Each value takes a fixed number of bytes, so with the text appended last two different
    // requests cannot run together into one key. A new style field that affects measuring must be
    // added here, or stale layouts are returned. The family is not needed: it is fixed for each
    // measurer, and so is its cache.
    auto add = [&key](auto value) { key.append(reinterpret_cast<const char*>(&value), sizeof value); };
    add(style.font.size);
    add(static_cast<int>(style.font.weight));
    add(static_cast<int>(style.font.design));
    add(style.font.monospacedDigits);
    add(style.tracking);
    add(style.lineSpacing);
    add(style.lineLimit.value_or(-1));
    add(style.minimumScaleFactor);
    add(static_cast<int>(style.truncation));
    // Kept apart from the width itself, since no width and a width of 0 are different requests.
    add(width.has_value());
    add(width.value_or(0));
    key += text;
    {
        std::lock_guard lock(mutex_);
        if (auto it = cache_.find(key); it != cache_.end()) return it->second;
    }
    // Computed outside the lock, so that a slow measurement does not hold up other threads. Two
    // threads may compute the same text; `emplace` then keeps the first entry, and both return
    // their own result.
    ui::TextLayout layout = compute(text, style, width);
    std::lock_guard lock(mutex_);
    // Emptied as a whole when full, which needs no record of use; later requests fill it again.
    if (cache_.size() >= 4096) cache_.clear();
    cache_.emplace(std::move(key), layout);
    return layout;
}

ui::TextLayout PangoTextMeasurer::compute(std::string_view text, const ui::TextStyle& style,
                                          std::optional<double> width) const {
    const auto& engine = TextEngine::shared();
    std::string s(text);
    TextOptions options = optionsFor(style, width);
    double scale = 1;
    TextMetrics m = engine.measure(s, fontSpec(style, 1, family_), options);
    // Shrink towards the minimum scale before truncating.
    if (m.truncated && style.minimumScaleFactor < 1) {
        // The floor keeps a minimum of zero or less from asking for a font of no size.
        double lo = std::max(0.01, style.minimumScaleFactor), hi = 1;
        TextMetrics best = engine.measure(s, fontSpec(style, lo, family_), options);
        scale = lo;
        // Text that is cut off even at the smallest scale stays at that scale, truncated.
        if (!best.truncated) {
            // Halves the range between a scale that fits and one that does not. From 0.5 to 1 it
            // tries 0.75, then 0.875 if that fitted; twelve steps narrow the range to about
            // 0.0001. `lo` and `best` move together, so the scale returned is the one its metrics
            // were measured at.
            for (int i = 0; i < 12; ++i) {
                double mid = (lo + hi) / 2;
                TextMetrics t = engine.measure(s, fontSpec(style, mid, family_), options);
                if (t.truncated)
                    hi = mid;
                else
                    lo = mid, best = t;
            }
            scale = lo;
        }
        m = best;
    }
    ui::TextLayout out;
    out.size = m.size;
    out.firstBaseline = m.firstBaseline;
    out.lastBaseline = m.lastBaseline;
    out.lines = m.lineTexts;
    out.truncated = m.truncated;
    out.scale = scale;
    return out;
}

}  // namespace pellucor::platform::render
