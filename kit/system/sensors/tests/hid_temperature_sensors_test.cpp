/*
 * Runs the HID temperature reader against an in-memory event system instead of the real one. A
 * fake library hands out plain functions by symbol name, and these reach the current test's state
 * through one global pointer that the fixture sets and clears. Created or copied objects are
 * entered in a set of held handles and removed on release, so a test can check both the readings
 * and that nothing stays unreleased.
 */
#include "kit/system/sensors/hid_temperature_sensors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

namespace pellucor::kit {
namespace {

namespace hid = platform::hid;

// One event system at a time: the library's functions are plain functions.
struct FakeEventSystem {
    // An empty product or temperature stands for a service that does not give one. The product may
    // also be a number, to test a name that is not text.
    struct Service {
        std::optional<platform::PropertyValue> product;
        bool conforms = true;
        std::optional<double> celsius;
    };
    std::vector<Service> services;
    bool clientFails = false;
    bool listFails = false;
    std::optional<platform::PropertyDictionary> matching;
    // Symbols the library pretends not to have, looked up by name.
    std::set<std::string> missing;
    // Objects handed out and not yet released.
    std::multiset<hid::Object> held;
    // Its value is unused; its address serves as the client's handle.
    int client = 0;
    std::map<hid::Object, double> events;
    // Addresses in this array serve as event handles. They are reused in a ring, so the 65th event
    // gets the first one's address again.
    int eventStore[64] = {};
    std::size_t nextEvent = 0;
};
// Must be set before a fake function runs, and must stay set until the sensors under test are
// destroyed, since their releases come through it.
FakeEventSystem* world = nullptr;

hid::Object create(hid::Object) {
    if (world->clientFails) return nullptr;
    world->held.insert(&world->client);
    return &world->client;
}
void setMatching(hid::Object, const platform::PropertyDictionary& matching) { world->matching = matching; }
// The handles point into the services vector, so a test must not resize it while they are held.
bool copyServices(hid::Object, std::vector<hid::Object>& out) {
    if (world->listFails) return false;
    for (auto& service : world->services) {
        out.push_back(&service);
        world->held.insert(&service);
    }
    return true;
}
// Both the service's flag and the right page and usage are needed, so asking with other numbers
// matches nothing.
bool conformsTo(hid::Object service, std::uint32_t page, std::uint32_t usage) {
    return static_cast<FakeEventSystem::Service*>(service)->conforms && page == 0xff00 && usage == 5;
}
std::optional<platform::PropertyValue> copyProperty(hid::Object service, const std::string& key) {
    return key == "Product" ? static_cast<FakeEventSystem::Service*>(service)->product : std::nullopt;
}
hid::Object copyEvent(hid::Object service, std::int64_t type, std::int32_t options, std::int64_t timestamp) {
    const auto* found = static_cast<FakeEventSystem::Service*>(service);
    // Wrong arguments give no event, the same as a service without a temperature.
    if (!found->celsius || type != 15 || options != 0 || timestamp != 0) return nullptr;
    hid::Object event = &world->eventStore[world->nextEvent++ % 64];
    world->events[event] = *found->celsius;
    world->held.insert(event);
    return event;
}
double getFloatValue(hid::Object event, std::int32_t field) {
    // 0xF0000 is event type 15 shifted left by 16 bits. Another field gives NaN, which the reader
    // drops.
    return field == 0xF0000 ? world->events.at(event) : std::nan("");
}
void release(hid::Object object) {
    const auto found = world->held.find(object);
    // Fails on an object released twice or never handed out.
    ASSERT_NE(found, world->held.end());
    // Erasing by iterator removes one entry; erasing by value would drop all holds on the same
    // object and hide a leak.
    world->held.erase(found);
}

class FakeLibrary : public platform::PrivateLibrary {
  public:
    void* symbol(const std::string& name) const override {
        // Checked ahead of the static table, which is shared by all tests, so each test can take
        // symbols away.
        if (world->missing.contains(name)) return nullptr;
        static const std::map<std::string, void*> table{
            {"IOHIDEventSystemClientCreate", reinterpret_cast<void*>(&create)},
            {"IOHIDEventSystemClientSetMatching", reinterpret_cast<void*>(&setMatching)},
            {"IOHIDEventSystemClientCopyServices", reinterpret_cast<void*>(&copyServices)},
            {"IOHIDServiceClientConformsTo", reinterpret_cast<void*>(&conformsTo)},
            {"IOHIDServiceClientCopyProperty", reinterpret_cast<void*>(&copyProperty)},
            {"IOHIDServiceClientCopyEvent", reinterpret_cast<void*>(&copyEvent)},
            {"IOHIDEventGetFloatValue", reinterpret_cast<void*>(&getFloatValue)},
            {"CFRelease", reinterpret_cast<void*>(&release)},
        };
        const auto found = table.find(name);
        return found == table.end() ? nullptr : found->second;
    }
};

class HIDTemperatureSensorsTest : public ::testing::Test {
  protected:
    void SetUp() override { world = &system; }
    void TearDown() override { world = nullptr; }
    std::unique_ptr<HIDTemperatureSensors> open() {
        return HIDTemperatureSensors::open(std::make_unique<FakeLibrary>());
    }
    FakeEventSystem system;
};

using Temperatures = std::vector<HIDTemperatureSensors::Temperature>;

// The rows cover a lower-case name, a service that does not conform, a numeric product, NaN,
// infinity and no event. Prefixes respect case, so "pmu tdie2" is left out of the first result.
TEST_F(HIDTemperatureSensorsTest, ReadsByPrefixInServiceOrder) {
    system.services = {
        {"PMU tdie1", true, 41.5},
        {"pmu tdie2", true, 42.0},
        {"PMU2 tdie3", true, 43.0},
        {"PMU tdie1", true, 44.0},
        {"GPU MTR Temp Sensor", false, 50.0},
        {std::int64_t{7}, true, 51.0},
        {"PMU tdie4", true, std::nan("")},
        {"PMU tdie5", true, INFINITY},
        {"PMU tdie6", true, std::nullopt},
        {"gas gauge battery", true, 30.0},
    };
    auto sensors = open();
    ASSERT_TRUE(sensors);
    EXPECT_EQ(system.matching, (platform::PropertyDictionary{{"PrimaryUsagePage", std::int64_t{0xff00}},
                                                             {"PrimaryUsage", std::int64_t{5}}}));
    // A name matching both prefixes is listed once; two sensors of one name both are.
    EXPECT_EQ(sensors->temperatures({"PMU tdie", "PMU"}),
              (Temperatures{{"PMU tdie1", 41.5}, {"PMU2 tdie3", 43.0}, {"PMU tdie1", 44.0}}));
    // An empty prefix list means no filter on names; the unusable rows still stay out, leaving
    // five of ten.
    EXPECT_EQ(sensors->temperatures({}), (Temperatures{{"PMU tdie1", 41.5},
                                                       {"pmu tdie2", 42.0},
                                                       {"PMU2 tdie3", 43.0},
                                                       {"PMU tdie1", 44.0},
                                                       {"gas gauge battery", 30.0}}));
    EXPECT_EQ(sensors->temperatures({"SOC"}), Temperatures{});
    // Destroyed first, because the sensors may rightly hold objects while they live.
    sensors.reset();
    EXPECT_TRUE(system.held.empty());
}

TEST_F(HIDTemperatureSensorsTest, WithoutTheEventSystemThereIsNoObject) {
    EXPECT_EQ(HIDTemperatureSensors::open(nullptr), nullptr);
    // This is the class's own open, not the fixture's helper, so the fake library plays no part.
    EXPECT_EQ(HIDTemperatureSensors::open(), nullptr);
    system.clientFails = true;
    EXPECT_EQ(open(), nullptr);
    system.clientFails = false;
    // A function needed to read values is missing, so open fails as a whole.
    system.missing = {"IOHIDEventGetFloatValue"};
    EXPECT_EQ(open(), nullptr);

    // Matching is optional, and a missing list leaves an object with no sensors.
    system.missing = {"IOHIDEventSystemClientSetMatching"};
    system.listFails = true;
    system.services = {{"PMU tdie1", true, 41.5}};
    auto sensors = open();
    ASSERT_TRUE(sensors);
    // Still empty because the setter could not be found and so was not called.
    EXPECT_EQ(system.matching, std::nullopt);
    EXPECT_EQ(sensors->temperatures({}), Temperatures{});
}

}  // namespace
}  // namespace pellucor::kit
