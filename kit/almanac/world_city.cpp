/*
 * Joins the regional city tables into one sorted list and answers searches and identifier lookups
 * from it. The list, the folded search index and the identifier map are function-local statics,
 * each built on first use, and the latter two hold pointers into the list. Search folds the query
 * exactly as the index was folded, so plain substring tests ignore case and accents. Single cities
 * also convert to and from JSON, with the input's types checked before any value is read.
 */
#include "kit/almanac/world_city.h"

#include <algorithm>
#include <unordered_map>

#include <unicode/normalizer2.h>
#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "kit/almanac/localized_compare.h"
#include "kit/shared/text_rules.h"
#include "platform/foundation/time_zone_factory.h"

namespace pellucor {

namespace {

// `city` points into the vector from `WorldCities::all()`, which must therefore never be resized
// or reordered once built.
struct SearchEntry {
    const WorldCity* city;
    std::string name;
    std::string country;
};

// Keeps the order of `all()`, so search results come out sorted by name without another sort.
const std::vector<SearchEntry>& searchIndex() {
    static const std::vector<SearchEntry> index = [] {
        std::vector<SearchEntry> entries;
        entries.reserve(WorldCities::all().size());
        for (const auto& city : WorldCities::all())
            entries.push_back({&city, WorldCities::folded(city.name), WorldCities::folded(city.country)});
        return entries;
    }();
    return index;
}

}  // namespace

std::unique_ptr<icu::TimeZone> WorldCity::timeZone() const {
    auto known = platform::TimeZoneFactory::zone(zone);
    // The move is needed because a `unique_ptr` can't be copied into the conditional's result.
    return known ? std::move(known) : platform::TimeZoneFactory::zoneOrHost("");
}

// The ordered type keeps keys as inserted; the plain `nlohmann::json` would sort them by name.
nlohmann::ordered_json WorldCity::json() const {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["name"] = name;
    json["country"] = country;
    json["latitude"] = latitude;
    json["longitude"] = longitude;
    json["zone"] = zone;
    return json;
}

// Reports the first problem found, and ignores extra keys. Presence is tested before type because
// indexing a const object with a missing key is undefined, and type before reading because `get`
// throws on a mismatch.
platform::Result<WorldCity, std::string> WorldCity::fromJSON(const nlohmann::json& json) {
    if (!json.is_object()) return platform::fail(std::string("a city is not an object"));
    for (const char* key : {"name", "country", "zone"})
        if (!json.contains(key) || !json[key].is_string())
            return platform::fail("a city's \"" + std::string(key) + "\" is missing or not a string");
    // Whole numbers pass too: a latitude written as 48 is read as 48.0.
    for (const char* key : {"latitude", "longitude"})
        if (!json.contains(key) || !json[key].is_number())
            return platform::fail("a city's \"" + std::string(key) + "\" is missing or not a number");
    return WorldCity{json["name"].get<std::string>(), json["country"].get<std::string>(),
                     json["latitude"].get<double>(), json["longitude"].get<double>(), json["zone"].get<std::string>()};
}

const std::vector<WorldCity>& WorldCities::all() {
    static const std::vector<WorldCity> cities = [] {
        std::vector<WorldCity> joined;
        // This order is visible in the result: the sort is stable, so cities with equal names stay
        // in region order, then row order. It also decides which city `city()` finds when two
        // share an identifier.
        for (auto region : {Region::europe, Region::asia, Region::oceania, Region::americas, Region::africa}) {
            auto rows = WorldCities::region(region);
            joined.insert(joined.end(), rows.begin(), rows.end());
        }
        std::ranges::stable_sort(joined, [](const WorldCity& a, const WorldCity& b) {
            return LocalizedCompare::standard(a.name, b.name) < 0;
        });
        return joined;
    }();
    return cities;
}

// "Łódź" is lowercased to "łódź", decomposed and stripped of marks to "łodz", then transliterated
// to "lodz". Should normalization fail, the text comes back unchanged.
std::string WorldCities::folded(std::string_view text) {
    icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), text.size()));
    // Comes before the marks are stripped because folding can create one: "İ" becomes "i" plus a
    // combining dot, which the loop below then drops.
    unicode.foldCase(U_FOLD_CASE_DEFAULT);
    UErrorCode status = U_ZERO_ERROR;
    // Decomposition splits a precomposed "é" into "e" and a separate accent; without it the loop
    // would find no mark to remove.
    const icu::Normalizer2* decompose = icu::Normalizer2::getNFDInstance(status);
    if (U_SUCCESS(status)) unicode = decompose->normalize(unicode, status);
    if (U_FAILURE(status)) return std::string(text);
    icu::UnicodeString bare;
    for (int32_t at = 0; at < unicode.length();) {
        UChar32 c = unicode.char32At(at);
        if (u_charType(c) != U_NON_SPACING_MARK) bare.append(c);
        at += U16_LENGTH(c);
    }
    // Letters with no mark to strip (ø, ł, æ, đ) fold to their Latin
    // letters too, punctuation staying as it is; one transliterator a
    // thread, as it is not shared safely.
    thread_local const std::unique_ptr<icu::Transliterator> toASCII = [] {
        UErrorCode created = U_ZERO_ERROR;
        std::unique_ptr<icu::Transliterator> made(
            icu::Transliterator::createInstance("[:Letter:] Latin-ASCII", UTRANS_FORWARD, created));
        return U_SUCCESS(created) ? std::move(made) : nullptr;
    }();
    // Without a transliterator the text still has case and marks removed, and letters such as "ø"
    // simply stay.
    if (toASCII) toASCII->transliterate(bare);
    std::string out;
    bare.toUTF8String(out);
    return out;
}

std::vector<WorldCity> WorldCities::search(std::string_view query) {
    const std::string wanted = folded(kit::trimmedWhitespaceAndNewlines(query));
    // Tested after folding, so a query made up only of combining marks also returns the whole
    // list.
    if (wanted.empty()) return all();
    std::vector<WorldCity> byName;
    std::vector<WorldCity> others;
    for (const auto& entry : searchIndex()) {
        // Each city lands in at most one list. "par" puts Paris among the name matches, "france"
        // finds it by country, and "paris, f" matches only through the joined form, since neither
        // field contains the comma.
        if (entry.name.starts_with(wanted))
            byName.push_back(*entry.city);
        else if (entry.name.find(wanted) != std::string::npos || entry.country.find(wanted) != std::string::npos ||
                 (entry.name + ", " + entry.country).starts_with(wanted))
            others.push_back(*entry.city);
    }
    byName.insert(byName.end(), others.begin(), others.end());
    return byName;
}

// Matches the exact text `id()` produces, with no folding: "paris, france" doesn't find "Paris,
// France".
std::optional<WorldCity> WorldCities::city(std::string_view id) {
    static const std::unordered_map<std::string, const WorldCity*> byID = [] {
        std::unordered_map<std::string, const WorldCity*> map;
        map.reserve(all().size());
        for (const auto& city : all())
            map.emplace(city.id(), &city);  // the first of a shared id stays
        return map;
    }();
    auto found = byID.find(std::string(id));
    if (found == byID.end()) return std::nullopt;
    return *found->second;
}

}  // namespace pellucor
