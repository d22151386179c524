#pragma once

// The shared "clipboard-pins" document: pinned texts, web links, files and
// images, newest first, at most 30. Read leniently (a bad field never loses
// a pin, a bad pin never loses the others) and every JSON member the types do
// not know is carried through a decode and an encode, at both levels.
// Image bytes live in files beside the document ("Pinned Images"), named by
// pin id and an extension from a fixed table.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kit/shared/shared_document.h"
#include "kit/shared/shared_json.h"
#include "platform/foundation/date.h"
#include "platform/foundation/preferences_storage.h"
#include "platform/foundation/user_defaults.h"
#include "platform/foundation/uuid.h"

namespace pellucor::kit {

class ClipboardPins {
  public:
    // Any one JSON value; numbers are always doubles.
    using AnyJSON = Json;
    static AnyJSON anyJSON(const Json& value);

    struct PinRecord {
        enum class Kind { text, link, files, image };
        static std::string_view rawValue(Kind kind);

        platform::UUID id;
        std::string kind;
        std::optional<std::string> text;
        std::optional<std::vector<std::string>> paths;
        std::optional<std::string> imageType;
        std::optional<double> width;
        std::optional<double> height;
        std::optional<std::string> appID;
        std::optional<std::string> appName;
        platform::Date date;
        std::map<std::string, AnyJSON> unknown;

        struct Origin {
            platform::UUID id;
            std::optional<std::string> appID;
            std::optional<std::string> appName;
            platform::Date date;
        };
        static PinRecord textPin(std::string text, Origin origin);
        static PinRecord linkPin(std::string absoluteURL, Origin origin);
        static PinRecord filesPin(std::vector<std::string> paths, Origin origin);
        static PinRecord imagePin(std::string imageType, double width, double height, Origin origin);

        std::optional<Kind> pinKind() const;
        bool hasSameContent(const PinRecord& other) const;
        // The text as an http(s) link with a host, trimmed; none otherwise.
        static std::optional<std::string> webLink(std::string_view text);
        static platform::UUID stableID(std::string_view text);
        // Seconds since 2001 in plain decimal, shortest round trip, ".0" on
        // whole numbers: part of every derived id.
        static std::string derivedDateText(platform::Date date);

        // None only for an element that is no object.
        static std::optional<PinRecord> fromJson(const Json& json);
        Json toJson() const;

        friend bool operator==(const PinRecord&, const PinRecord&);
    };

    static constexpr std::string_view documentName = "clipboard-pins";
    static constexpr std::int64_t currentVersion = 1;
    static constexpr size_t maxPins = 30;
    static constexpr size_t maxTextLength = 200000;
    static constexpr size_t maxImageBytes = 16000000;

    std::int64_t version = currentVersion;
    std::vector<PinRecord> pins;
    std::map<std::string, AnyJSON> unknown;

    ClipboardPins() = default;
    ClipboardPins(std::int64_t version, std::vector<PinRecord> pins) : version(version), pins(std::move(pins)) {}

    static std::optional<ClipboardPins> fromJson(const Json& json);
    Json toJson() const;
    friend bool operator==(const ClipboardPins&, const ClipboardPins&) = default;

    // Adds or refreshes a pin at the front; returns the pins pushed out
    // beyond the thirtieth.
    std::vector<PinRecord> pin(PinRecord record);
    std::optional<PinRecord> remove(const platform::UUID& id);
    std::vector<PinRecord> removeAll();

    // Pinned image files.
    static constexpr std::string_view defaultImageType = "public.png";
    static std::string imagesFolder();
    static std::string fileExtension(std::string_view imageType);
    static std::string imageURL(const platform::UUID& id, std::string_view imageType);
    static std::optional<std::string> imageURL(const PinRecord& pin);
    // Atomic and private (0600); a failed write leaves no file of its own.
    static bool writeImage(std::string_view data, const std::string& path);
    static void deleteImages(const std::vector<PinRecord>& pins);
    // Removes files named by a UUID that no image pin of `pins` has, once
    // older than `maximumAge`. Only regular files and links are removed;
    // links are not followed and folders are not entered.
    static void sweepImages(const std::vector<PinRecord>& pins, platform::Date now, double maximumAge);

    // Opening, with the one-time import from the siblings' older storage.
    static constexpr std::string_view veskDomain = "app.ostermere.vesk";
    static constexpr std::string_view veskWidgetsKey = "widgets";
    using VeskProducer = std::function<std::optional<std::string>()>;
    using TalmirProducer = std::function<std::optional<std::string>()>;
    static std::shared_ptr<SharedDocument<ClipboardPins>> makeDocument(VeskProducer vesk, TalmirProducer talmir);
    // With a namespace set, both sources come only from the redirection
    // keys "legacyVeskDomain" and "legacyTalmirClipboard" of `application`.
    static std::optional<std::string> readVeskWidgets(
        const platform::UserDefaults& application = platform::UserDefaults::standard(),
        const std::shared_ptr<platform::PreferencesStorage>& storage = platform::PreferencesStorage::shared());
    static std::optional<std::string> talmirClipboardFolder(
        const platform::UserDefaults& application = platform::UserDefaults::standard());
    static std::optional<ClipboardPins> importLegacy(const std::optional<std::string>& veskData,
                                                     const std::optional<std::string>& talmirFolder,
                                                     platform::Date now);
    static std::vector<PinRecord> veskPins(std::string_view data, platform::Date now);
    struct TalmirPins {
        std::vector<PinRecord> pins;
        std::map<platform::UUID, std::string> imageFiles;
    };
    static TalmirPins talmirPins(const std::string& folder);
};

}  // namespace pellucor::kit
