/*
 * Checks WiFiClient::kernelInterface against folders of fixture files: first the laptop tree as it
 * stands, then a copy for each case with the flags, signal table and rfkill switch rewritten. The
 * root is not "/" in these calls, so nl80211 is not asked and the rate and PHY mode go unchecked.
 */
#include "platform/desktop/wifi_client.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/foundation/tests/temporary_folder.h"

namespace pellucor::platform {
namespace {

namespace fs = std::filesystem;

const fs::path laptop = PELLUCOR_WIRELESS_FIXTURES "/laptop";

TEST(WiFiClientTest, TheKernelsLinkFromSysfsAndTheSignalTable) {
    const auto state = WiFiClient::kernelInterface(laptop);
    ASSERT_TRUE(state);
    EXPECT_TRUE(state->powerOn);
    EXPECT_EQ(state->rssi, -56);
    EXPECT_EQ(state->noise, 0);  // −256: none
    // Present but zero: the signal table shows a link, while band and width could come only from
    // nl80211.
    EXPECT_EQ(state->channel, WiFiChannel{});
    // No wireless interface is found below a missing root, which gives no state at all, not one
    // with the power off.
    EXPECT_FALSE(WiFiClient::kernelInterface("/nonexistent"));
}

TEST(WiFiClientTest, DownBlockedAndUnassociatedInterfaces) {
    struct Case {
        const char* name;
        const char* flags;
        const char* softBlock;  // none: no rfkill switch
        const char* table;
        bool powerOn;
        std::int64_t rssi;
        bool channel;
    };
    const char* header = "Inter-| sta-|   Quality\n face | tus | link level noise\n";
    // 0x1002 lacks the up bit 0x1 and 0x1003 has it. In "old units" the level 200 is read as 200 -
    // 256 = -56.
    const Case cases[] = {
        {"down", "0x1002\n", nullptr, " wlan0: 0000   54.  -56.  -256  0 0 0 0 0 0\n", false, 0, false},
        {"blocked", "0x1003\n", "1\n", " wlan0: 0000   54.  -56.  -256  0 0 0 0 0 0\n", false, 0, false},
        {"unblocked", "0x1003\n", "0\n", " wlan0: 0000   54.  -61.  -92.  0 0 0 0 0 0\n", true, -61, true},
        {"unassociated", "0x1003\n", nullptr, "", true, 0, false},
        {"old units", "0x1003\n", nullptr, " wlan0: 0000   54   200   0  0 0 0 0 0 0\n", true, -56, true},
        {"garbage", "0x1003\n", nullptr, " wlan0: 0000   54.  loud  -256  0 0 0 0 0 0\n", true, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TemporaryFolder root;
        // A fresh copy for each case, so the rfkill3 folder of one does not block the next.
        fs::copy(laptop, root.path(), fs::copy_options::recursive);
        std::ofstream(root / "sys/class/net/wlan0/flags") << c.flags;
        std::ofstream(root / "proc/net/wireless") << header << c.table;
        if (c.softBlock) {
            fs::create_directories(root / "sys/class/net/wlan0/phy80211/rfkill3");
            std::ofstream(root / "sys/class/net/wlan0/phy80211/rfkill3/soft") << c.softBlock;
        }
        const auto state = WiFiClient::kernelInterface(root.path());
        ASSERT_TRUE(state);
        EXPECT_EQ(state->powerOn, c.powerOn);
        EXPECT_EQ(state->rssi, c.rssi);
        EXPECT_EQ(state->channel.has_value(), c.channel);
    }
}

}  // namespace
}  // namespace pellucor::platform
