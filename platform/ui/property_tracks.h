#pragma once

// The animated properties of one element: for each, the value it is heading
// to and the run that gets it there, if one is under way.

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

#include "platform/ui/animation.h"

namespace pellucor::platform::ui {

enum class AnimatedProperty { frame, opacity, color, scale, rotation, transition, content };
inline constexpr std::size_t kAnimatedPropertyCount = 7;

struct PropertyTrack {
    std::vector<double> target;
    std::optional<AnimatedValue> run;
    bool isUnset() const { return target.empty() && !run; }
};

class PropertyTracks {
  public:
    PropertyTrack& operator[](AnimatedProperty property) { return tracks_[static_cast<std::size_t>(property)]; }
    // The track when the property has ever been given a value.
    PropertyTrack* find(AnimatedProperty property) {
        auto& track = (*this)[property];
        return track.isUnset() ? nullptr : &track;
    }
    auto begin() { return tracks_.begin(); }
    auto end() { return tracks_.end(); }

  private:
    std::array<PropertyTrack, kAnimatedPropertyCount> tracks_;
};

}  // namespace pellucor::platform::ui
