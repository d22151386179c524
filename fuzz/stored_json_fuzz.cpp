// The window manager's JSON preferences (layouts, shortcuts, the Todo strip,
// snap areas) are stored text another process or a damaged file may change:
// every reader gives a value or none and never throws, and what it reads
// writes back to something it reads again.

#include <cstddef>
#include <cstdint>
#include <span>

#include "app/core/mosaq_preferences.h"
#include "layout/key_shortcut.h"
#include "layout/saved_layout.h"
#include "layout/snap_area_layout.h"
#include "layout/stored_json.h"
#include "layout/todo_strip.h"

using namespace pellucor;

namespace {

void readEveryWay(const nlohmann::json& value) {
    if (auto layout = SavedLayout::fromJson(value); layout && !SavedLayout::fromJson(layout->toJson()))
        __builtin_trap();
    if (auto areas = SnapAreaLayout::fromJson(value); areas && !SnapAreaLayout::fromJson(areas->toJson()))
        __builtin_trap();
    (void)KeyShortcut::fromJson(value);
    (void)TodoStrip::fromJson(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::span<const std::uint8_t> bytes(data, size);
    platform::Data stored(data, data + size);
    (void)MosaqPreferences::readShortcutOverrides(stored);
    auto value = parseStoredJson(bytes);
    if (!value) return 0;
    readEveryWay(*value);
    if (value->is_array() || value->is_object())
        for (const auto& element : *value)
            readEveryWay(element);
    return 0;
}
