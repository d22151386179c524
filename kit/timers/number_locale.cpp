/*
 * Builds the ICU objects afresh for the locale name on each call; when ICU fails, the caller gets
 * a plain form, "." or ungrouped digits, and no error.
 */
#include "kit/timers/number_locale.h"

#include <unicode/dcfmtsym.h>
#include <unicode/locid.h>
#include <unicode/numfmt.h>

#include <memory>

namespace pellucor::kit {

namespace {

// An empty name is resolved at the time of the call, so a changed default locale shows in the next
// text.
icu::Locale icuLocale(const std::string& name) {
    return name.empty() ? icu::Locale::getDefault() : icu::Locale::createFromName(name.c_str());
}

}  // namespace

std::string NumberLocale::decimalSeparator() const {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale = icuLocale(name);
    icu::DecimalFormatSymbols symbols(locale, status);
    if (U_FAILURE(status)) return ".";
    std::string separator;
    symbols.getSymbol(icu::DecimalFormatSymbols::kDecimalSeparatorSymbol).toUTF8String(separator);
    return separator.empty() ? "." : separator;
}

std::string NumberLocale::groupedInteger(std::int64_t value) const {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::NumberFormat> format(icu::NumberFormat::createInstance(icuLocale(name), status));
    if (U_FAILURE(status) || !format) return std::to_string(value);
    icu::UnicodeString text;
    format->format(static_cast<int64_t>(value), text);
    std::string utf8;
    text.toUTF8String(utf8);
    return utf8;
}

}  // namespace pellucor::kit
