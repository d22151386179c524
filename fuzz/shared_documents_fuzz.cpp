// The kit's shared documents are files every application of the user
// writes: any text reads as a document or none, and a document that reads
// writes back to text that reads again.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "kit/shared/clipboard_pins.h"
#include "kit/shared/shared_colors.h"
#include "kit/shared/shared_json.h"
#include "kit/shared/shared_notes.h"
#include "kit/shared/shared_shelf.h"

using namespace pellucor::kit;

namespace {

template <typename Document>
void roundTrip(const Json& json) {
    auto document = Document::fromJson(json);
    if (!document) return;
    auto text = encodeSharedJson(document->toJson());
    if (!text) return;
    auto again = parseSharedJson(*text);
    if (!again || !Document::fromJson(*again)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto json = parseSharedJson(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!json) return 0;
    roundTrip<ClipboardPins>(*json);
    roundTrip<SharedColors>(*json);
    roundTrip<SharedNotes>(*json);
    roundTrip<SharedShelf>(*json);
    return 0;
}
