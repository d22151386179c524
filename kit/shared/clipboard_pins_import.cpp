// Opening ClipboardPins with its one-time import of the pins that the two
// sibling applications kept before the shared document existed.

#include "kit/shared/clipboard_pins.h"

#include "kit/shared/vesk_widget_record.h"
#include "layout/unicode_text.h"
#include "platform/foundation/files.h"
#include "platform/foundation/user_defaults.h"

#include <sys/stat.h>

#include <algorithm>

namespace pellucor::kit {

namespace {

// The earlier applications kept their files without a size limit; this bound
// only keeps a damaged or hostile file from exhausting memory.
constexpr std::size_t maxImportedFileBytes = std::size_t{256} << 20;

using PinRecord = ClipboardPins::PinRecord;

// stat follows links, so a dangling link counts as missing, as does a path that cannot be
// examined.
bool exists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

// The "pinned" option is a string that itself holds a JSON array, hence the second parse. One
// element that is no string rejects the whole list: ["a","b"] gives two texts, ["a",1] gives none.
std::optional<std::vector<std::string>> pinnedTexts(const Json& record) {
    if (!record.is_object() || member(record, "kind") != "clipboard") return std::nullopt;
    auto pinned = stringFromJson(member(member(record, "options"), "pinned"));
    if (!pinned) return std::nullopt;
    auto list = parseSharedJson(*pinned);
    if (!list || !list->is_array()) return std::nullopt;
    std::vector<std::string> texts;
    for (const auto& text : *list) {
        if (!text.is_string()) return std::nullopt;
        texts.push_back(text.get<std::string>());
    }
    return texts;
}

}  // namespace

std::vector<PinRecord> ClipboardPins::veskPins(std::string_view data, platform::Date now) {
    std::vector<std::string> texts;
    auto list = parseSharedJson(data);
    if (!list || !list->is_array()) return {};
    for (const auto& record : *list) {
        for (auto& text : pinnedTexts(record).value_or(std::vector<std::string>{})) {
            // Texts that differ only in their Unicode composition count as the same, and the first
            // one met is kept.
            const bool seen = std::any_of(texts.begin(), texts.end(),
                                          [&](const std::string& kept) { return canonicallyEqual(kept, text); });
            if (!text.empty() && !seen) texts.push_back(std::move(text));
        }
    }
    std::vector<PinRecord> pins;
    for (size_t i = 0; i < texts.size(); ++i) {
        // The id is derived from the text, so importing the same text again gives the same id.
        // Each date lies one second before the previous one, which keeps the list's order under a
        // newest-first sort: three texts get now, now - 1 and now - 2. The NUL is built as its own
        // string because a literal would end at it.
        const PinRecord::Origin origin{
            PinRecord::stableID("vesk-pin" + std::string(1, '\0') + texts[i]), {}, {}, now - static_cast<double>(i)};
        auto link = PinRecord::webLink(texts[i]);
        pins.push_back(link ? PinRecord::linkPin(*link, origin) : PinRecord::textPin(texts[i], origin));
    }
    return pins;
}

// Reads the folder's Pins.json with the shared document's own decoder. An image pin whose file is
// missing is dropped; for the others `imageFiles` records where importLegacy can copy the bytes
// from. A file that cannot be read or decoded gives no pins.
ClipboardPins::TalmirPins ClipboardPins::talmirPins(const std::string& folder) {
    TalmirPins taken;
    auto bytes = platform::readFile(folder + "/Pins.json", maxImportedFileBytes);
    if (!bytes) return taken;
    auto json = parseSharedJson(*bytes);
    auto decoded = json ? fromJson(*json) : std::nullopt;
    if (!decoded) return taken;
    for (auto& pin : decoded->pins) {
        if (pin.kind == "image") {
            const std::string file = folder + "/Pinned Images/" + pin.id.uuidString() + "." +
                                     fileExtension(pin.imageType.value_or(std::string(defaultImageType)));
            if (!exists(file)) continue;
            taken.imageFiles[pin.id] = file;
        }
        taken.pins.push_back(std::move(pin));
    }
    return taken;
}

// Merges both sources newest first, drops duplicates, then applies the limit, and copies an image
// only once its pin has passed both checks, so rejected pins cost no file.
std::optional<ClipboardPins> ClipboardPins::importLegacy(const std::optional<std::string>& veskData,
                                                         const std::optional<std::string>& talmirFolder,
                                                         platform::Date now) {
    TalmirPins talmir = talmirFolder ? talmirPins(*talmirFolder) : TalmirPins{};
    std::vector<PinRecord> candidates = std::move(talmir.pins);
    if (veskData) {
        auto vesk = veskPins(*veskData, now);
        candidates.insert(candidates.end(), std::make_move_iterator(vesk.begin()), std::make_move_iterator(vesk.end()));
    }
    // The sort is stable, so among equal dates the `talmir` pins, listed first, win over the
    // `vesk` ones.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const PinRecord& a, const PinRecord& b) { return a.date > b.date; });
    std::vector<PinRecord> result;
    for (auto& candidate : candidates) {
        auto duplicate = std::find_if(result.begin(), result.end(), [&](const PinRecord& kept) {
            return kept.id == candidate.id || kept.hasSameContent(candidate);
        });
        if (duplicate != result.end()) {
            // The kept pin is the newer one or, on equal dates, the earlier listed. It takes over
            // the origin only when it has neither field, so that id and name come from the same
            // pin.
            if (!duplicate->appName && !duplicate->appID) {
                duplicate->appID = candidate.appID;
                duplicate->appName = candidate.appName;
            }
            continue;
        }
        // The loop goes on past the limit because a later duplicate may still supply the origin of
        // a pin already kept.
        if (result.size() >= maxPins) continue;
        if (candidate.kind == "image") {
            auto source = talmir.imageFiles.find(candidate.id);
            if (source == talmir.imageFiles.end()) continue;
            auto bytes = platform::readFile(source->second, maxImportedFileBytes);
            const auto target = imageURL(candidate.id, candidate.imageType.value_or(std::string(defaultImageType)));
            // The copy comes before the pin is added, so no image pin enters the result without
            // its file. A failed copy leaves the place free for the next candidate.
            if (!bytes || !writeImage(*bytes, target)) continue;
        }
        result.push_back(std::move(candidate));
    }
    // None tells makeDocument that nothing was imported, so no change is posted.
    if (result.empty()) return std::nullopt;
    return ClipboardPins(currentVersion, std::move(result));
}

std::optional<std::string> ClipboardPins::readVeskWidgets(
    const platform::UserDefaults& application, const std::shared_ptr<platform::PreferencesStorage>& storage) {
    std::string domain(veskDomain);
    if (SharedDocuments::namespaceName()) {
        auto redirected = application.string("legacyVeskDomain");
        // Without a redirection key nothing is read, so a namespaced run does not fall back to the
        // real domain.
        if (!redirected) return std::nullopt;
        domain = *redirected;
    }
    return VeskWidgetRecord::widgetsData(domain, storage, false);
}

std::optional<std::string> ClipboardPins::talmirClipboardFolder(const platform::UserDefaults& application) {
    if (SharedDocuments::namespaceName()) return application.string("legacyTalmirClipboard");
    return SharedDocuments::applicationSupportFolder() + "/Pellucor Talmir/Clipboard";
}

std::shared_ptr<SharedDocument<ClipboardPins>> ClipboardPins::makeDocument(VeskProducer vesk, TalmirProducer talmir) {
    bool imported = false;
    const std::string documentFile = SharedDocuments::folder() + "/" + std::string(documentName) + ".json";
    // The lambda holds references to locals and parameters of makeDocument, so it must run inside
    // `create` and not be kept beyond it.
    auto seedFromLegacy = [&]() -> std::optional<ClipboardPins> {
        // An existing document ends the import before either producer is called, so older pins are
        // not merged into it.
        if (exists(documentFile)) return std::nullopt;
        auto data = vesk ? vesk() : std::nullopt;
        auto folder = talmir ? talmir() : std::nullopt;
        auto result = importLegacy(data, folder, platform::Date::now());
        imported = result.has_value();
        return result;
    };
    auto document = SharedDocument<ClipboardPins>::create(std::string(documentName), ClipboardPins(), seedFromLegacy);
    // The seeding write posts nothing, so this is the others' only notice.
    if (imported) SharedDocuments::postChange(documentName);
    return document;
}

}  // namespace pellucor::kit
