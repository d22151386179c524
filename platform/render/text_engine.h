#pragma once

// Text measured and drawn with the same Pango fonts, so that what layout
// measures is what the renderer draws. The system font is Inter where it is
// installed and DejaVu Sans otherwise.

#include <optional>
#include <string>
#include <vector>

#include "platform/geometry/geometry.h"
#include "platform/render/canvas.h"

namespace pellucor::platform::render {

struct FontSpec {
    std::string family;  // empty: the system font
    double size = 13;    // points
    int weight = 400;    // 100 (ultra light) ... 900 (black)
    bool italic = false;
    bool monospaced = false;        // a monospaced design
    bool monospacedDigits = false;  // tabular figures
    double tracking = 0;            // extra points between letters
    double lineSpacing = 0;         // extra points between lines
};

enum class TextAlignment { leading, center, trailing };
enum class Truncation { head, middle, tail };

struct TextMetrics {
    Size size;
    double firstBaseline = 0;  // from the top
    double lastBaseline = 0;
    int lines = 0;
    bool truncated = false;
    std::vector<std::string> lineTexts;  // each line's text as shown (a cut line with its ellipsis)
};

struct TextOptions {
    std::optional<double> maxWidth;  // none: one line as wide as it needs
    int lineLimit = 0;               // 0: no limit
    bool wrap = true;
    TextAlignment alignment = TextAlignment::leading;
    Truncation truncation = Truncation::tail;  // where the ellipsis goes
};

class TextEngine {
  public:
    static TextEngine& shared();

    // The family that the system font resolves to on this machine.
    const std::string& systemFamily() const { return systemFamily_; }

    TextMetrics measure(const std::string& utf8, const FontSpec& font, const TextOptions& options = {}) const;
    // Draws into `frame` (top-left origin), truncating with an ellipsis where
    // the line limit or the frame's width cuts it.
    void draw(Canvas& canvas, const std::string& utf8, const FontSpec& font, RGBA color, const Rect& frame,
              const TextOptions& options = {}) const;
    // Draws one line as it stands (no wrapping) with its baseline starting at
    // `baselineOrigin`; answers the line's width.
    double drawLine(Canvas& canvas, const std::string& utf8, const FontSpec& font, RGBA color,
                    Point baselineOrigin) const;
    // One line cut to `width` with an ellipsis where `truncation` says.
    std::string ellipsized(const std::string& utf8, const FontSpec& font, double width, Truncation truncation) const;
    // The width of one line as `drawLine` draws it.
    double lineWidth(const std::string& utf8, const FontSpec& font) const;

  private:
    TextEngine();
    std::string systemFamily_;
};

}  // namespace pellucor::platform::render
