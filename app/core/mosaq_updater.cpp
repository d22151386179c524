/*
 * Records the first start of the one shared updater; started_ is never reset, so later starts do
 * nothing.
 */
#include "app/core/mosaq_updater.h"

#include "app/core/service_calls.h"

namespace pellucor {

MosaqUpdater& MosaqUpdater::shared() {
    static MosaqUpdater updater;
    return updater;
}

void MosaqUpdater::start() {
    if (started_) return;
    started_ = true;
    ServiceCalls::record("updater start");
}

}  // namespace pellucor
