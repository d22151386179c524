/*
 * Reads, writes and hashes the snap settings; a key missing from the JSON is an error and gets no
 * default.
 */
#include "layout/snap_settings.h"

#include <string>

#include <nlohmann/json.hpp>

#include "layout/hash_mix.h"

namespace pellucor {
namespace {

// Checks the type itself so that the error names the key. Whole numbers pass as well, so 8 reads
// as 8.0.
double numberAt(const nlohmann::json& j, const char* key) {
    const auto& value = j.at(key);
    if (!value.is_number()) {
        throw nlohmann::json::type_error::create(302, std::string("\"") + key + "\" must be a number", &value);
    }
    return value.get<double>();
}

}  // namespace

void to_json(nlohmann::json& j, const SnapSettings& settings) {
    j = nlohmann::json{{"gap", settings.gap},
                       {"repeatMode", settings.repeatMode},
                       {"almostMaximizeShare", settings.almostMaximizeShare},
                       {"sizeStep", settings.sizeStep}};
}

void from_json(const nlohmann::json& j, SnapSettings& settings) {
    // The initialiser is positional and must follow the field order of the struct, since two
    // swapped doubles would still compile. A throw from one of the reads leaves the target
    // unchanged.
    settings = SnapSettings{numberAt(j, "gap"), j.at("repeatMode").get<RepeatMode>(),
                            numberAt(j, "almostMaximizeShare"), numberAt(j, "sizeStep")};
}

}  // namespace pellucor

// Covers the same four fields as the defaulted equality; mixing in something equality ignores
// could give equal settings different hashes.
std::size_t std::hash<pellucor::SnapSettings>::operator()(const pellucor::SnapSettings& settings) const noexcept {
    std::size_t seed = std::hash<double>{}(settings.gap);
    pellucor::hashMix(seed, std::hash<pellucor::RepeatMode>{}(settings.repeatMode));
    pellucor::hashMix(seed, std::hash<double>{}(settings.almostMaximizeShare));
    pellucor::hashMix(seed, std::hash<double>{}(settings.sizeStep));
    return seed;
}
