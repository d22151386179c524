/*
 * Resolves a file-name extension to its content type by scanning a fixed compile-time table, so
 * adding a type means adding a row. The lookup changes no shared state and can run on several
 * threads at once.
 */
#include "platform/foundation/content_type.h"

#include <algorithm>
#include <cctype>

namespace pellucor::platform {

namespace {

struct Row {
    const char* extension;
    const char* identifier;
    // The flags are independent of each other: "imagebundle" is an image and a package but not
    // data, while "app" is a package alone.
    bool data, image, package;
};

// Rules as data: the extensions the kit meets in a user's folders.
constexpr Row rows[] = {
    {"png", "public.png", true, true, false},
    {"jpg", "public.jpeg", true, true, false},
    {"jpeg", "public.jpeg", true, true, false},
    {"heic", "public.heic", true, true, false},
    {"heif", "public.heif", true, true, false},
    {"gif", "com.compuserve.gif", true, true, false},
    {"tif", "public.tiff", true, true, false},
    {"tiff", "public.tiff", true, true, false},
    {"bmp", "com.microsoft.bmp", true, true, false},
    {"webp", "org.webmproject.webp", true, true, false},
    {"icns", "com.apple.icns", true, true, false},
    {"dng", "com.adobe.raw-image", true, true, false},
    // An image document kept as a folder.
    {"imagebundle", "app.ostermere.image-bundle", false, true, true},
    {"txt", "public.plain-text", true, false, false},
    {"pdf", "com.adobe.pdf", true, false, false},
    {"mov", "com.apple.quicktime-movie", true, false, false},
    {"mp4", "public.mpeg-4", true, false, false},
    {"app", "com.apple.application-bundle", false, false, true},
};

}  // namespace

std::optional<ContentType> ContentType::forExtension(std::string_view extension) {
    std::string lower(extension);
    // Table keys are lowercase, so folding the argument is enough: "PNG" becomes "png" and
    // matches. The lambda takes unsigned char because std::tolower is undefined for negative
    // values other than EOF, which non-ASCII bytes can be when char is signed. A leading dot is
    // not stripped, so ".png" finds nothing.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    for (const auto& row : rows)
        if (lower == row.extension) return ContentType{row.identifier, row.data, row.image, row.package};
    return std::nullopt;
}

}  // namespace pellucor::platform
