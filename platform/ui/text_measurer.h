#pragma once

// How layout measures text. The renderer installs a measurer backed by its
// text engine; the default one is simple and deterministic so that tests can
// compute the sizes they expect: every code point advances 0.5 × the font
// size (plus tracking), a line is 1.2 × the size high (plus line spacing
// between lines) and the first baseline lies 0.95 × the size below the top.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/geometry/geometry.h"
#include "platform/ui/font.h"

namespace pellucor::platform::ui {

enum class TextAlignment { leading, center, trailing };
enum class TruncationMode { head, middle, tail };

struct TextStyle {
    Font font;
    double tracking = 0;
    double lineSpacing = 0;
    std::optional<int> lineLimit;
    double minimumScaleFactor = 1;
    TruncationMode truncation = TruncationMode::tail;
};

struct TextLayout {
    Size size;
    double firstBaseline = 0;
    double lastBaseline = 0;
    std::vector<std::string> lines;  // as drawn, after wrapping and truncation
    bool truncated = false;
    double scale = 1;  // below 1 when the minimum scale factor shrank the text
    friend bool operator==(const TextLayout&, const TextLayout&) = default;
};

class TextMeasurer {
  public:
    virtual ~TextMeasurer() = default;
    // Lays `text` out for a proposed width (none: the text's ideal, unwrapped
    // width). The result is never wider than a finite proposed width unless a
    // single character is.
    virtual TextLayout measure(std::string_view text, const TextStyle& style, std::optional<double> width) const = 0;
};

class FixedAdvanceTextMeasurer : public TextMeasurer {
  public:
    TextLayout measure(std::string_view text, const TextStyle& style, std::optional<double> width) const override;

    static double advance(const Font& font) { return font.size * 0.5; }
    static double lineHeight(const Font& font) { return font.size * 1.2; }
    static double ascent(const Font& font) { return font.size * 0.95; }
};

// Code points of UTF-8 text (malformed bytes count one each).
std::vector<std::string> codePoints(std::string_view text);

}  // namespace pellucor::platform::ui
