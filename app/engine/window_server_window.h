#pragma once

// Windows as the window server describes them, and the queries built on
// them: all windows, the windows on screen, given windows, the window under
// a point, whether a process is another application we may manage, and
// where Stage Manager's strip of recent applications shows. Every query reads
// the window server afresh, on the caller's thread.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "layout/snap_screen.h"
#include "layout/space_flip.h"
#include "platform/foundation/preferences_storage.h"
#include "platform/foundation/property_value.h"
#include "platform/geometry/geometry.h"

namespace pellucor {

struct WindowServerWindow {
    std::uint32_t windowID = 0;
    std::int32_t pid = 0;
    // 0 is the layer of ordinary application windows.
    std::int64_t level = 0;
    TopLeftRect bounds;
    bool onScreen = false;
    std::optional<std::string> ownerName;
    double alpha = 1.0;

    // None without a window number or owner that fits its width.
    static std::optional<WindowServerWindow> fromDescription(const platform::PropertyDictionary& info);

    static std::vector<WindowServerWindow> list(unsigned options);
    static std::vector<WindowServerWindow> allWindows();
    static std::vector<WindowServerWindow> onScreenWindows();
    // The first description of each number wins.
    static std::map<std::uint32_t, WindowServerWindow> describe(const std::vector<std::uint32_t>& windows);
    // The front-most ordinary window of another process containing the point.
    static std::optional<WindowServerWindow> atPoint(TopLeftPoint point);
    // False for 0 or less, this process and another copy of this program.
    static bool isOtherApp(std::int32_t pid);

    // Stage Manager's settings, read from the other applications' domains.
    static bool stageManagerEnabled(platform::PreferencesStorage& storage);
    static bool stageStripShown(platform::PreferencesStorage& storage);
    static bool stageStripOnRight(platform::PreferencesStorage& storage, bool rightToLeftLanguage);

    friend bool operator==(const WindowServerWindow&, const WindowServerWindow&) = default;
};

// The name the window server gives Stage Manager's process.
inline constexpr const char* stageManagerOwnerName = "WindowManager";

// Whether the user's first language is written right to left (from LANGUAGE,
// LC_ALL, LC_MESSAGES or LANG).
bool currentLanguageIsRightToLeft();

// For each screen (bottom-left frames) that shows Stage Manager's strip, its
// strip, by index.
std::map<int, StageStrip> visibleStageStrips(const std::vector<Rect>& screens, const SpaceFlip& flip,
                                             platform::PreferencesStorage& storage,
                                             bool rightToLeftLanguage = currentLanguageIsRightToLeft());

}  // namespace pellucor
