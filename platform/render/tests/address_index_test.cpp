/*
 * Runs the same random sets and erases on an AddressIndex and on a std::unordered_map and demands
 * the same answers from both, during the run, over every key at its end and after clear().
 */
#include "platform/render/address_index.h"

#include <gtest/gtest.h>

#include <random>
#include <unordered_map>
#include <vector>

namespace pellucor::platform::render {
namespace {

TEST(AddressIndexTest, AgreesWithAMapThroughGrowthAndDeletions) {
    // Neighbouring addresses, as a tree's elements have, crowd the same slots.
    std::vector<int> objects(3000);
    std::vector<int> values(4);
    AddressIndex<int, int> index;
    std::unordered_map<const int*, int*> expected;
    // The fixed seed makes the same choices of key, value and operation on each run, so a failure
    // at a printed step comes up again.
    std::mt19937 random(7);
    for (int step = 0; step < 40000; ++step) {
        const int* key = &objects[random() % objects.size()];
        int* value = &values[random() % values.size()];
        switch (random() % 3) {
            case 0:
                index.set(key, value);
                expected[key] = value;
                break;
            // With four values, an erase of a present key names its value about one time in four;
            // otherwise both must keep the entry.
            case 1:
                // Only while the entry names this value.
                index.erase(key, value);
                if (auto it = expected.find(key); it != expected.end() && it->second == value) expected.erase(it);
                break;
            default:
                break;
        }
        const int* probe = &objects[random() % objects.size()];
        auto it = expected.find(probe);
        ASSERT_EQ(index.find(probe), it == expected.end() ? nullptr : it->second) << "step " << step;
    }
    EXPECT_EQ(index.size(), expected.size());
    for (const int& o : objects) {
        auto it = expected.find(&o);
        ASSERT_EQ(index.find(&o), it == expected.end() ? nullptr : it->second);
    }
    index.clear();
    EXPECT_EQ(index.find(&objects[0]), nullptr);
    EXPECT_EQ(index.size(), 0u);
}

}  // namespace
}  // namespace pellucor::platform::render
