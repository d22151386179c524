/*
 * Turns colour descriptions into concrete RGBA values. A colour points at an immutable node
 * holding either plain components or a light and a dark child. The factories build such nodes,
 * `opacity` copies one with a changed factor, and resolving descends the pairs with one dark flag
 * until it meets a plain node. That flag is read from the appearance's name or given by a colour
 * scheme; shape styles and gradient stops resolve along the same path.
 */
#include "platform/ui/color.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace pellucor::platform::ui {

namespace {
// Only the characters of `name` are lowered, so the word searched for has to stay in lower case:
// "vibrantDark" matches at its "Dark".
bool isDarkName(const std::string& name) {
    constexpr std::string_view dark = "dark";
    return std::search(name.begin(), name.end(), dark.begin(), dark.end(),
                       [](unsigned char a, unsigned char b) { return std::tolower(a) == b; }) != name.end();
}
bool isLightName(const std::string& name) {
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    // Dark is ruled out first because "darkAqua" contains "aqua" too.
    return !isDarkName(name) && (lower.find("aqua") != std::string::npos || lower.find("light") != std::string::npos);
}

RGBA resolveData(const Color::Data& data, bool dark);
}  // namespace

std::optional<std::string> Appearance::bestMatch(const std::vector<std::string>& names) const {
    for (const auto& candidate : names) {
        if (candidate == name) return candidate;
    }
    // An exact name anywhere in the list beats a match by family, hence a second loop:
    // "vibrantDark" against {"aqua", "darkAqua"} passes the first loop and takes "darkAqua" here.
    for (const auto& candidate : names) {
        if (isDarkName(name) && candidate == "darkAqua") return candidate;
        if (isLightName(name) && candidate == "aqua") return candidate;
    }
    return std::nullopt;
}

// The best match among dark aqua and aqua is dark aqua exactly when the name
// reads as dark (dark aqua itself included); asked for every colour drawn, so
// without building the candidates.
bool Appearance::isDark() const { return isDarkName(name); }

Color::Color(RGBA rgba) {
    auto data = std::make_shared<Data>();
    data->rgba = rgba;
    data_ = std::move(data);
}

Color Color::sRGB(double red, double green, double blue, double opacity) {
    return Color(RGBA{red, green, blue, opacity});
}

// Bits above the lowest 24 are masked off. 0xFF8000 gives red 1, green 128/255 (about 0.502) and
// blue 0.
Color Color::hex(unsigned rgb, double opacity) {
    return sRGB(((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0, opacity);
}

Color Color::white() { return sRGB(1, 1, 1); }
Color Color::black() { return sRGB(0, 0, 0); }
Color Color::clear() { return sRGB(0, 0, 0, 0); }

Color Color::dynamic(Color light, Color dark) {
    auto data = std::make_shared<Data>();
    data->light = light.data_;
    data->dark = dark.data_;
    return Color(std::shared_ptr<const Data>(std::move(data)));
}

Color Color::opacity(double factor) const {
    auto data = std::make_shared<Data>(*data_);
    // The nodes of a pair are const and may be shared with other colours, so the factor stays on
    // the copied pair and is applied once a member is chosen.
    if (data->light) {
        data->opacity *= factor;
    } else {
        data->rgba.alpha *= factor;
    }
    return Color(std::shared_ptr<const Data>(std::move(data)));
}

namespace {
RGBA resolveData(const Color::Data& data, bool dark) {
    if (!data.light) return data.rgba;
    // The same flag goes down, so nested pairs all pick the same side, and factors multiply on the
    // way back: a member of alpha 0.8 under a pair of opacity 0.5 resolves to 0.4.
    RGBA chosen = resolveData(dark ? *data.dark : *data.light, dark);
    chosen.alpha *= data.opacity;
    return chosen;
}

bool sameData(const Color::Data* a, const Color::Data* b) {
    if (a == b) return true;
    if (!a || !b) return false;
    if (static_cast<bool>(a->light) != static_cast<bool>(b->light)) return false;
    if (!a->light) return a->rgba == b->rgba;
    return a->opacity == b->opacity && sameData(a->light.get(), b->light.get()) &&
           sameData(a->dark.get(), b->dark.get());
}
}  // namespace

RGBA Color::resolve(const Appearance& appearance) const { return resolveData(*data_, appearance.isDark()); }

RGBA Color::resolve(ColorScheme scheme) const { return resolveData(*data_, scheme == ColorScheme::dark); }

bool Color::isDynamic() const { return static_cast<bool>(data_->light); }

bool operator==(const Color& a, const Color& b) { return sameData(a.data_.get(), b.data_.get()); }

LinearGradient LinearGradient::evenly(std::vector<Color> colors, UnitPoint start, UnitPoint end) {
    LinearGradient gradient;
    gradient.startPoint = start;
    gradient.endPoint = end;
    const auto count = colors.size();
    for (std::size_t i = 0; i < count; ++i) {
        // Three colours land at 0, 0.5 and 1; a single one is put at 0, as the division would be
        // by zero.
        gradient.stops.push_back({colors[i], count > 1 ? double(i) / double(count - 1) : 0.0});
    }
    return gradient;
}

RGBA ShapeStyle::resolve(const Appearance& appearance) const {
    if (auto c = color()) return c->resolve(appearance);
    if (auto g = gradient(); g && !g->stops.empty()) return g->stops.front().color.resolve(appearance);
    return RGBA{0, 0, 0, 0};
}

}  // namespace pellucor::platform::ui
