#pragma once

// The sibling dock application's widget records: its "widgets" preference
// holds the bytes of a JSON array of {"id", "kind", "options"} objects. The
// reader takes what it can: an element without a UUID id or a text kind is
// dropped, and options of any other shape than an object of texts read as
// empty. Nothing here writes the preference.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/shared/shared_json.h"
#include "platform/foundation/preferences_storage.h"
#include "platform/foundation/uuid.h"

namespace pellucor::kit {

struct VeskWidgetRecord {
    static constexpr std::string_view domain = "app.ostermere.vesk";
    static constexpr std::string_view widgetsKey = "widgets";

    platform::UUID id;
    std::string kind;
    std::map<std::string, std::string> options;

    struct Slot;

    // Synchronises the domain first, so the sibling's latest save is seen.
    static std::vector<VeskWidgetRecord> read(
        std::string_view domain = VeskWidgetRecord::domain,
        const std::shared_ptr<platform::PreferencesStorage>& storage = platform::PreferencesStorage::shared());
    static std::vector<VeskWidgetRecord> records(std::string_view data);
    // The "widgets" bytes of a domain, none unless stored as data.
    static std::optional<std::string> widgetsData(std::string_view domain,
                                                  const std::shared_ptr<platform::PreferencesStorage>& storage,
                                                  bool synchronize);

    friend bool operator==(const VeskWidgetRecord&, const VeskWidgetRecord&) = default;
};

// The lenient form of one element: empty when the element is no record.
struct VeskWidgetRecord::Slot {
    std::optional<VeskWidgetRecord> record;
    static Slot decode(const Json& element);
};

// An object whose members are all texts, else none.
std::optional<std::map<std::string, std::string>> textMembers(const Json& value);

}  // namespace pellucor::kit
