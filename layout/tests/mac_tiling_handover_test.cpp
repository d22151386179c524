/*
 * Checks the hand-over of the system's window tiling settings: handing over records each setting's
 * stored state and turns off those that are on, and restoring puts the recorded states back. An
 * absent setting counts as on, so "unset" must be kept apart from "on" for a restore to remove the
 * key again. The in-memory store counts its writes, removals included, which lets the tests prove
 * that unneeded writes are skipped. The optional table passed to both calls holds the state
 * between them and is emptied by a restore.
 */
#include "layout/mac_tiling_handover.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace pellucor {
namespace {

using K = MacTilingKey;
using S = MacTilingSavedValue;

TEST(MacTilingKey, RawValuesAreExactAndCaseSensitive) {
    EXPECT_EQ(K::fromRawValue("EnableTilingByEdgeDrag"), K(K::edgeDrag));
    EXPECT_EQ(K::fromRawValue("EnableTopTilingByEdgeDrag"), K(K::topEdgeDrag));
    EXPECT_EQ(K::fromRawValue("EnableTilingOptionAccelerator"), K(K::optionAccelerator));
    // The lookup takes neither another letter case nor, below, the name of the C++ constant.
    EXPECT_FALSE(K::fromRawValue("enabletilingbyedgedrag"));
    EXPECT_FALSE(K::fromRawValue("edgeDrag"));
    EXPECT_EQ(K(K::optionAccelerator).title(), "Hold Option while dragging");
}

TEST(MacTilingSavedValue, ConvertsToAndFromTheStoredBoolean) {
    EXPECT_EQ(S::fromValue(std::nullopt), S(S::unset));
    EXPECT_EQ(S::fromValue(true), S(S::on));
    EXPECT_EQ(S::fromValue(false), S(S::off));
    // Going through the optional boolean and back must keep the three states distinct, with unset
    // as no value.
    for (S s : S::allCases())
        EXPECT_EQ(S::fromValue(s.value()), s);
    EXPECT_EQ(S::fromRawValue("off"), S(S::off));
    EXPECT_FALSE(S::fromRawValue("Off"));
}

TEST(MacTilingKey, JsonIsTheRawValueText) {
    using nlohmann::json;
    // Both variables start at a value other than the one expected below, so a read that left them
    // untouched would fail.
    K key = K::edgeDrag;
    S saved = S::unset;
    EXPECT_EQ(json(K(K::topEdgeDrag)), "EnableTopTilingByEdgeDrag");
    EXPECT_EQ(json("EnableTilingOptionAccelerator").get_to(key), K(K::optionAccelerator));
    EXPECT_EQ(json(S(S::unset)), "unset");
    EXPECT_EQ(json("off").get_to(saved), S(S::off));
    EXPECT_THROW((void)json("topEdgeDrag").get_to(key), json::exception);
    EXPECT_THROW((void)json(true).get_to(saved), json::exception);
}

TEST(MacTilingHandover, RoundTripFromAnEmptyStore) {
    MacTilingMemoryStore store;
    std::optional<MacTilingSaved> saved;
    // Nothing is stored yet, and the absent settings read as on.
    EXPECT_TRUE(MacTilingHandover::anyOn(store));

    MacTilingHandover::handOver(store, saved);
    ASSERT_TRUE(saved);
    EXPECT_EQ(*saved,
              (MacTilingSaved{{K::edgeDrag, S::unset}, {K::topEdgeDrag, S::unset}, {K::optionAccelerator, S::unset}}));
    EXPECT_EQ(store.values,
              (std::map<K, bool>{{K::edgeDrag, false}, {K::topEdgeDrag, false}, {K::optionAccelerator, false}}));
    // One write for each of the three settings, as each was on by default.
    EXPECT_EQ(store.writes, 3);
    EXPECT_FALSE(MacTilingHandover::anyOn(store));

    // The saved states are unset, so restoring removes the keys and does not write true. The three
    // removals bring the count to 6.
    EXPECT_TRUE(MacTilingHandover::restore(store, saved));
    EXPECT_TRUE(store.values.empty());
    EXPECT_EQ(store.writes, 6);
    EXPECT_FALSE(saved);

    // The table was emptied by the first restore, so a repeat reports false and leaves the store
    // alone.
    EXPECT_FALSE(MacTilingHandover::restore(store, saved));
    EXPECT_EQ(store.writes, 6);
}

TEST(MacTilingHandover, WritesOnlyTheSettingsThatAreOn) {
    MacTilingMemoryStore store({{K::edgeDrag, true}, {K::topEdgeDrag, false}});
    std::optional<MacTilingSaved> saved;
    MacTilingHandover::handOver(store, saved);
    EXPECT_EQ(*saved,
              (MacTilingSaved{{K::edgeDrag, S::on}, {K::topEdgeDrag, S::off}, {K::optionAccelerator, S::unset}}));
    // topEdgeDrag is already false and needs no write; edgeDrag and the absent optionAccelerator
    // do.
    EXPECT_EQ(store.writes, 2);

    // The user turns one back on; a second hand-over turns it off again but
    // keeps what the first one saved.
    store.values[K::edgeDrag] = true;
    MacTilingHandover::handOver(store, saved);
    EXPECT_EQ(store.writes, 3);
    EXPECT_EQ(store.values[K::edgeDrag], false);
    // Had the second hand-over saved afresh, topEdgeDrag and optionAccelerator would be remembered
    // as the hand-over's own false values and the user's states lost.
    EXPECT_EQ(saved->at(K::edgeDrag), S(S::on));

    EXPECT_TRUE(MacTilingHandover::restore(store, saved));
    EXPECT_EQ(store.values, (std::map<K, bool>{{K::edgeDrag, true}, {K::topEdgeDrag, false}}));
    EXPECT_EQ(store.writes, 5);  // edgeDrag back on, optionAccelerator removed
}

TEST(MacTilingHandover, AnyOnStopsReadingAtTheFirstSettingThatIsOn) {
    struct CountingStore : MacTilingMemoryStore {
        using MacTilingMemoryStore::MacTilingMemoryStore;
        std::optional<bool> value(MacTilingKey key) override {
            ++reads;
            return MacTilingMemoryStore::value(key);
        }
        int reads = 0;
    };
    // edgeDrag is read as false, then topEdgeDrag is absent and counts as on, so the search ends
    // after 2 reads.
    CountingStore store({{K::edgeDrag, false}});
    EXPECT_TRUE(MacTilingHandover::anyOn(store));
    EXPECT_EQ(store.reads, 2);
    EXPECT_TRUE(MacTilingHandover::isOn(K::optionAccelerator, store));
    EXPECT_FALSE(MacTilingHandover::isOn(K::edgeDrag, store));
}

TEST(MacTilingHandover, RestoreOfAPartialTableRemovesTheMissingKeys) {
    MacTilingMemoryStore store({{K::edgeDrag, false}, {K::topEdgeDrag, false}});
    // A key without an entry is treated as unset. topEdgeDrag is therefore removed, which with the
    // rewrite of edgeDrag makes 2 writes.
    std::optional<MacTilingSaved> saved = MacTilingSaved{{K::edgeDrag, S::on}};
    EXPECT_TRUE(MacTilingHandover::restore(store, saved));
    EXPECT_EQ(store.values, (std::map<K, bool>{{K::edgeDrag, true}}));
    EXPECT_EQ(store.writes, 2);  // optionAccelerator was already absent
}

TEST(MacTilingHandover, RestoreWritesNothingWhenTheStoreAlreadyHoldsTheSavedValues) {
    MacTilingMemoryStore store({{K::edgeDrag, true}, {K::topEdgeDrag, false}});
    std::optional<MacTilingSaved> saved =
        MacTilingSaved{{K::edgeDrag, S::on}, {K::topEdgeDrag, S::off}, {K::optionAccelerator, S::unset}};
    EXPECT_TRUE(MacTilingHandover::restore(store, saved));
    // Restoring compares before it writes, yet it still returns true and empties the table.
    EXPECT_EQ(store.writes, 0);
    EXPECT_FALSE(saved);
}

}  // namespace
}  // namespace pellucor
