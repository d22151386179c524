#include "platform/ui/kept_blocks.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "platform/ui/view_host.h"

using namespace pellucor::platform;
using namespace pellucor::platform::ui;

TEST(KeptBlocks, AFreedBlockServesTheNextOneOnItsThread) {
    using Blocks = KeptBlocks<48>;
    void* first = Blocks::take();
    Blocks::give(first);
    void* again = Blocks::take();
    if (Blocks::capacity > 0) {
        EXPECT_EQ(again, first);
    }
    // A block taken on another thread may be given back here, after that
    // thread has ended and released what it kept.
    void* other = nullptr;
    std::thread([&] {
        other = Blocks::take();
        Blocks::give(Blocks::take());
    }).join();
    Blocks::give(other);
    Blocks::give(again);
}

// Elements made on one thread and dropped on another: each thread keeps
// what it frees, and the tree is whole on both.
TEST(KeptBlocks, ATreeMadeOnOneThreadIsDroppedOnAnother) {
    std::unique_ptr<ViewHost> host;
    std::thread([&] {
        host = std::make_unique<ViewHost>(VStack({Text("a"), Text("b").padding(2)}), Size{100, 40});
        host->update();
    }).join();
    EXPECT_TRUE(host->findText("b"));
    host->invalidate();
    host->update();
    EXPECT_TRUE(host->findText("a"));
    host.reset();
}
