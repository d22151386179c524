#include "kit/timers/number_locale.h"

#include <unicode/dcfmtsym.h>
#include <unicode/locid.h>

namespace pellucor::kit {

std::string NumberLocale::decimalSeparator() const {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale = name.empty() ? icu::Locale::getDefault() : icu::Locale::createFromName(name.c_str());
    icu::DecimalFormatSymbols symbols(locale, status);
    if (U_FAILURE(status)) return ".";
    std::string separator;
    symbols.getSymbol(icu::DecimalFormatSymbols::kDecimalSeparatorSymbol).toUTF8String(separator);
    return separator.empty() ? "." : separator;
}

}  // namespace pellucor::kit
