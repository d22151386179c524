// The stats tool's text: rates and swap in the kit's own words, not the byte
// counter's ("Zero KB/s").

#include "kit/tool/stats_text.h"

#include <gtest/gtest.h>

namespace pellucor::kit {
namespace {

TEST(StatsText, WritesRatesAsSpeedsAndNoSwapAsNone) {
    struct Case {
        double down, up, read, write;
        std::uint64_t swap;
        const char* network;
        const char* disk;
        const char* swapText;
    };
    // Rates step by 1000 and swap by 1024: 1500 bytes a second is 1.5 KB/s and 2.5e9 is 2.5 GB/s,
    // while 512 << 20 bytes is 512 MB. A rate of zero keeps its unit, but a swap of zero becomes
    // the word "none".
    const Case cases[] = {
        {0, 0, 0, 0, 0, "network: down 0 KB/s, up 0 KB/s\n", "disk: read 0 KB/s, write 0 KB/s", "swap none\n"},
        {1500, 2.5e9, 1500, 0, 512ull << 20, "network: down 1.5 KB/s, up 2.5 GB/s\n",
         "disk: read 1.5 KB/s, write 0 KB/s", "swap 512 MB\n"},
    };
    for (const auto& c : cases) {
        SystemStatsReading reading;
        reading.memoryTotal = 8ull << 30;
        reading.down = c.down;
        reading.up = c.up;
        reading.swapUsed = c.swap;
        // The disk rates travel apart from the reading, as an argument of their own.
        const auto text = StatsText::sample(reading, DiskActivityRates{c.read, c.write}, "en_US");
        EXPECT_NE(text.find(c.network), std::string::npos) << text;
        EXPECT_NE(text.find(c.disk), std::string::npos) << text;
        EXPECT_NE(text.find(c.swapText), std::string::npos) << text;
        EXPECT_EQ(text.find("Zero"), std::string::npos) << text;
    }
}

// A rate that was not read must differ from a measured zero: a dash here, "0 KB/s" above.
TEST(StatsText, UnreadRatesAreDashes) {
    const auto text = StatsText::sample(SystemStatsReading{}, std::nullopt, "en_US");
    EXPECT_NE(text.find("network: down —, up —\n"), std::string::npos) << text;
    EXPECT_NE(text.find("disk: read —, write —"), std::string::npos) << text;
}

}  // namespace
}  // namespace pellucor::kit
