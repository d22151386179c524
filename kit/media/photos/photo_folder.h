#pragma once

// The photos of a folder the user chose: which names count as photos (by
// their extension: one of a format whose size `PictureHeader` reads and
// whose loader is installed), listed in the file browser's name order and
// at most 500; a bookmark that keeps the folder across launches; and the
// downscaled, upright image of one photo (PNG, JPEG, HEIC, AVIF, WebP, GIF,
// BMP, TIFF, TGA and the portable maps, decoded at about the size shown; a
// file no loader here reads, or one it would have to hold larger than its
// bound, is not listed). Stateless; any thread (it blocks on
// the file system and on decoding).

#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/property_value.h"
#include "platform/geometry/geometry.h"
#include "platform/ui/view.h"

namespace pellucor::kit {

struct PhotoFolder {
    PhotoFolder() = delete;
    static constexpr std::size_t limit = 500;

    struct Resolved {
        std::string path;
        // Security-scoped access was started; the holder stops it.
        bool scopeStarted = false;
    };
    using IsFile = std::function<bool(const std::string& path)>;

    static bool isPhoto(const std::string& name);
    // Direct entries only, hidden ones skipped; empty when unreadable.
    static std::vector<std::string> photos(const std::string& folder);
    // The folder's direct entries but hidden ones, unsorted; empty when unreadable.
    static std::vector<std::string> entries(const std::string& folder);
    // The regular file's header is one that `thumbnail` decodes within its bound.
    static bool canShow(const std::string& path);
    static std::vector<std::string> filter(std::vector<std::string> paths);
    static std::vector<std::string> filter(std::vector<std::string> paths, const IsFile& isFile);
    // The photos by name among `paths`, in name order, that `filter` leaves
    // out only because their loader would hold more than a file of their
    // size may (a flat picture of a few hundred bytes), before its cap.
    static std::vector<std::string> heldPastTheirFileSize(std::vector<std::string> paths);
    // The order `filter` walks in.
    static std::vector<std::string> inNameOrder(std::vector<std::string> paths);
    static std::optional<std::string> bookmark(const std::string& folder);
    static std::optional<Resolved> resolve(const std::string& bookmark);
    // `pixels` is the wanted shorter side.
    static std::optional<platform::ui::Image> thumbnail(const std::string& path, double pixels);
    static int maxPixelSize(const std::optional<Size>& pixelSize, double pixels);
    // "PixelWidth" and "PixelHeight" as numbers, else none.
    static std::optional<Size> pixelSize(const platform::PropertyDictionary& properties);
};

}  // namespace pellucor::kit
