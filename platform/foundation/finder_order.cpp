#include "platform/foundation/finder_order.h"

#include <memory>
#include <string_view>

#include <unicode/coll.h>
#include <unicode/locid.h>

namespace pellucor::platform {

namespace {

// Built once; comparing with an ICU collator is safe from any thread.
const icu::Collator* finderCollator() {
    static const std::unique_ptr<icu::Collator> collator = [] {
        UErrorCode status = U_ZERO_ERROR;
        // A process without a language set reads as POSIX, whose order is
        // the code points': the Finder would still sort letters alike.
        icu::Locale locale = icu::Locale::getDefault();
        if (std::string_view(locale.getVariant()) == "POSIX") locale = icu::Locale::getRoot();
        std::unique_ptr<icu::Collator> made(icu::Collator::createInstance(locale, status));
        if (U_FAILURE(status) || !made) return std::unique_ptr<icu::Collator>();
        made->setStrength(icu::Collator::SECONDARY);
        made->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
        return made;
    }();
    return collator.get();
}

}  // namespace

bool finderOrderLess(const std::string& left, const std::string& right) {
    if (const icu::Collator* collator = finderCollator()) {
        UErrorCode status = U_ZERO_ERROR;
        UCollationResult result = collator->compareUTF8(left, right, status);
        if (U_SUCCESS(status)) return result == UCOL_LESS;
    }
    return left < right;
}

}  // namespace pellucor::platform
