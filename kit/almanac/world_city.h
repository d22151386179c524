#pragma once

// A fixed table of 414 cities of the world, each with its country,
// coordinates and time-zone identifier, for a searchable choice of place
// kept by a stable identifier ("Paris, France"). `WorldCities` sorts the
// table once by name in the user's order of the time, answers a type-ahead
// search over folded names and countries and looks a city up by its
// identifier. Each piece is built once on first use and never changes, so
// every call is safe from any thread.

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <unicode/timezone.h>
#include <nlohmann/json.hpp>

#include "platform/foundation/result.h"

namespace pellucor {

struct WorldCity {
    std::string name;
    std::string country;
    double latitude;
    double longitude;
    // An identifier of the IANA time-zone database.
    std::string zone;

    // "Paris, France": the city's identity in lists and lookups.
    std::string id() const { return name + ", " + country; }
    // The zone's time zone, or the system's when the database does not know
    // the identifier.
    std::unique_ptr<icu::TimeZone> timeZone() const;
    bool isSouthernHemisphere() const { return latitude < 0; }

    // The stored form: all five keys in field order, each of its type.
    nlohmann::ordered_json json() const;
    static platform::Result<WorldCity, std::string> fromJSON(const nlohmann::json& json);

    friend bool operator==(const WorldCity&, const WorldCity&) = default;
};

struct WorldCities {
    WorldCities() = delete;

    enum class Region { europe, asia, oceania, americas, africa };
    // One region's rows in the table's order.
    static std::span<const WorldCity> region(Region region);
    // Every city, sorted by name (stable, in the user's order at first use).
    static const std::vector<WorldCity>& all();
    // Cities whose folded name begins with the folded query, then those
    // whose name or country contains it or whose "name, country" begins
    // with it; a blank query gives `all`.
    static std::vector<WorldCity> search(std::string_view query);
    static std::optional<WorldCity> city(std::string_view id);

    // Case and diacritics removed and Latin letters written in ASCII (ø as
    // o, ß as ss), the same for every user's locale.
    static std::string folded(std::string_view text);
};

}  // namespace pellucor
