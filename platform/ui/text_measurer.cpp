/*
 * Measures text by plain arithmetic on the font size, counting code points. The text is split at
 * newlines, shrunk if the style allows it, wrapped to a number of characters per line, cut to the
 * line limit and marked with an ellipsis. Only then are the size and baselines taken from the
 * finished lines. The order matters, because the scale decides how many characters fit on a line.
 */
#include "platform/ui/text_measurer.h"

#include <algorithm>
#include <cmath>

namespace pellucor::platform::ui {

std::string toString(Font::Weight weight) {
    switch (weight) {
        case Font::Weight::ultraLight:
            return "ultraLight";
        case Font::Weight::thin:
            return "thin";
        case Font::Weight::light:
            return "light";
        case Font::Weight::regular:
            return "regular";
        case Font::Weight::medium:
            return "medium";
        case Font::Weight::semibold:
            return "semibold";
        case Font::Weight::bold:
            return "bold";
        case Font::Weight::heavy:
            return "heavy";
        case Font::Weight::black:
            return "black";
    }
    return "regular";
}

// The lead byte gives the length of a sequence. It falls back to one byte if the sequence would
// run past the end or a following byte is not a continuation byte. Each byte lands in exactly one
// piece, so joining the pieces gives the text back.
std::vector<std::string> codePoints(std::string_view text) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t len = 1;
        if (c >= 0xF0)
            len = 4;
        else if (c >= 0xE0)
            len = 3;
        else if (c >= 0xC0)
            len = 2;
        if (i + len > text.size()) len = 1;
        for (std::size_t k = 1; k < len; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) {
                len = 1;
                break;
            }
        }
        out.emplace_back(text.substr(i, len));
        i += len;
    }
    return out;
}

namespace {

// Tracking is counted after the last character too: advance 5 and tracking 1 make three characters
// 18 wide.
struct Metrics {
    double advance;
    double tracking;
    double width(std::size_t count) const { return count == 0 ? 0 : count * (advance + tracking); }
};

std::string join(const std::vector<std::string>& cps, std::size_t from, std::size_t to) {
    std::string s;
    for (std::size_t i = from; i < to; ++i)
        s += cps[i];
    return s;
}

// Greedy word wrap of one paragraph into lines of at most `maxChars` code points.
void wrapParagraph(const std::vector<std::string>& cps, std::size_t maxChars, std::vector<std::string>& lines) {
    // An empty paragraph still gives a line, so a blank line keeps its height.
    if (cps.empty()) {
        lines.emplace_back();
        return;
    }
    std::size_t start = 0;
    while (start < cps.size()) {
        if (cps.size() - start <= maxChars) {
            lines.push_back(join(cps, start, cps.size()));
            return;
        }
        std::size_t end = start + maxChars;
        std::size_t breakAt = end;
        // The search starts one past the last character that fits, because a space there is
        // dropped anyway: with maxChars 5, "hello world" breaks at index 5 into "hello" and
        // "world".
        for (std::size_t k = end; k > start; --k) {
            if (cps[k] == " ") {
                breakAt = k;
                break;
            }
        }
        if (breakAt == end && cps[end] != " ") {
            // No space within the line: break inside the word.
            lines.push_back(join(cps, start, end));
            start = end;
        } else {
            lines.push_back(join(cps, start, breakAt));
            start = breakAt + 1;
        }
    }
}

}  // namespace

