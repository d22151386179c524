/*
 * Pairs saved windows with open ones of the same application in two greedy passes. Open windows
 * are first grouped by application and sorted; the first pass then pairs equal titles, and the
 * second fills what is left in order. Both passes record what they take in the same two sets of
 * marks, so the second never undoes a choice of the first.
 */
#include "layout/layout_matcher.h"

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

#include "layout/hash_mix.h"
#include "layout/unicode_text.h"

namespace pellucor {

namespace {

// |a − b| without overflow, whatever the orders hold.
std::uint64_t distance(std::int64_t a, std::int64_t b) {
    const auto ua = static_cast<std::uint64_t>(a), ub = static_cast<std::uint64_t>(b);
    // Unsigned subtraction wraps to the right result: 3 and -2 give 5, and the two extremes of the
    // signed type give 2^64 - 1, which still fits.
    return a >= b ? ua - ub : ub - ua;
}

// A possible title match. `open` points into the caller's vector, which must stay unchanged while
// matching runs.
struct Candidate {
    std::size_t saved;
    const OpenWindow* open;
    std::uint64_t distance;
};

}  // namespace

// Text is compared by canonical equivalence, so the hash below must use canonicalHash for the same
// fields.
bool operator==(const OpenWindow& a, const OpenWindow& b) {
    if (a.id != b.id || a.order != b.order || !canonicallyEqual(a.bundleID, b.bundleID)) return false;
    if (a.title.has_value() != b.title.has_value()) return false;
    return !a.title || canonicallyEqual(*a.title, *b.title);
}

namespace LayoutMatcher {

std::vector<LayoutMatch> match(const std::vector<LayoutWindow>& saved, const std::vector<OpenWindow>& open) {
    // Groups keyed by the NFC form, so canonically equal identifiers meet.
    std::map<std::string, std::vector<const OpenWindow*>> groups;
    for (const OpenWindow& w : open)
        groups[nfc(w.bundleID)].push_back(&w);
    for (auto& [_, group] : groups)
        std::stable_sort(group.begin(), group.end(), [](const OpenWindow* a, const OpenWindow* b) {
            // The id breaks ties, so windows of equal order do not depend on how the caller listed
            // them.
            return std::tie(a->order, a->id) < std::tie(b->order, b->id);
        });
    auto groupOf = [&](const LayoutWindow& w) -> const std::vector<const OpenWindow*>* {
        // find() and not [], so a lookup adds no empty group.
        auto it = groups.find(nfc(w.bundleID));
        return it == groups.end() ? nullptr : &it->second;
    };

    std::vector<Candidate> candidates;
    for (std::size_t i = 0; i < saved.size(); ++i) {
        const LayoutWindow& s = saved[i];
        // Without a title there is nothing to recognise the window by, so it waits for the second
        // pass.
        if (!s.title || s.title->empty()) continue;
        const auto* group = groupOf(s);
        if (!group) continue;
        const std::string title = nfc(*s.title);
        for (const OpenWindow* w : *group)
            if (w->title && nfc(*w->title) == title) candidates.push_back({i, w, distance(w->order, s.order)});
    }
    std::stable_sort(candidates.begin(), candidates.end(), [&](const Candidate& a, const Candidate& b) {
        // Closest pair first, then the earlier saved window, then the earlier open one: for saved
        // order 2 and open orders 1 and 3, both distances are 1 and order 1 wins.
        return std::tie(a.distance, saved[a.saved].order, a.saved, a.open->order) <
               std::tie(b.distance, saved[b.saved].order, b.saved, b.open->order);
    });

    std::vector<bool> savedTaken(saved.size(), false);
    // Taken by id, so a repeated id cannot be handed out twice.
    std::set<std::uint32_t> openTaken;
    std::vector<LayoutMatch> pairs;
    auto take = [&](std::size_t i, const OpenWindow* w) {
        savedTaken[i] = true;
        openTaken.insert(w->id);
        pairs.push_back({static_cast<std::int64_t>(i), w->id});
    };
    // Saved orders 0 and 3 with open orders 3 and 4, all of one title: 3 takes 3 at distance 0,
    // and 0 is left with 4.
    for (const Candidate& c : candidates)
        if (!savedTaken[c.saved] && !openTaken.count(c.open->id)) take(c.saved, c.open);

    // Indexes are sorted instead of windows because the result refers to positions in `saved`.
    std::vector<std::size_t> byOrder(saved.size());
    for (std::size_t i = 0; i < byOrder.size(); ++i)
        byOrder[i] = i;
    std::stable_sort(byOrder.begin(), byOrder.end(),
                     [&](std::size_t a, std::size_t b) { return saved[a].order < saved[b].order; });
    for (std::size_t i : byOrder) {
        if (savedTaken[i]) continue;
        const auto* group = groupOf(saved[i]);
        if (!group) continue;
        // Titles no longer matter here; the group is sorted, so this is the earliest window still
        // free.
        auto free =
            std::find_if(group->begin(), group->end(), [&](const OpenWindow* w) { return !openTaken.count(w->id); });
        if (free != group->end()) take(i, *free);
    }

    std::sort(pairs.begin(), pairs.end(), [](const LayoutMatch& a, const LayoutMatch& b) { return a.saved < b.saved; });
    return pairs;
}

}  // namespace LayoutMatcher

}  // namespace pellucor

std::size_t std::hash<pellucor::OpenWindow>::operator()(const pellucor::OpenWindow& window) const noexcept {
    std::size_t seed = 0;
    pellucor::hashMix(seed, std::hash<std::uint32_t>{}(window.id));
    pellucor::hashMix(seed, pellucor::canonicalHash(window.bundleID));
    // Presence is mixed in separately, keeping a missing title apart from an empty one.
    pellucor::hashMix(seed, window.title.has_value());
    if (window.title) pellucor::hashMix(seed, pellucor::canonicalHash(*window.title));
    pellucor::hashMix(seed, std::hash<std::int64_t>{}(window.order));
    return seed;
}

std::size_t std::hash<pellucor::LayoutMatch>::operator()(const pellucor::LayoutMatch& match) const noexcept {
    std::size_t seed = 0;
    pellucor::hashMix(seed, std::hash<std::int64_t>{}(match.saved));
    pellucor::hashMix(seed, std::hash<std::uint32_t>{}(match.window));
    return seed;
}
