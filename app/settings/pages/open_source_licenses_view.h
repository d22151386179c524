#pragma once

// The notices sheet's content: a head saying why the notices are there, the
// notices one below the other in a scrolling list (selectable, so they can be
// copied), and a bar with "Done".

#include <functional>
#include <vector>

#include "app/settings/pages/mosaq_acknowledgements.h"
#include "platform/ui/view.h"

namespace pellucor {

struct OpenSourceLicensesView {
    std::vector<MosaqAcknowledgements::Notice> notices;
    std::function<void()> done;

    static constexpr double minWidth = 560;
    static constexpr double minHeight = 360;

    platform::ui::View body() const;
};

}  // namespace pellucor
