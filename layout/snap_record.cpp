/*
 * Converts a snap record to and from JSON and hashes it for use as a key in unordered containers.
 */
#include "layout/snap_record.h"

#include <nlohmann/json.hpp>

#include "layout/json_integer.h"
#include "layout/rect_hash.h"
#include "layout/rect_json.h"

namespace pellucor {

void to_json(nlohmann::json& j, const SnapRecord& record) {
    j = nlohmann::json::object();
    j["action"] = record.action;
    if (record.subAction) j["subAction"] = *record.subAction;
    j["rect"] = rectToJson(record.rect);
    j["count"] = record.count;
}

void from_json(const nlohmann::json& j, SnapRecord& record) {
    std::optional<SubAction> sub;
    if (auto it = j.find("subAction"); it != j.end()) sub = it->get<SubAction>();
    // The whole record is built before the assignment, so a missing key or a value of the wrong
    // type throws and leaves the target as it was.
    record = SnapRecord{j.at("action").get<WindowAction>(), sub, rectFromJson(j.at("rect")),
                        exactIntegerFromJson<int>(j.at("count"), "count")};
}

}  // namespace pellucor

std::size_t std::hash<pellucor::SnapRecord>::operator()(const pellucor::SnapRecord& record) const noexcept {
    using pellucor::hashMix;
    std::size_t seed = std::hash<pellucor::WindowAction>{}(record.action);
    // The flag goes in even when there is no sub-action, so that absence feeds the hash too.
    hashMix(seed, std::hash<bool>{}(record.subAction.has_value()));
    if (record.subAction) hashMix(seed, std::hash<pellucor::SubAction>{}(*record.subAction));
    pellucor::hashMixRect(seed, record.rect);
    hashMix(seed, std::hash<int>{}(record.count));
    return seed;
}
