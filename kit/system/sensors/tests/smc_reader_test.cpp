/*
 * Checks a sensor-key reader and its value decoder against an in-process controller, so no real
 * sensor hardware takes part. The decoder tests feed raw bytes and type names straight in. The
 * reader tests install a controller in a registry, open a reader on it, and count the exchanges to
 * see what the reader remembers and the outstanding references to see what it gives back. The last
 * group builds the controller from a folder of hardware-monitor files, either the fixture itself
 * or a temporary copy that a test then alters.
 */
#include "kit/system/sensors/smc_reader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <bit>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <vector>

#include "platform/desktop/system_management_controller.h"
#include "platform/foundation/tests/temporary_folder.h"

namespace pellucor::kit {
namespace {

using platform::DeviceRegistry;
using platform::IORegistry;
using Controller = platform::SystemManagementController;
using Bytes = std::vector<std::uint8_t>;

// Puts the least significant byte first whatever the host's order: 42.25f has the bits 0x42290000
// and gives 00 00 29 42. The integer and fixed-point cases below are the other way round, with the
// most significant byte first.
Bytes floatBytes(float value) {
    const auto raw = std::bit_cast<std::uint32_t>(value);
    return {static_cast<std::uint8_t>(raw), static_cast<std::uint8_t>(raw >> 8), static_cast<std::uint8_t>(raw >> 16),
            static_cast<std::uint8_t>(raw >> 24)};
}

TEST(SMCDecoderTest, Values) {
    struct Case {
        const char* type;
        Bytes bytes;
        std::optional<double> value;
    };
    // The two hex digits that end a fixed-point name are its integer and fraction bits: fpe2 has
    // 14 and 2, so 0x0100 is 256 / 4 = 64, and fpA6 has 10 and 6, so 0x0040 is 64 / 64 = 1. In
    // sp78 a sign bit joins them, so 0xFF80 is -128 / 256 = -0.5. Hence sp88 gives nothing: 8 + 8
    // and a sign would need 17 bits. A byte count that doesn't match the type gives nothing
    // either, and so does a float that isn't finite.
    const Case cases[] = {
        {"fpe2", {0x01, 0x00}, 64.0},
        {"sp78", {0xFF, 0x80}, -0.5},
        {"sp78", {0x1A, 0x80}, 26.5},
        {"fp88", {0x00, 0x80}, 0.5},
        {"fpA6", {0x00, 0x40}, 1.0},
        {"fp79", {0x02, 0x00}, 1.0},
        {"fp88", {0x00, 0x80, 0x00}, {}},
        {"sp88", {0x01, 0x00}, {}},
        {"fp7z", {0x01, 0x00}, {}},
        {"fp", {0x01, 0x00}, {}},
        {"ui32", {0x00, 0x00, 0x01, 0x00}, 256},
        {"ui16", {0x01, 0x02}, 258},
        {"si16", {0xFF, 0xFE}, -2},
        {"si8 ", {0x80}, -128},
        {"ui8 ", {0xFF}, 255},
        {"flag", {0x01}, 1},
        {"ui8 ", {0x01, 0x02}, {}},
        {"ui32", {0x01}, {}},
        {"flt ", floatBytes(42.25f), 42.25},
        {"flt ", floatBytes(std::nanf("")), {}},
        {"flt ", floatBytes(std::numeric_limits<float>::infinity()), {}},
        {"flt ", {0x00, 0x00}, {}},
        {"ch8*", {0x41, 0x42}, {}},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(SMCDecoder::value(entry.bytes, entry.type), entry.value) << entry.type;
}

TEST(SMCDecoderTest, KeyCodes) {
    // The first character lands in the top byte: T, B, 0, T are 0x54, 0x42, 0x30, 0x54.
    EXPECT_EQ(SMCDecoder::code("TB0T"), 0x54423054u);
    // The last two keys are four bytes long, so it is their content that is refused: bytes outside
    // ASCII in one, a control character in the other.
    for (const auto* key : {"TB0", "TB0TT", "TB\xC3\xA9", "TB\t0"})
        EXPECT_EQ(SMCDecoder::code(key), std::nullopt) << key;
    EXPECT_EQ(SMCDecoder::text(0x54423054u), "TB0T");
    // An unprintable byte, here 0x07, turns into a question mark, so text made from a code does
    // not always lead back to the same code.
    EXPECT_EQ(SMCDecoder::text(0x75693807u), "ui8?");
}

struct ControllerWorld {
    DeviceRegistry entries;
    // Built from `entries`, so it has to be declared after it: members are initialised in the
    // order of their declaration.
    IORegistry registry{entries};
    std::shared_ptr<Controller> controller = std::make_shared<Controller>();
    ControllerWorld() { Controller::install(controller, registry); }
};

TEST(SMCReaderTest, ReadsAndRemembersDescriptionsAndMisses) {
    ControllerWorld world;
    world.controller->set("TB0T", "sp78", {0x1A, 0x80});
    // The sizes 0 and 33 lie on either side of what the reader accepts. Both callbacks succeed
    // with the announced number of bytes, so only the size can be the reason for a miss.
    world.controller->set("TZ00", "sp78", 0, [] { return std::optional(Bytes{}); });
    world.controller->set("TZ33", "sp78", 33, [] { return std::optional(Bytes(33)); });
    world.controller->set("Type", "ui8\x07", {1});
    auto reader = SMCReader::open(world.registry);
    ASSERT_TRUE(reader);

    EXPECT_EQ(reader->value("TB0T"), 26.5);
    // The first value costs two exchanges, one for the key's description and one for its bytes.
    // The next costs one, as the description is remembered while the bytes are fetched afresh.
    EXPECT_EQ(world.controller->exchanges(), 2u);
    EXPECT_EQ(reader->value("TB0T"), 26.5);
    EXPECT_EQ(world.controller->exchanges(), 3u);
    EXPECT_EQ(reader->info("TB0T"), (SMCReader::KeyInfo{2, "sp78"}));
    EXPECT_EQ(reader->info("Type"), (SMCReader::KeyInfo{1, "ui8?"}));

    // Not keys: no exchange.
    const auto before = world.controller->exchanges();
    for (const auto* key : {"TB0", "TB0TT", "T\xC3\xA9"})
        EXPECT_EQ(reader->value(key), std::nullopt);
    // A malformed key has to be refused before the controller is asked, so the count stays where
    // it was.
    EXPECT_EQ(world.controller->exchanges(), before);

    // Unknown keys and sizes out of range are asked once.
    for (const auto* key : {"TX0T", "TZ00", "TZ33"}) {
        EXPECT_EQ(reader->value(key), std::nullopt) << key;
        // Taken after the first miss, whatever that cost; the second request must add nothing to
        // it.
        const auto asked = world.controller->exchanges();
        EXPECT_EQ(reader->value(key), std::nullopt) << key;
        EXPECT_EQ(world.controller->exchanges(), asked) << key;
    }
    // A miss stays a miss until the reader is closed.
    world.controller->set("TX0T", "ui8 ", {7});
    EXPECT_EQ(reader->value("TX0T"), std::nullopt);

    // The reader object lives on past this call, so the checks below show that `close` itself
    // gives the service back, without waiting for the destructor, and that later requests don't
    // reach the controller.
    reader->close();
    const auto closed = world.controller->exchanges();
    EXPECT_EQ(reader->value("TB0T"), std::nullopt);
    EXPECT_EQ(reader->info("TB0T"), std::nullopt);
    EXPECT_EQ(world.controller->exchanges(), closed);
    EXPECT_EQ(world.registry.outstanding(), 0u);
}

TEST(SMCReaderTest, FailedExchangesGiveNothing) {
    ControllerWorld world;
    world.controller->set("TB0T", "sp78", {0x1A, 0x80});
    world.controller->set("TB1T", "sp78", 2, [] { return std::optional<Bytes>(); });
    auto reader = SMCReader::open(world.registry);
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->value("TB1T"), std::nullopt);
    // Only the bytes of this key fail. Its description was fetched before that and still holds, so
    // size and type remain available.
    EXPECT_EQ(reader->info("TB1T"), (SMCReader::KeyInfo{2, "sp78"}));
    // TB0T has not been asked for until now, so the failure strikes its description and not its
    // bytes. Reading the key before this line would have the description remembered already and
    // test something else.
    world.controller->setFailing(true);
    EXPECT_EQ(reader->value("TB0T"), std::nullopt);
    world.controller->setFailing(false);
    // A failed description is remembered as a miss.
    EXPECT_EQ(reader->value("TB0T"), std::nullopt);
}

TEST(SMCReaderTest, OpeningReleasesTheServiceOnEveryRoad) {
    DeviceRegistry entries;
    IORegistry registry(entries);
    EXPECT_EQ(SMCReader::open(registry), nullptr);
    // A controller entry without a user client does not open.
    entries.add(Controller::className, {});
    EXPECT_EQ(SMCReader::open(registry), nullptr);
    EXPECT_EQ(registry.outstanding(), 0u);

    ControllerWorld world;
    { auto reader = SMCReader::open(world.registry); }
    // Nobody called `close` here: the reader's destructor at the end of the block has to release
    // the service.
    EXPECT_EQ(world.registry.outstanding(), 0u);
}

TEST(SystemManagementControllerTest, TheHardwareMonitorsGiveKeys) {
    // A machine's root, or its hwmon folder itself.
    for (const char* root : {SENSOR_FIXTURES "/intel-laptop", SENSOR_FIXTURES "/intel-laptop/sys/class/hwmon"}) {
        SCOPED_TRACE(root);
        DeviceRegistry entries;
        IORegistry registry(entries);
        const auto controller = Controller::fromHardwareMonitors(root);
        ASSERT_TRUE(controller);
        Controller::install(controller, registry);
        auto reader = SMCReader::open(registry);
        ASSERT_TRUE(reader);
        // The comparison is exact, which works because each expected number is exact in binary:
        // 31.19921875 is 7987 / 256, a value with eight fraction bits. F1Ac at 0 is a fan that
        // stands still, while F1Mx without a value is a limit that isn't known.
        const std::pair<const char*, std::optional<double>> keys[] = {
            {"TC0D", 61.0}, {"TC0C", 58.0}, {"TC1C", 60.5}, {"TG0D", 47.0}, {"TB0T", 31.19921875},
            {"F0Ac", 2471}, {"F0Mn", 1200}, {"F0Mx", 5600}, {"F1Ac", 0},    {"F1Mx", std::nullopt},
            {"FNum", 2},    {"TC2C", {}},   {"TA0P", {}},
        };
        for (const auto& [key, value] : keys)
            EXPECT_EQ(reader->value(key), value) << key;
    }

    EXPECT_EQ(Controller::fromHardwareMonitors("/nonexistent"), nullptr);
}

// The keys the hardware monitors below `root` give, as a reader reads them.
void expectMonitorKeys(const std::string& root,
                       const std::vector<std::pair<const char*, std::optional<double>>>& keys) {
    DeviceRegistry entries;
    IORegistry registry(entries);
    Controller::install(Controller::fromHardwareMonitors(root), registry);
    auto reader = SMCReader::open(registry);
    // A fatal assertion returns from this function alone, so the calling test would go on after
    // it.
    ASSERT_TRUE(reader);
    for (const auto& [key, value] : keys)
        EXPECT_EQ(reader->value(key), value) << key;
}

// A server's fan passes what a Mac's fixed point holds; a driver's
// negative reading is no reading, not a stopped fan.
TEST(SystemManagementControllerTest, AFanOfAnySpeedReadsAndANegativeOneIsNone) {
    platform::testing::TemporaryFolder root;
    // The fixtures are shared with other tests, so the files are altered in a copy.
    std::filesystem::copy(SENSOR_FIXTURES "/intel-laptop", root.path(), std::filesystem::copy_options::recursive);
    // An fpe2 value ends at 65535 / 4 = 16383.75, so 22000 needs a wider type to come through
    // unchanged.
    std::ofstream(root / "sys/class/hwmon/hwmon2/fan1_input") << "22000\n";
    std::ofstream(root / "sys/class/hwmon/hwmon2/fan2_input") << "-1\n";
    std::ofstream(root / "sys/class/hwmon/hwmon2/fan2_max") << "-5\n";
    expectMonitorKeys(
        root.path(), {{"F0Ac", 22000}, {"F0Mn", 1200}, {"F0Mx", 5600}, {"F1Ac", std::nullopt}, {"F1Mx", std::nullopt}});
}

// What a copied or damaged hwmon tree may hold in place of a sensor, a
// limit, a whole monitor or the battery: each reads as no value, without
// blocking or throwing, and the rest reads as before.
TEST(SystemManagementControllerTest, AFifoOrALinkLoopInPlaceOfASensorReadsAsNoValue) {
    platform::testing::TemporaryFolder root;
    std::filesystem::copy(SENSOR_FIXTURES "/intel-laptop", root.path(), std::filesystem::copy_options::recursive);
    const auto core0 = root / "sys/class/hwmon/hwmon1/temp2_input";
    // `mkfifo` fails on a path that exists, so the regular file has to go first.
    std::filesystem::remove(core0);
    // Opening a FIFO for reading normally waits for a writer. None ever comes here, so a plain
    // blocking open would hang the test.
    ASSERT_EQ(::mkfifo(core0.c_str(), 0644), 0);
    for (const char* looped :
         {"sys/class/hwmon/hwmon2/fan1_min", "sys/class/hwmon/hwmon3", "sys/class/power_supply/BAT0/temp"}) {
        const std::filesystem::path link = root / looped;
        // One of the three is a whole folder, which `remove` would refuse as it isn't empty.
        std::filesystem::remove_all(link);
        // The target is the link's own name, resolved in the link's own folder, so following it
        // leads back to itself until the system gives up with an error.
        std::filesystem::create_symlink(link.filename(), link);
    }
    // Each of the four replaced entries accounts for one missing value; F0Ac and F0Mx show that a
    // broken limit doesn't take its fan's other readings along.
    expectMonitorKeys(root.path(), {
                                       {"TC0C", std::nullopt},
                                       {"TC1C", 60.5},
                                       {"F0Mn", std::nullopt},
                                       {"F0Ac", 2471},
                                       {"F0Mx", 5600},
                                       {"TG0D", std::nullopt},
                                       {"TC0D", 61.0},
                                       {"TB0T", std::nullopt},
                                   });
}

}  // namespace
}  // namespace pellucor::kit
