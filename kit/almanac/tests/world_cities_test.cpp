/*
 * Guards the built-in table of cities and what is read from it: regions, search, exact lookup,
 * hemisphere, time zones and the stored JSON form. Chosen rows and region sizes catch a row that
 * is lost, added or moved, and a pass over the whole table checks what each row must satisfy.
 * Search is lenient about case, accents and outer blanks, whereas lookup by id is exact.
 */
#include "kit/almanac/world_city.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/foundation/time_zone_factory.h"

namespace pellucor {
namespace {

// Reduces results to their names in the order found, so that a comparison checks ranking as well
// as membership.
std::vector<std::string> names(const std::vector<WorldCity>& cities) {
    std::vector<std::string> found;
    for (const auto& city : cities)
        found.push_back(city.name);
    return found;
}

TEST(WorldCitiesTest, TableRegionsAndTellingRows) {
    using Region = WorldCities::Region;
    struct Row {
        Region region;
        std::size_t row;  // from 1
        WorldCity city;
    };
    // Rows sit at places where a slip would show, such as the first and last of a region, names
    // with accents, and cities whose zone is named after another place, like Hanoi or Kota
    // Kinabalu. A city inserted before one of them shifts its number, so the rows after it in that
    // region need updating too.
    const std::vector<Row> rows = {
        {Region::europe, 1, {"London", "United Kingdom", 51.507, -0.128, "Europe/London"}},
        {Region::europe, 52, {"Longyearbyen", "Norway", 78.223, 15.647, "Arctic/Longyearbyen"}},
        {Region::europe, 70, {"Las Palmas", "Spain", 28.124, -15.43, "Atlantic/Canary"}},
        {Region::europe, 74, {"Ponta Delgada", "Portugal", 37.741, -25.668, "Atlantic/Azores"}},
        {Region::europe, 93, {"Tirana", "Albania", 41.327, 19.819, "Europe/Tirane"}},
        {Region::europe, 100, {"Kyiv", "Ukraine", 50.45, 30.523, "Europe/Kiev"}},
        {Region::europe, 112, {"Nicosia", "Cyprus", 35.185, 33.382, "Asia/Nicosia"}},
        {Region::asia, 1, {"Tbilisi", "Georgia", 41.716, 44.783, "Asia/Tbilisi"}},
        {Region::asia, 4, {"Yekaterinburg", "Russia", 56.838, 60.597, "Asia/Yekaterinburg"}},
        {Region::asia, 53, {"Malé", "Maldives", 4.175, 73.509, "Indian/Maldives"}},
        {Region::asia, 84, {"Hanoi", "Vietnam", 21.028, 105.854, "Asia/Ho_Chi_Minh"}},
        {Region::asia, 96, {"Kota Kinabalu", "Malaysia", 5.98, 116.073, "Asia/Kuching"}},
        {Region::asia, 101, {"Denpasar", "Indonesia", -8.65, 115.216, "Asia/Makassar"}},
        {Region::asia, 103, {"Dili", "Timor-Leste", -8.556, 125.56, "Asia/Dili"}},
        {Region::oceania, 1, {"Sydney", "Australia", -33.869, 151.209, "Australia/Sydney"}},
        {Region::oceania, 6, {"Canberra", "Australia", -35.281, 149.13, "Australia/Sydney"}},
        {Region::oceania, 19, {"Apia", "Samoa", -13.834, -171.766, "Pacific/Apia"}},
        {Region::oceania, 22, {"Honolulu", "United States", 21.307, -157.858, "Pacific/Honolulu"}},
        {Region::americas, 1, {"New York", "United States", 40.713, -74.006, "America/New_York"}},
        {Region::americas, 35, {"Indianapolis", "United States", 39.768, -86.158, "America/Indiana/Indianapolis"}},
        {Region::americas, 49, {"Victoria", "Canada", 48.428, -123.366, "America/Vancouver"}},
        {Region::americas, 98, {"Bariloche", "Argentina", -41.133, -71.31, "America/Argentina/Buenos_Aires"}},
        {Region::americas, 99, {"Ushuaia", "Argentina", -54.802, -68.303, "America/Argentina/Ushuaia"}},
        {Region::americas, 109, {"Quito", "Ecuador", -0.18, -78.468, "America/Guayaquil"}},
        {Region::americas, 111, {"Puerto Ayora", "Ecuador", -0.743, -90.314, "Pacific/Galapagos"}},
        {Region::americas, 119, {"Cayenne", "French Guiana", 4.922, -52.313, "America/Cayenne"}},
        {Region::africa, 1, {"Cairo", "Egypt", 30.044, 31.236, "Africa/Cairo"}},
        {Region::africa, 19, {"Kampala", "Uganda", 0.348, 32.582, "Africa/Kampala"}},
        {Region::africa, 36, {"Cotonou", "Benin", 6.37, 2.391, "Africa/Porto-Novo"}},
        {Region::africa, 38, {"Yaoundé", "Cameroon", 3.848, 11.502, "Africa/Douala"}},
        {Region::africa, 45, {"Lilongwe", "Malawi", -13.963, 33.775, "Africa/Blantyre"}},
        {Region::africa, 57, {"Victoria", "Seychelles", -4.62, 55.455, "Indian/Mahe"}},
        {Region::africa, 58, {"Praia", "Cabo Verde", 14.933, -23.513, "Atlantic/Cape_Verde"}},
    };
    for (const auto& row : rows) {
        auto region = WorldCities::region(row.region);
        // Stops the test before the index below could run past the end of a region that has become
        // too short.
        ASSERT_LE(row.row, region.size());
        EXPECT_EQ(region[row.row - 1], row.city) << row.city.name;
    }
    // The five sizes add up to the 414 rows expected of the whole table: 112 + 103 + 22 + 119 +
    // 58. Adding a city means changing its region's size and the total.
    EXPECT_EQ(WorldCities::region(Region::europe).size(), 112u);
    EXPECT_EQ(WorldCities::region(Region::asia).size(), 103u);
    EXPECT_EQ(WorldCities::region(Region::oceania).size(), 22u);
    EXPECT_EQ(WorldCities::region(Region::americas).size(), 119u);
    EXPECT_EQ(WorldCities::region(Region::africa).size(), 58u);

    // Every row: a distinct id, coordinates in range, a zone the time-zone
    // database knows.
    const auto& all = WorldCities::all();
    ASSERT_EQ(all.size(), 414u);
    std::set<std::string> ids;
    for (const auto& city : all) {
        // insert reports false in second when the id is already there, so a duplicate fails at its
        // second appearance. Victoria occurs twice and passes because the country is part of the
        // id.
        EXPECT_TRUE(ids.insert(city.id()).second) << city.id();
        EXPECT_TRUE(city.latitude >= -90 && city.latitude <= 90 && city.longitude >= -180 && city.longitude <= 180)
            << city.id();
        // ICU returns a zone even for a name it does not know, namely the unknown zone, so the
        // test compares with that instead of looking for null. The caller owns the result, hence
        // the unique_ptr.
        std::unique_ptr<icu::TimeZone> zone(
            icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(icu::StringPiece(city.zone))));
        EXPECT_NE(*zone, icu::TimeZone::getUnknown()) << city.id() << " " << city.zone;
    }
}

TEST(WorldCitiesTest, SearchTable) {
    using Names = std::vector<std::string>;
    struct Case {
        std::string query;
        Names expected;
    };
    // Matches in the city's name come before matches in its country, each group in alphabetical
    // order: "king" gives Kingston, then the cities of the United Kingdom, with London after
    // Liverpool although it is Europe's first row. "paris, fr" shows that the name and country
    // joined by a comma can match too. Accents are ignored on either side, as with "zürich" for
    // Zurich and "tromso" for Tromsø, and zone names are not searched.
    const std::vector<Case> cases = {
        {"new",
         {"New Orleans", "New York", "Auckland", "Christchurch", "Nouméa", "Port Moresby", "Queenstown", "Wellington"}},
        {"king",
         {"Kingston", "Belfast", "Birmingham", "Bristol", "Cardiff", "Edinburgh", "Glasgow", "Liverpool", "London",
          "Manchester"}},
        {"france", {"Bordeaux", "Lyon", "Marseille", "Nice", "Paris", "Toulouse"}},
        {"  PARIS \n", {"Paris"}},
        {"paris, fr", {"Paris"}},
        {"Paris, France", {"Paris"}},
        {"krakow", {"Kraków"}},
        {"zürich", {"Zurich"}},
        {"tromso", {"Tromsø"}},
        {"wroclaw", {"Wrocław"}},
        {"ISTANBUL", {"Istanbul"}},
        {"izmir", {"İzmir"}},
        {"st. john", {"St. John’s"}},
        {"st. john's", {}},  // punctuation is not folded
        {"york", {"New York"}},
        {"europe/london", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(names(WorldCities::search(c.query)), c.expected) << c.query;

    // Both results have the same name, so the order has to be checked by country.
    auto victorias = WorldCities::search("victoria");
    ASSERT_EQ(victorias.size(), 2u);
    EXPECT_EQ(victorias[0].country, "Canada");
    EXPECT_EQ(victorias[1].country, "Seychelles");
    // A query of nothing but blanks counts as empty and gives the whole table in its own order,
    // not sorted by name.
    EXPECT_EQ(WorldCities::search(""), WorldCities::all());
    EXPECT_EQ(WorldCities::search(" \n\t"), WorldCities::all());
}

TEST(WorldCitiesTest, LookupHemisphereZoneEqualityAndStoredForm) {
    ASSERT_TRUE(WorldCities::city("Paris, France"));
    EXPECT_EQ(WorldCities::city("Paris, France")->zone, "Europe/Paris");
    // Unlike search, lookup neither folds case nor trims blanks.
    EXPECT_FALSE(WorldCities::city("paris, france"));
    EXPECT_FALSE(WorldCities::city(" Paris, France"));
    // Quito lies at -0.18 and Kampala at 0.348, so the sign alone decides, without rounding;
    // latitude 0 itself counts as not southern.
    EXPECT_TRUE(WorldCities::city("Quito, Ecuador")->isSouthernHemisphere());
    EXPECT_FALSE(WorldCities::city("Kampala, Uganda")->isSouthernHemisphere());
    EXPECT_FALSE((WorldCity{"Null Island", "Nowhere", 0, 0, "Etc/UTC"}.isSouthernHemisphere()));

    icu::UnicodeString zone;
    WorldCities::city("Kyiv, Ukraine")->timeZone()->getID(zone);
    // The zone keeps the identifier written in the table; it is not replaced by another name for
    // the same zone.
    EXPECT_EQ(zone, "Europe/Kiev");
    const auto system = platform::TimeZoneFactory::zoneOrHost("");
    // An empty zone name and an unknown one both fall back to the host's zone, so the expected
    // value is asked of the factory and not written down.
    for (const char* made : {"", "Mars/Olympus_Mons"})
        EXPECT_EQ(*WorldCity({"Somewhere", "Nowhere", 1, 1, made}).timeZone(), *system) << made;

    const WorldCity paris = *WorldCities::city("Paris, France");
    // The id rests on name and country, while equality covers the coordinates as well: a shifted
    // city keeps its id but is no longer equal.
    WorldCity moved = paris;
    moved.latitude += 0.001;
    EXPECT_EQ(moved.id(), paris.id());
    EXPECT_NE(moved, paris);

    const auto stored = paris.json();
    // Comparing the text fixes the order of the keys too. Reading back goes through
    // nlohmann::json, which sorts its keys, so fromJSON must find fields by name and not by
    // position.
    EXPECT_EQ(stored.dump(),
              R"({"name":"Paris","country":"France","latitude":48.857,"longitude":2.352,"zone":"Europe/Paris"})");
    auto back = WorldCity::fromJSON(nlohmann::json::parse(stored.dump()));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, paris);
    for (const char* key : {"name", "country", "latitude", "longitude", "zone"}) {
        // Each case starts from a fresh copy, so exactly one field is at fault when fromJSON
        // refuses it.
        auto missing = nlohmann::json::parse(stored.dump());
        missing.erase(key);
        EXPECT_FALSE(WorldCity::fromJSON(missing)) << key;
        auto wrong = nlohmann::json::parse(stored.dump());
        // Coordinates get a text and the other fields a number, so the value has the wrong type
        // whichever key is tried.
        wrong[key] = key == std::string("latitude") || key == std::string("longitude") ? nlohmann::json("north")
                                                                                       : nlohmann::json(3);
        EXPECT_FALSE(WorldCity::fromJSON(wrong)) << key;
    }
}

// Every city's zone is one the system's zoneinfo holds, so none falls
// back to the machine's zone unseen.
TEST(WorldCitiesTest, EveryZoneIsTheSystems) {
    // Without London there is no zone data to test against, and the rows would fail for a reason
    // that is not theirs.
    if (!platform::TimeZoneFactory::isKnown("Europe/London")) GTEST_SKIP() << "no system zoneinfo";
    for (const auto& city : WorldCities::all())
        EXPECT_TRUE(platform::TimeZoneFactory::isKnown(city.zone)) << city.id() << " " << city.zone;
}

}  // namespace
}  // namespace pellucor
