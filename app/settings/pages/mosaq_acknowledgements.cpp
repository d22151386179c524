/*
 * Locates the notice folder inside the main bundle, reads its text files and returns them sorted
 * for display. The result of folderURL feeds load, which takes an absent folder as an empty list.
 * Failures travel as empty optionals or error codes, so an unreadable file drops out alone and the
 * other notices still appear.
 */
#include "mosaq_acknowledgements.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>

#include "app/core/mosaq_controller.h"
#include "layout/unicode_text.h"
#include "platform/desktop/main_bundle.h"
#include "platform/foundation/utf8.h"

namespace pellucor {

namespace {

// Lower ranks come first. Everything but the two leading notices shares rank 2, which leaves the
// order among those to their names.
int rank(const std::string& file) {
    if (file == MosaqAcknowledgements::ownNotice) return 0;
    if (file == MosaqAcknowledgements::updateFrameworkNotice) return 1;
    return 2;
}

// An empty file gives an empty string, not nullopt. One malformed byte sequence rejects the whole
// file, so callers get only well-formed UTF-8.
std::optional<std::string> readUtf8(const std::filesystem::path& path) {
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad() || !platform::isWellFormedUtf8(text)) return std::nullopt;
    return text;
}

}  // namespace

std::optional<std::filesystem::path> MosaqAcknowledgements::folderURL() {
    const std::string folder = platform::MainBundle::current().resourcesPath();
    if (folder.empty()) return std::nullopt;
    const std::filesystem::path resources(folder);
    std::error_code error;
    if (!std::filesystem::is_directory(resources, error)) return std::nullopt;
    // The subfolder itself isn't checked here: if it is missing, load fails to open it and returns
    // an empty list.
    return resources / "Acknowledgements";
}

bool MosaqAcknowledgements::precedes(const Notice& a, const Notice& b) {
    int ra = rank(a.file), rb = rank(b.file);
    if (ra != rb) return ra < rb;
    // Byte order of UTF-8 is scalar order.
    return nfc(a.file) < nfc(b.file);
}

std::vector<MosaqAcknowledgements::Notice> MosaqAcknowledgements::load(
    const std::optional<std::filesystem::path>& folder) {
    std::vector<Notice> notices;
    if (!folder) return notices;
    std::error_code error;
    std::filesystem::directory_iterator entries(*folder, error);
    if (error) return notices;
    for (auto end = std::filesystem::directory_iterator(); entries != end; entries.increment(error)) {
        if (error) break;
        const std::filesystem::path& path = entries->path();
        // The match is case-sensitive, so a file ending in ".TXT" is skipped.
        if (path.extension() != ".txt") continue;
        auto text = readUtf8(path);
        if (!text) continue;
        // The stem is what rank compares: "Tessel.txt" becomes "Tessel" and gets rank 0.
        notices.push_back({path.stem().string(), trimmedWhitespaceAndNewlines(*text)});
    }
    std::sort(notices.begin(), notices.end(), precedes);
    return notices;
}

}  // namespace pellucor
