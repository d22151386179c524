#include "layout/animation_pacing.h"

#include <algorithm>
#include <cmath>

#include "layout/hash_mix.h"

namespace pellucor {

AnimationPacing::AnimationPacing(std::int64_t maximumRate, std::optional<double> initialRate)
    : maximumRate(maximumRate > 0 ? maximumRate : 60) {
    const double rate = static_cast<double>(this->maximumRate);
    const double m = std::min(initialRate.value_or(rate), rate);
    // Never above 120 steps a second, and not above the initial rate unless
    // that would go below 30.
    auto stepRate = [&] { return rate / static_cast<double>(divisor); };
    while (stepRate() > 120 || (stepRate() > m && stepRate() > 30))
        divisor *= 2;
}

double AnimationPacing::rate() const { return static_cast<double>(maximumRate) / static_cast<double>(divisor); }
double AnimationPacing::interval() const { return static_cast<double>(divisor) / static_cast<double>(maximumRate); }

void AnimationPacing::observe(double cost) {
    // A NaN cost says nothing and would break the ordering of the sort.
    if (std::isnan(cost)) return;
    costs.push_back(cost);
    if (costs.size() > kept) costs.erase(costs.begin());

    std::vector<double> sorted = costs;
    std::sort(sorted.begin(), sorted.end());
    const auto index =
        static_cast<std::size_t>(std::max(0.0, std::trunc(static_cast<double>(sorted.size() - 1) * 0.9)));
    const double p90 = sorted[index];
    const double budget = interval();

    if (cost > budget) {
        ++slow;
        fast = 0;
        if (slow >= 3 && rate() > 30) {
            divisor *= 2;
            slow = 0;
            costs.clear();
        }
        return;
    }
    slow = 0;
    // Halving the divisor doubles the step rate and halves the budget; only
    // do it when the slowest recent steps would fit well inside that.
    if (divisor >= 2 && 2 * rate() <= 120 && p90 < budget * 0.65 * 0.5) {
        ++fast;
        if (fast > 11) {
            divisor /= 2;
            fast = 0;
            costs.clear();
        }
    } else {
        fast = 0;
    }
}

}  // namespace pellucor

std::size_t std::hash<pellucor::AnimationPacing>::operator()(const pellucor::AnimationPacing& p) const noexcept {
    std::size_t h = 0;
    pellucor::hashMix(h, p.maximumRate);
    pellucor::hashMix(h, p.divisor);
    pellucor::hashMix(h, p.slow);
    pellucor::hashMix(h, p.fast);
    for (double c : p.costs)
        pellucor::hashMix(h, c);
    return h;
}
