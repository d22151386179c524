#include "platform/ui/kept_blocks.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "platform/ui/view_host.h"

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
        host = std::make_unique<ViewHost>(VStack({Text("a"), Text("b").padding(2)}), pellucor::platform::Size{100, 40});
        host->update();
    }).join();
    EXPECT_TRUE(host->findText("b"));
    host->invalidate();
    host->update();
    EXPECT_TRUE(host->findText("a"));
    host.reset();
}

// Short arrays are kept by their size: a freed array of three serves the
// next array of three, never one of another length, and a growing vector
// hands each of its old arrays back under the length it was taken with.
TEST(KeptBlocks, ShortArraysAreKeptByTheirLength) {
    struct Item {
        double a = 0, b = 0;
    };
    KeptBlockAllocator<Item> allocator;
    Item* three = allocator.allocate(3);
    allocator.deallocate(three, 3);
    Item* two = allocator.allocate(2);
    Item* threeAgain = allocator.allocate(3);
    if (KeptBlocks<3 * sizeof(Item)>::capacity > 0) {
        EXPECT_NE(two, three);
        EXPECT_EQ(threeAgain, three);
    }
    allocator.deallocate(two, 2);
    allocator.deallocate(threeAgain, 3);

    std::vector<Item, KeptBlockAllocator<Item>> grown;
    for (int i = 0; i < 9; ++i)
        grown.push_back(Item{double(i), double(-i)});
    ASSERT_EQ(grown.size(), 9u);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(grown[std::size_t(i)].a, double(i));
}
