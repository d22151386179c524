#pragma once

// The maker's dawn picture: a night-to-dawn sky with stars, a warm sun glow
// low on the right and five layers of rolling hills with mist between them,
// kept as the text of a vector picture and decoded into an image once per
// process, on first use from any thread. Absent for good when the picture
// cannot be decoded.

#include <functional>
#include <mutex>
#include <optional>
#include <string_view>

#include "platform/ui/view.h"

namespace pellucor {

// An image made once, by the first reader; later readers get the same result.
class OnceImage {
  public:
    using Decoder = std::function<std::optional<platform::ui::Image>()>;
    const std::optional<platform::ui::Image>& get(const Decoder& decode);

  private:
    std::once_flag once_;
    std::optional<platform::ui::Image> image_;
};

struct PellucorDawn {
    PellucorDawn() = delete;
    // 2560 × 1664 points.
    static const std::optional<platform::ui::Image>& image();
    static std::string_view svgText();
};

}  // namespace pellucor
