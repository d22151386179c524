#pragma once

// The view layer's text measurement backed by the renderer's Pango fonts, so
// that layout measures exactly what is drawn.

#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/render/text_engine.h"
#include "platform/ui/text_measurer.h"

namespace pellucor::platform::render {

// CSS weight (100...900) of a view-layer weight.
int cssWeight(ui::Font::Weight weight);

// The renderer's font description for a view-layer text style at a scale.
FontSpec fontSpec(const ui::TextStyle& style, double scale = 1, const std::string& family = "");

class PangoTextMeasurer : public ui::TextMeasurer {
  public:
    // `family` pins the font (tests pin one so that sizes do not depend on
    // what is installed); empty: the system font.
    explicit PangoTextMeasurer(std::string family = "") : family_(std::move(family)) {}
    ui::TextLayout measure(std::string_view text, const ui::TextStyle& style,
                           std::optional<double> width) const override;

  private:
    ui::TextLayout compute(std::string_view text, const ui::TextStyle& style, std::optional<double> width) const;

    std::string family_;
    // Layout asks for the same texts at the same widths many times a pass and
    // again every pass; answers are kept (a bounded number of them).
    mutable std::mutex mutex_;
    mutable std::unordered_map<std::string, ui::TextLayout> cache_;
};

}  // namespace pellucor::platform::render
