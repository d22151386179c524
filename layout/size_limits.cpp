#include "layout/size_limits.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "layout/hash_mix.h"

namespace pellucor {
namespace {

using nlohmann::json;

bool reachesArea(Size size, Size area) {
    return size.width >= SizeLimits::untrustedShare * area.width &&
           size.height >= SizeLimits::untrustedShare * area.height;
}

// The whole-point minimum an axis proves, or 0 when the window took what it
// was asked (or less). A reading that is not a finite number proves nothing.
double overshoot(double asked, double got) {
    if (!std::isfinite(got)) return 0;
    return got > asked + SizeLimits::readBackTolerance ? std::ceil(got) : 0;
}

// A maximum component of 0 or less bounds nothing, so it must not win over a
// real bound from the other side: the smaller of two such values would drop it.
double tighterMaximum(double a, double b) {
    if (!(a > 0)) return b;
    if (!(b > 0)) return a;
    return std::min(a, b);
}

json sizeToJson(Size size) { return json::array({size.width, size.height}); }

Size sizeFromJson(const json& j) {
    if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number()) {
        throw json::type_error::create(302, "a size must be an array of two numbers", &j);
    }
    const Size size(j[0].get<double>(), j[1].get<double>());
    if (!std::isfinite(size.width) || !std::isfinite(size.height)) {
        throw json::out_of_range::create(406, "a size must be finite", &j);
    }
    return size;
}

}  // namespace

bool SizeLimits::isFixed() const { return maximum && *maximum == minimum; }

bool SizeLimits::isTrusted(Size area) const { return !reachesArea(minimum, area); }

SizeLimits SizeLimits::merged(const SizeLimits& other) const {
    SizeLimits out{Size(std::max(minimum.width, other.minimum.width), std::max(minimum.height, other.minimum.height)),
                   std::nullopt};
    if (!maximum) {
        out.maximum = other.maximum;
    } else if (!other.maximum) {
        out.maximum = maximum;
    } else {
        out.maximum = Size(tighterMaximum(maximum->width, other.maximum->width),
                           tighterMaximum(maximum->height, other.maximum->height));
    }
    return out;
}

std::optional<SizeLimits> SizeLimits::learned(const std::optional<SizeLimits>& known, Size asked, Size got, Size area) {
    const Size proven(overshoot(asked.width, got.width), overshoot(asked.height, got.height));
    if (proven.width <= 0 && proven.height <= 0) return std::nullopt;
    // A window that ends up nearly as large as the screen says more about the
    // screen than about the window's minimum.
    if (reachesArea(proven, area)) return std::nullopt;
    if (!known) return SizeLimits{proven, std::nullopt};

    const Size merged(std::max(known->minimum.width, proven.width), std::max(known->minimum.height, proven.height));
    if (reachesArea(merged, area)) return std::nullopt;
    if (merged == known->minimum) return std::nullopt;
    return SizeLimits{merged, known->maximum};
}

void to_json(json& j, const SizeLimits& limits) {
    j = json::object();
    j["minimum"] = sizeToJson(limits.minimum);
    if (limits.maximum) j["maximum"] = sizeToJson(*limits.maximum);
}

void from_json(const json& j, SizeLimits& limits) {
    limits.minimum = sizeFromJson(j.at("minimum"));
    limits.maximum.reset();
    if (auto it = j.find("maximum"); it != j.end()) limits.maximum = sizeFromJson(*it);
}

}  // namespace pellucor

std::size_t std::hash<pellucor::SizeLimits>::operator()(const pellucor::SizeLimits& limits) const noexcept {
    std::size_t h = 0;
    pellucor::hashMix(h, limits.minimum.width);
    pellucor::hashMix(h, limits.minimum.height);
    if (!limits.maximum) {
        pellucor::hashMix(h, 0);
    } else {
        pellucor::hashMix(h, 1);
        pellucor::hashMix(h, limits.maximum->width);
        pellucor::hashMix(h, limits.maximum->height);
    }
    return h;
}