TextLayout FixedAdvanceTextMeasurer::measure(std::string_view text, const TextStyle& style,
                                             std::optional<double> proposedWidth) const {
    // A width that is not finite counts as none. Kept as a flag and a plain
    // value: GCC's flow analysis loses track of an optional reset here.
    const bool bounded = proposedWidth && std::isfinite(*proposedWidth);
    const double available = bounded ? *proposedWidth : 0;
    TextLayout layout;
    double scale = 1;
    Font font = style.font;
    Metrics m{advance(font), style.tracking};

    // Starting with one paragraph gives even an empty text one line.
    std::vector<std::vector<std::string>> paragraphs(1);
    for (auto& cp : codePoints(text)) {
        if (cp == "\n") {
            paragraphs.emplace_back();
        } else {
            paragraphs.back().push_back(cp);
        }
    }
    std::size_t longest = 0;
    for (auto& p : paragraphs)
        longest = std::max(longest, p.size());

    // Shrink a text that does not fit its width, down to the minimum scale.
    if (bounded && style.minimumScaleFactor < 1 && m.width(longest) > available && longest > 0) {
        // Ten characters at size 20 without tracking are 100 wide. A width of 80 gives scale 0.8,
        // or 0.9 if that is the minimum. Tracking shrinks along with the font, so the whole width
        // follows the scale.
        scale = std::max(style.minimumScaleFactor, available / m.width(longest));
        font.size *= scale;
        m = Metrics{advance(font), style.tracking * scale};
    }

    std::size_t maxChars = std::numeric_limits<std::size_t>::max();
    if (bounded) {
        const double step = m.advance + m.tracking;
        // At least one character per line keeps the wrapping moving forward in a very narrow
        // width. The small term lets a quotient like 2.9999999999 count as 3 when the characters
        // fit exactly.
        maxChars =
            step > 0 ? std::max<std::size_t>(1, static_cast<std::size_t>(std::floor(available / step + 1e-9))) : 1;
    }
    // With a limit of one, the paragraph stays whole so that the cut below can follow the
    // truncation mode.
    const bool singleLine = style.lineLimit && *style.lineLimit == 1;
    std::vector<std::string> lines;
    for (auto& p : paragraphs) {
        if (singleLine || !bounded) {
            lines.push_back(join(p, 0, p.size()));
        } else {
            wrapParagraph(p, maxChars, lines);
        }
    }
    if (style.lineLimit && *style.lineLimit >= 1 && lines.size() > static_cast<std::size_t>(*style.lineLimit)) {
        lines.resize(*style.lineLimit);
        layout.truncated = true;
    }
    // Truncate lines wider than the width with an ellipsis.
    for (auto& line : lines) {
        auto cps = codePoints(line);
        if (cps.size() > maxChars) {
            layout.truncated = true;
            // One place goes to the ellipsis: with maxChars 5, "abcdefgh" becomes "abcd…", "…efgh"
            // or "ab…gh".
            const std::size_t keep = maxChars > 1 ? maxChars - 1 : 0;
            switch (style.truncation) {
                case TruncationMode::tail: {
                    std::size_t end = keep;
                    while (end > 0 && cps[end - 1] == " ")
                        --end;
                    line = join(cps, 0, end) + "…";
                    break;
                }
                case TruncationMode::head:
                    line = "…" + join(cps, cps.size() - keep, cps.size());
                    break;
                case TruncationMode::middle: {
                    const std::size_t front = (keep + 1) / 2;
                    line = join(cps, 0, front) + "…" + join(cps, cps.size() - (keep - front), cps.size());
                    break;
                }
            }
        }
    }
    // Lines dropped by the limit leave a last line without a mark of its own. It gets one here,
    // giving up a character if the line is full.
    if (layout.truncated && !lines.empty() && bounded && style.lineLimit &&
        lines.size() == std::size_t(*style.lineLimit)) {
        auto cps = codePoints(lines.back());
        if (cps.empty() || cps.back() != "…") {
            if (cps.size() >= maxChars && !cps.empty()) cps.pop_back();
            lines.back() = join(cps, 0, cps.size()) + "…";
        }
    }
    double w = 0;
    for (auto& line : lines)
        w = std::max(w, m.width(codePoints(line).size()));
    // A single character wider than the width keeps its own width.
    if (bounded) w = std::min(w, std::max(available, m.advance + m.tracking));
    const double lineHeight = FixedAdvanceTextMeasurer::lineHeight(font);
    const double n = static_cast<double>(lines.size());
    // Three lines at size 10 with spacing 2 are 3 × 12 + 2 × 2 = 40 high, and the last baseline
    // lies at 2 × 14 + 9.5 = 37.5.
    layout.size = Size(w, n * lineHeight + std::max(0.0, n - 1) * style.lineSpacing);
    layout.firstBaseline = ascent(font);
    layout.lastBaseline = (n - 1) * (lineHeight + style.lineSpacing) + ascent(font);
    layout.lines = std::move(lines);
    layout.scale = scale;
    return layout;
}

}  // namespace pellucor::platform::ui
