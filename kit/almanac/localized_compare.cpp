#include "kit/almanac/localized_compare.h"

#include <memory>

#include <unicode/coll.h>
#include <unicode/locid.h>

namespace pellucor {

namespace {

std::unique_ptr<icu::Collator> makeCollator() {
    // With no user locale (the C locale), ICU picks en_US_POSIX, whose
    // collation puts every capital before every small letter: use the root.
    icu::Locale locale = icu::Locale::getDefault();
    if (std::string_view(locale.getName()) == "en_US_POSIX") locale = icu::Locale::getRoot();
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(locale, status));
    if (U_FAILURE(status)) return nullptr;
    collator->setStrength(icu::Collator::SECONDARY);
    collator->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
    return collator;
}

}  // namespace

int LocalizedCompare::standard(std::string_view a, std::string_view b) {
    // A collator is not safe to share while comparing; one per thread.
    thread_local std::unique_ptr<icu::Collator> collator = makeCollator();
    if (!collator) return a.compare(b);
    UErrorCode status = U_ZERO_ERROR;
    const auto result = collator->compareUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
                                              icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
    if (U_FAILURE(status)) return a.compare(b);
    return result;
}

}  // namespace pellucor
