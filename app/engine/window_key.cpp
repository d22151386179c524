/*
 * Hashes a window key by mixing its owner and then its number into one seed.
 */
#include "app/engine/window_key.h"

std::size_t std::hash<pellucor::WindowKey>::operator()(const pellucor::WindowKey& key) const noexcept {
    std::size_t seed = 0;
    pellucor::hashMix(seed, key.pid);
    pellucor::hashMix(seed, key.windowID);
    return seed;
}
