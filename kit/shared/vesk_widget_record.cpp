/*
 * Turns a preference's bytes into widget records in three steps: the bytes are fetched from the
 * storage, parsed as a JSON array, and decoded element by element. A failure in the first two
 * steps gives an empty list, so callers cannot tell a missing preference from a malformed one.
 * Records keep the array's order, and repeated ids are kept.
 */
#include "kit/shared/vesk_widget_record.h"

namespace pellucor::kit {

// One member that is no text voids the whole object: {"a":"b","n":1} gives none, not just "a". An
// empty object gives an empty map.
std::optional<std::map<std::string, std::string>> textMembers(const Json& value) {
    if (!value.is_object()) return std::nullopt;
    std::map<std::string, std::string> texts;
    for (const auto& [key, text] : value.items()) {
        if (!text.is_string()) return std::nullopt;
        texts[key] = text.get<std::string>();
    }
    return texts;
}

VeskWidgetRecord::Slot VeskWidgetRecord::Slot::decode(const Json& element) {
    auto id = uuidFromJson(member(element, "id"));
    auto kind = stringFromJson(member(element, "kind"));
    // The lookups above run before this object check, so member() has to accept any element, even
    // a bare text.
    if (!element.is_object() || !id || !kind) return {};
    return {VeskWidgetRecord{*id, *kind, textMembers(member(element, "options")).value_or(decltype(options){})}};
}

std::vector<VeskWidgetRecord> VeskWidgetRecord::records(std::string_view data) {
    std::vector<VeskWidgetRecord> records;
    auto list = parseSharedJson(data);
    if (!list || !list->is_array()) return records;
    for (const auto& element : *list) {
        if (auto slot = Slot::decode(element); slot.record) records.push_back(std::move(*slot.record));
    }
    return records;
}

std::optional<std::string> VeskWidgetRecord::widgetsData(std::string_view domain,
                                                         const std::shared_ptr<platform::PreferencesStorage>& storage,
                                                         bool synchronize) {
    if (!storage) return std::nullopt;
    if (synchronize) storage->appSynchronize(domain);
    auto value = storage->copyAppValue(widgetsKey, domain);
    // A value of another type, such as a text holding the same JSON, counts as absent.
    if (!value || !value->asData()) return std::nullopt;
    const auto& bytes = *value->asData();
    return std::string(bytes.begin(), bytes.end());
}

std::vector<VeskWidgetRecord> VeskWidgetRecord::read(std::string_view domain,
                                                     const std::shared_ptr<platform::PreferencesStorage>& storage) {
    auto data = widgetsData(domain, storage, true);
    return data ? records(*data) : std::vector<VeskWidgetRecord>{};
}

}  // namespace pellucor::kit
