#pragma once

// Fonts as the views name them: the system font at a size, weight and design,
// optionally with monospaced digits.

#include <string>

namespace pellucor::platform::ui {

struct Font {
    enum class Weight { ultraLight, thin, light, regular, medium, semibold, bold, heavy, black };
    enum class Design { standard, rounded, monospaced, serif };

    double size = 13;
    Weight weight = Weight::regular;
    Design design = Design::standard;
    bool monospacedDigits = false;

    static Font system(double size, Weight weight = Weight::regular, Design design = Design::standard) {
        return Font{size, weight, design, false};
    }
    static Font body() { return system(13); }

    Font monospacedDigit() const {
        Font f = *this;
        f.monospacedDigits = true;
        return f;
    }
    Font withWeight(Weight w) const {
        Font f = *this;
        f.weight = w;
        return f;
    }

    friend bool operator==(const Font&, const Font&) = default;
};

std::string toString(Font::Weight weight);

}  // namespace pellucor::platform::ui
