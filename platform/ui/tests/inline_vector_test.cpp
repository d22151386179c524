#include "platform/ui/inline_vector.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

using namespace pellucor::platform::ui;

namespace {
std::vector<int> contents(const InlineVector<int, 3>& v) { return std::vector<int>(v.begin(), v.end()); }
}  // namespace

// Past its room in place it moves to the heap and back on clear, keeping
// every value and its order across both.
TEST(InlineVector, KeepsValuesAndOrderInPlaceAndOnTheHeap) {
    InlineVector<int, 3> v;
    for (int i = 0; i < 5; ++i)
        v.push_back(i);
    EXPECT_EQ(contents(v), (std::vector<int>{0, 1, 2, 3, 4}));
    v.erase(v.begin() + 1, v.begin() + 3);
    EXPECT_EQ(contents(v), (std::vector<int>{0, 3, 4}));
    InlineVector<int, 3> copy = v;
    v.resize(6, 9);
    EXPECT_EQ(contents(v), (std::vector<int>{0, 3, 4, 9, 9, 9}));
    EXPECT_EQ(contents(copy), (std::vector<int>{0, 3, 4}));
    v.clear();
    EXPECT_TRUE(v.empty());
    v.push_back(7);
    v.resize(3);
    EXPECT_EQ(contents(v), (std::vector<int>{7, 0, 0}));
    copy = v;
    copy.push_back(8);
    EXPECT_EQ(contents(copy), (std::vector<int>{7, 0, 0, 8}));
    EXPECT_EQ(std::accumulate(copy.begin(), copy.end(), 0), 15);
}
