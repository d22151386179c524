#include "platform/render/text_engine.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>

namespace pellucor::platform::render {

namespace {

struct LayoutDeleter {
    void operator()(PangoLayout* l) const { g_object_unref(l); }
};
using LayoutPtr = std::unique_ptr<PangoLayout, LayoutDeleter>;

bool familyInstalled(PangoFontMap* map, const char* name) {
    PangoFontFamily** families = nullptr;
    int count = 0;
    pango_font_map_list_families(map, &families, &count);
    bool found = false;
    for (int i = 0; i < count && !found; ++i)
        found = g_ascii_strcasecmp(pango_font_family_get_name(families[i]), name) == 0;
    g_free(families);
    return found;
}

PangoWeight toPangoWeight(int weight) { return static_cast<PangoWeight>(std::clamp(weight, 100, 1000)); }

void configureContext(PangoContext* context) {
    // Unhinted metrics keep widths the same at every scale.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(context, options);
    cairo_font_options_destroy(options);
    pango_cairo_context_set_resolution(context, 72);
}

// Scripts whose letters keep their shapes beside any neighbour.
bool shapesAlone(gunichar c) {
    switch (g_unichar_get_script(c)) {
        case G_UNICODE_SCRIPT_COMMON:
        case G_UNICODE_SCRIPT_INHERITED:
        case G_UNICODE_SCRIPT_LATIN:
        case G_UNICODE_SCRIPT_GREEK:
        case G_UNICODE_SCRIPT_CYRILLIC:
        case G_UNICODE_SCRIPT_ARMENIAN:
        case G_UNICODE_SCRIPT_GEORGIAN:
        case G_UNICODE_SCRIPT_HAN:
        case G_UNICODE_SCRIPT_HIRAGANA:
        case G_UNICODE_SCRIPT_KATAKANA:
            return true;
        default:
            return false;
    }
}

// Pango breaks a word too long for its line by shaping the rest of its run
// again for every line, so a long run with no place to break costs the
// square of its length. Within such a run an attribute ends a run every so
// many characters, where a cursor may stand: each break then shapes one
// short run. Only letters that shape alone are cut apart
// (Pango misjudges the width of a joining script's line across a run's end);
// a long word in another script keeps Pango's own cost.
void boundLongRuns(std::string_view text, PangoAttrList* attrs) {
    constexpr int longest = 64, piece = 32;
    if (text.size() <= std::size_t(longest)) return;
    const int characters = int(g_utf8_strlen(text.data(), gssize(text.size())));
    std::vector<PangoLogAttr> logAttrs(std::size_t(characters) + 1);
    pango_get_log_attrs(text.data(), int(text.size()), -1, pango_language_get_default(), logAttrs.data(),
                        characters + 1);
    std::vector<guint> bounds;
    int sinceBreak = 0, sincePiece = 0;
    const char* at = text.data();
    for (std::size_t i = 0; i < std::size_t(characters); ++i, at = g_utf8_next_char(at)) {
        const PangoLogAttr& here = logAttrs[i];
        if (here.is_line_break || here.is_white || !shapesAlone(g_utf8_get_char(at))) sinceBreak = 0;
        ++sinceBreak, ++sincePiece;
        if (sinceBreak > longest && sincePiece > piece && here.is_cursor_position) {
            bounds.push_back(guint(at - text.data()));
            sincePiece = 0;
        }
    }
    // Every other piece carries an attribute that changes no letter, so a
    // run ends at each piece's ends.
    for (std::size_t k = 0; k < bounds.size(); k += 2) {
        PangoAttribute* piece = pango_attr_fallback_new(TRUE);
        piece->start_index = bounds[k];
        if (k + 1 < bounds.size()) piece->end_index = bounds[k + 1];
        pango_attr_list_insert(attrs, piece);
    }
}

// Marks past this many on one letter are not shown: a shaper places each
// mark against the ones before it, so an unbounded stack costs the square of
// its length, and its ink rises far out of its line.
constexpr int mostMarksOnOneLetter = 32;

bool extendsLetter(gunichar c) { return g_unichar_ismark(c) || c == 0x200C || c == 0x200D; }

// The text as a layout shows it: a NUL (where Pango would end the text) as
// the symbol for null, and each letter with its first marks only. Nothing
// when that is the text itself.
std::optional<std::string> shownText(std::string_view text) {
    std::optional<std::string> shown;
    int marks = 0;
    std::size_t copied = 0;  // of `text`, into `shown`
    auto replace = [&](std::size_t from, std::size_t to, std::string_view with) {
        if (!shown) shown.emplace().reserve(text.size());
        shown->append(text.substr(copied, from - copied)).append(with);
        copied = to;
    };
    for (std::size_t at = 0; at < text.size();) {
        if (text[at] == '\0') {
            replace(at, at + 1, "\u2400");
            marks = 0, ++at;
            continue;
        }
        const gunichar c = g_utf8_get_char_validated(text.data() + at, gssize(text.size() - at));
        if (c == gunichar(-1) || c == gunichar(-2)) {
            // A byte that is no character: Pango replaces it, and it ends any stack.
            marks = 0, ++at;
            continue;
        }
        const std::size_t next = at + std::size_t(g_unichar_to_utf8(c, nullptr));
        marks = extendsLetter(c) ? marks + 1 : 0;
        if (marks > mostMarksOnOneLetter) replace(at, next, {});
        at = next;
    }
    if (shown) shown->append(text.substr(copied));
    return shown;
}

LayoutPtr makeLayout(PangoContext* context, const std::string& family, const std::string& text, const FontSpec& font,
                     const TextOptions& options) {
    LayoutPtr layout(pango_layout_new(context));
    PangoFontDescription* desc = pango_font_description_new();
    pango_font_description_set_family(desc, font.monospaced ? "DejaVu Sans Mono" : family.c_str());
    pango_font_description_set_absolute_size(desc, font.size * PANGO_SCALE);
    pango_font_description_set_weight(desc, toPangoWeight(font.weight));
    pango_font_description_set_style(desc, font.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    pango_layout_set_font_description(layout.get(), desc);
    pango_font_description_free(desc);

    const std::optional<std::string> shown = shownText(text);
    const std::string& set = shown ? *shown : text;
    pango_layout_set_text(layout.get(), set.c_str(), static_cast<int>(set.size()));

    PangoAttrList* attrs = pango_attr_list_new();
    if (font.tracking != 0)
        pango_attr_list_insert(attrs, pango_attr_letter_spacing_new(int(font.tracking * PANGO_SCALE)));
    if (font.monospacedDigits) pango_attr_list_insert(attrs, pango_attr_font_features_new("tnum"));
    // Only a text of more than one line breaks a word again and again. What
    // the layout holds is the text made valid UTF-8.
    const bool wraps = options.wrap && options.lineLimit != 1;
    if (wraps && options.maxWidth && std::isfinite(*options.maxWidth)) {
        // Lines are drawn as their texts, which hold no hyphen: a word broken
        // at the line's end keeps no room for one.
        pango_attr_list_insert(attrs, pango_attr_insert_hyphens_new(FALSE));
        boundLongRuns(pango_layout_get_text(layout.get()), attrs);
    }
    pango_layout_set_attributes(layout.get(), attrs);
    pango_attr_list_unref(attrs);
    pango_layout_set_spacing(layout.get(), int(font.lineSpacing * PANGO_SCALE));
    if (options.maxWidth && std::isfinite(*options.maxWidth)) {
        pango_layout_set_width(layout.get(), int(std::max(0.0, *options.maxWidth) * PANGO_SCALE));
        pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
        if (!options.wrap) pango_layout_set_height(layout.get(), -1);
        if (options.lineLimit > 0) pango_layout_set_height(layout.get(), -options.lineLimit);
        PangoEllipsizeMode mode = options.truncation == Truncation::head     ? PANGO_ELLIPSIZE_START
                                  : options.truncation == Truncation::middle ? PANGO_ELLIPSIZE_MIDDLE
                                                                             : PANGO_ELLIPSIZE_END;
        pango_layout_set_ellipsize(layout.get(),
                                   (!options.wrap || options.lineLimit > 0) ? mode : PANGO_ELLIPSIZE_NONE);
    }
    switch (options.alignment) {
        case TextAlignment::center:
            pango_layout_set_alignment(layout.get(), PANGO_ALIGN_CENTER);
            break;
        case TextAlignment::trailing:
            pango_layout_set_alignment(layout.get(), PANGO_ALIGN_RIGHT);
            break;
        default:
            pango_layout_set_alignment(layout.get(), PANGO_ALIGN_LEFT);
            break;
    }
    return layout;
}

TextMetrics metricsOf(PangoLayout* layout) {
    TextMetrics m;
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    m.size = Size(std::ceil(double(logical.width) / PANGO_SCALE * 1000) / 1000,
                  std::ceil(double(logical.height) / PANGO_SCALE * 1000) / 1000);
    m.lines = pango_layout_get_line_count(layout);
    const char* text = pango_layout_get_text(layout);
    // Walked as the list they are: asking for each line by its number walks the list from its start.
    for (GSList* at = pango_layout_get_lines_readonly(layout); at; at = at->next) {
        const auto* line = static_cast<const PangoLayoutLine*>(at->data);
        m.lineTexts.emplace_back(text + line->start_index, static_cast<std::size_t>(line->length));
    }
    m.truncated = pango_layout_is_ellipsized(layout);
    m.firstBaseline = double(pango_layout_get_baseline(layout)) / PANGO_SCALE;
    PangoLayoutIter* iter = pango_layout_get_iter(layout);
    int last = 0;
    do {
        last = pango_layout_iter_get_baseline(iter);
    } while (pango_layout_iter_next_line(iter));
    pango_layout_iter_free(iter);
    m.lastBaseline = double(last) / PANGO_SCALE;
    return m;
}

// A line's ink above or below its own box (a stack of marks) is cut at the
// box, so it draws over no neighbour. Both boxes in Pango units from the
// layout's corner, which is at `origin`.
bool inkLeavesLine(const PangoRectangle& ink, const PangoRectangle& line) {
    return ink.height > 0 && (ink.y < line.y || ink.y + ink.height > line.y + line.height);
}

void clipToLine(cairo_t* cr, Point origin, const PangoRectangle& ink, const PangoRectangle& line) {
    // Across, glyph edges reach a pixel or so past their ink box; that stays.
    const double left = double(std::min(ink.x, line.x)) / PANGO_SCALE - 2;
    const double right = double(std::max(ink.x + ink.width, line.x + line.width)) / PANGO_SCALE + 2;
    cairo_rectangle(cr, origin.x + left, origin.y + double(line.y) / PANGO_SCALE, right - left,
                    double(line.height) / PANGO_SCALE);
    cairo_clip(cr);
}

PangoContext* measuringContext() {
    // One context for measuring; Pango contexts are not thread safe, and layout
    // runs on the main thread.
    static PangoContext* context = [] {
        PangoContext* c = pango_font_map_create_context(pango_cairo_font_map_get_default());
        configureContext(c);
        return c;
    }();
    return context;
}

}  // namespace

TextEngine& TextEngine::shared() {
    static TextEngine engine;
    return engine;
}

TextEngine::TextEngine() {
    PangoFontMap* map = pango_cairo_font_map_get_default();
    systemFamily_ = familyInstalled(map, "Inter") ? "Inter" : "DejaVu Sans";
}

namespace {
// Byte offsets of the code points of `text`, with its end.
std::vector<std::size_t> codePointStarts(const std::string& text) {
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) starts.push_back(i);
    starts.push_back(text.size());
    return starts;
}
}  // namespace

std::string TextEngine::ellipsized(const std::string& text, const FontSpec& font, double width,
                                   Truncation truncation) const {
    static const std::string ellipsis = "\u2026";
    auto starts = codePointStarts(text);
    std::size_t n = starts.size() - 1;
    auto candidate = [&](std::size_t keep) {
        switch (truncation) {
            case Truncation::head:
                return ellipsis + text.substr(starts[n - keep]);
            case Truncation::middle: {
                std::size_t front = (keep + 1) / 2, back = keep / 2;
                return text.substr(0, starts[front]) + ellipsis + text.substr(starts[n - back]);
            }
            default: {
                std::string head = text.substr(0, starts[keep]);
                while (!head.empty() && head.back() == ' ')
                    head.pop_back();
                return head + ellipsis;
            }
        }
    };
    // The most code points that still fit beside the ellipsis: first a
    // bound that no longer fits, doubling from a few, so a long text costs
    // the length of what is kept and not of itself at every step.
    auto fits = [&](std::size_t keep) { return lineWidth(candidate(keep), font) <= width + 0.001; };
    std::size_t lo = 0, hi = 16;
    while (hi < n && fits(hi)) {
        lo = hi;
        hi *= 2;
    }
    hi = std::min(hi, n);
    while (lo < hi) {
        std::size_t mid = (lo + hi + 1) / 2;
        if (fits(mid))
            lo = mid;
        else
            hi = mid - 1;
    }
    return candidate(lo);
}

TextMetrics TextEngine::measure(const std::string& utf8, const FontSpec& font, const TextOptions& options) const {
    auto layout =
        makeLayout(measuringContext(), font.family.empty() ? systemFamily_ : font.family, utf8, font, options);
    TextMetrics m = metricsOf(layout.get());
    if (m.truncated && !m.lineTexts.empty() && options.maxWidth) {
        // An ellipsized line's text runs on to the end of the paragraph; keep
        // what is shown.
        PangoLayoutLine* last = pango_layout_get_line_readonly(layout.get(), m.lines - 1);
        // From the text the layout holds, which its indices count.
        std::string rest(pango_layout_get_text(layout.get()) + last->start_index);
        if (auto newline = rest.find('\n'); newline != std::string::npos) rest.resize(newline);
        m.lineTexts.back() = ellipsized(rest, font, *options.maxWidth, options.truncation);
        // As wide as what is drawn: Pango's own cut line may leave more room.
        double widest = lineWidth(m.lineTexts.back(), font);
        int index = 0;
        for (GSList* at = pango_layout_get_lines_readonly(layout.get()); at && index + 1 < m.lines;
             at = at->next, ++index) {
            PangoRectangle line;
            pango_layout_line_get_extents(static_cast<PangoLayoutLine*>(at->data), nullptr, &line);
            widest = std::max(widest, double(line.width) / PANGO_SCALE);
        }
        m.size.width = std::ceil(widest * 1000) / 1000;
    }
    return m;
}

void TextEngine::draw(Canvas& canvas, const std::string& utf8, const FontSpec& font, RGBA color, const Rect& frame,
                      const TextOptions& options) const {
    if (canvas.insideClips_.active())
        return canvas.underClips(Rect::null(), [&] { draw(canvas, utf8, font, color, frame, options); });
    cairo_t* cr = canvas.drawingContext();
    PangoContext* context = pango_cairo_create_context(cr);
    configureContext(context);
    TextOptions fitted = options;
    if (!fitted.maxWidth) fitted.maxWidth = frame.width();
    auto layout = makeLayout(context, font.family.empty() ? systemFamily_ : font.family, utf8, font, fitted);
    cairo_save(cr);
    cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha);
    bool inkInLines = true;
    PangoLayoutIter* iter = pango_layout_get_iter(layout.get());
    do {
        PangoRectangle ink, line;
        pango_layout_iter_get_line_extents(iter, &ink, &line);
        inkInLines = !inkLeavesLine(ink, line);
    } while (inkInLines && pango_layout_iter_next_line(iter));
    pango_layout_iter_free(iter);
    if (inkInLines) {
        cairo_move_to(cr, frame.minX(), frame.minY());
        pango_cairo_show_layout(cr, layout.get());
    } else {
        // Line by line, each cut at its own box, as Pango places them.
        iter = pango_layout_get_iter(layout.get());
        do {
            PangoRectangle ink, line;
            pango_layout_iter_get_line_extents(iter, &ink, &line);
            const double baseline = double(pango_layout_iter_get_baseline(iter)) / PANGO_SCALE;
            cairo_save(cr);
            clipToLine(cr, frame.origin, ink, line);
            cairo_move_to(cr, frame.minX() + double(line.x) / PANGO_SCALE, frame.minY() + baseline);
            pango_cairo_show_layout_line(cr, pango_layout_iter_get_line_readonly(iter));
            cairo_restore(cr);
        } while (pango_layout_iter_next_line(iter));
        pango_layout_iter_free(iter);
    }
    cairo_restore(cr);
    g_object_unref(context);
}

