// The kit's shared documents are files every application of the user
// writes: any text reads as a document or none, and a document that reads
// writes back to text that reads again. Each input is also read nested
// inside a pin, as deep as its first byte says (a few levels up to far past
// the bound, which needs no long input), and through the document file,
// where the same file grown sparsely to 2 GiB must be refused unread.

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_scratch_folder.h"
#include "kit/shared/clipboard_pins.h"
#include "kit/shared/shared_colors.h"
#include "kit/shared/shared_document_file.h"
#include "kit/shared/shared_json.h"
#include "kit/shared/shared_notes.h"
#include "kit/shared/shared_shelf.h"
#include "platform/foundation/files.h"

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

void decodeAsEveryDocument(const Json& json) {
    roundTrip<ClipboardPins>(json);
    roundTrip<SharedColors>(json);
    roundTrip<SharedNotes>(json);
    roundTrip<SharedShelf>(json);
}

void readAsEveryDocument(std::string_view text) {
    if (auto json = parseSharedJson(text)) decodeAsEveryDocument(*json);
    if (auto envelope = parseEnvelope(text)) decodeAsEveryDocument(envelope->value);
}

// An unknown member of a pin, carried through every read and write.
std::string nestedInPin(std::string_view text, std::size_t depth) {
    return R"({"pins":[{"kind":"text","text":"a","x":)" + std::string(depth, '[') + std::string(text) +
           std::string(depth, ']') + "}]}";
}

const std::string& folder() {
    static const FuzzScratchFolder scratch("pellucor-fuzz");
    static const std::string path = scratch.path.string();
    return path;
}

void readThroughTheFile(std::string_view text) {
    const SharedDocumentFile file(folder(), "fuzz");
    const int fd = ::open(file.path().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return;
    const bool written = pellucor::platform::writeAll(fd, text);
    ::close(fd);
    if (!written) return;
    auto read = file.read();
    if (read.found != SharedDocumentFile::Found::contents || read.bytes != text) __builtin_trap();
    if (::truncate(file.path().c_str(), std::int64_t{2} << 30) != 0) return;
    read = file.read();
    ::unlink(file.path().c_str());
    if (read.found != SharedDocumentFile::Found::oversized || !read.bytes.empty()) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    readAsEveryDocument(text);
    if (size > 0) {
        const std::size_t depth = data[0] < 128 ? data[0] : std::size_t{data[0] - 127u} << 10;
        readAsEveryDocument(nestedInPin(text.substr(1), depth));
    }
    readThroughTheFile(text);
    return 0;
}
