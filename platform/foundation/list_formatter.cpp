/*
 * Joins texts with ICU's list formatter for a locale, converting to UTF-16 for the call and back
 * to UTF-8 after it. If the formatter cannot be made or fails, the items are joined with commas
 * instead.
 */
#include "platform/foundation/list_formatter.h"

#include <unicode/listformatter.h>

#include <memory>

namespace pellucor::platform {

namespace {

std::string joinedPlainly(const std::vector<std::string>& items) {
    std::string out;
    // The separator depends on the text so far, so empty leading items add none: "", "a", "b"
    // gives "a, b".
    for (const std::string& item : items)
        out += (out.empty() ? "" : ", ") + item;
    return out;
}

}  // namespace

std::string ListFormatter::format(const std::vector<std::string>& items, Kind kind,
                                  const std::optional<std::string>& locale) {
    // Zero or one item needs no joining word, so ICU is not asked.
    if (items.size() < 2) return items.empty() ? std::string() : items.front();
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale where = locale ? icu::Locale(locale->c_str()) : icu::Locale::getDefault();
    std::unique_ptr<icu::ListFormatter> formatter(icu::ListFormatter::createInstance(
        where, kind == Kind::conjunction ? ULISTFMT_TYPE_AND : ULISTFMT_TYPE_OR, ULISTFMT_WIDTH_WIDE, status));
    if (U_FAILURE(status) || !formatter) return joinedPlainly(items);
    std::vector<icu::UnicodeString> unicode;
    unicode.reserve(items.size());
    for (const std::string& item : items)
        unicode.push_back(icu::UnicodeString::fromUTF8(item));
    icu::UnicodeString joined;
    formatter->format(unicode.data(), static_cast<int32_t>(unicode.size()), joined, status);
    if (U_FAILURE(status)) return joinedPlainly(items);
    std::string out;
    joined.toUTF8String(out);
    return out;
}

}  // namespace pellucor::platform