double TextEngine::lineWidth(const std::string& utf8, const FontSpec& font) const {
    auto layout = makeLayout(measuringContext(), font.family.empty() ? systemFamily_ : font.family, utf8, font, {});
    PangoRectangle logical;
    pango_layout_get_extents(layout.get(), nullptr, &logical);
    return double(logical.width) / PANGO_SCALE;
}

double TextEngine::drawLine(Canvas& canvas, const std::string& utf8, const FontSpec& font, RGBA color,
                            Point baselineOrigin) const {
    cairo_t* cr = canvas.drawingContext();
    // One drawing context, pointed at each canvas in turn, and the lines
    // laid out on it kept: the same labels are drawn frame after frame, and
    // shaping costs more than drawing. A layout notices on its own when the
    // context's transform changed.
    static PangoContext* context = [] {
        PangoContext* c = pango_font_map_create_context(pango_cairo_font_map_get_default());
        configureContext(c);
        return c;
    }();
    // With each layout, its extents as of the context's serial: asking for
    // the ink box measures every glyph again.
    struct Line {
        LayoutPtr layout;
        unsigned serial = 0;
        PangoRectangle ink{}, logical{};
        int baseline = 0;
    };
    static std::unordered_map<std::string, Line> layouts;
    // Pango counts every update as a change and lays each line out again
    // after it; only the transform's scale and rotation and the kind of
    // surface reach the context (it drops the translation).
    static double linear[4] = {0, 0, 0, 0};
    static int surfaceType = -1;
    auto pointAt = [&](cairo_t* target) {
        cairo_matrix_t m;
        cairo_get_matrix(target, &m);
        const double now[4] = {m.xx, m.yx, m.xy, m.yy};
        const int type = cairo_surface_get_type(cairo_get_target(target));
        if (std::equal(std::begin(now), std::end(now), linear) && type == surfaceType) return;
        pango_cairo_update_context(target, context);
        std::copy(std::begin(now), std::end(now), linear);
        surfaceType = type;
    };
    pointAt(cr);
    char spec[128];
    std::snprintf(spec, sizeof spec, "%.17g|%d|%d|%d|%d|%.17g|%.17g|", font.size, font.weight, int(font.italic),
                  int(font.monospaced), int(font.monospacedDigits), font.tracking, font.lineSpacing);
    std::string key = spec + font.family + "|" + utf8;
    auto it = layouts.find(key);
    if (it == layouts.end()) {
        if (layouts.size() >= 1024) layouts.clear();
        it = layouts
                 .emplace(std::move(key),
                          Line{makeLayout(context, font.family.empty() ? systemFamily_ : font.family, utf8, font, {})})
                 .first;
    }
    Line& line = it->second;
    PangoLayout* layout = line.layout.get();
    // Serials start at one, so a new line is always measured.
    if (const unsigned serial = pango_context_get_serial(context); serial != line.serial) {
        pango_layout_get_extents(layout, &line.ink, &line.logical);
        line.baseline = pango_layout_get_baseline(layout);
        line.serial = serial;
    }
    const PangoRectangle& logical = line.logical;
    const bool cut = inkLeavesLine(line.ink, logical);
    PangoRectangle ink = line.ink;
    if (cut) {
        const int bottom = std::min(ink.y + ink.height, logical.y + logical.height);
        ink.y = std::max(ink.y, logical.y);
        ink.height = std::max(0, bottom - ink.y);
    }
    double baseline = double(line.baseline) / PANGO_SCALE;
    const Point origin{baselineOrigin.x, baselineOrigin.y - baseline};
    // Drawn from the line's kept coverage when it can be: compositing glyph
    // by glyph costs more than one mask.
    const Rect inkBox(double(ink.x) / PANGO_SCALE, double(ink.y) / PANGO_SCALE, double(ink.width) / PANGO_SCALE,
                      double(ink.height) / PANGO_SCALE);
    auto show = [&](cairo_t* target) {
        if (cut) clipToLine(target, origin, line.ink, logical);
        cairo_move_to(target, origin.x, origin.y);
        pango_cairo_show_layout(target, layout);
    };
    auto paint = [&] {
        if (canvas.paintTextBitmap(it->first, origin, inkBox, color, [&](cairo_t* bitmap) {
                pointAt(bitmap);
                show(bitmap);
            }))
            return;
        cairo_save(cr);
        cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha);
        show(cr);
        cairo_restore(cr);
    };
    // Glyph edges reach a pixel or so past their ink box.
    if (canvas.insideClips_.active())
        canvas.underClips(inkBox.offsetBy(origin.x, origin.y).insetBy(-2, -2), paint);
    else
        paint();
    return double(logical.width) / PANGO_SCALE;
}

}  // namespace pellucor::platform::render
