// The window manager's JSON preferences (layouts, shortcuts, the Todo strip,
// snap areas) are stored text another process or a damaged file may change:
// every reader gives a value or none and never throws, and what it reads
// writes back to something it reads again. A list read element by element
// finds each element whole, however deep, and its elements written back
// read as the same elements.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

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

void splitEveryWay(std::string_view text) {
    auto elements = storedJsonArrayElements(text);
    if (!elements) return;
    std::string joined = "[";
    for (std::size_t i = 0; i < elements->size(); ++i) {
        if (!nlohmann::json::accept((*elements)[i])) __builtin_trap();
        joined += (i == 0 ? "" : ",") + std::string((*elements)[i]);
    }
    joined += "]";
    auto again = storedJsonArrayElements(joined);
    if (!again || *again != *elements) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::span<const std::uint8_t> bytes(data, size);
    platform::Data stored(data, data + size);
    (void)MosaqPreferences::readShortcutOverrides(stored);
    splitEveryWay(std::string_view(reinterpret_cast<const char*>(data), size));
    auto value = parseStoredJson(bytes);
    if (!value) return 0;
    readEveryWay(*value);
    if (value->is_array() || value->is_object())
        for (const auto& element : *value)
            readEveryWay(element);
    return 0;
}
