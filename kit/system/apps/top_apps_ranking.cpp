/*
 * Orders application usages for display and turns their numbers into bar lengths and localized
 * text. The ranking functions hold no state: one sorts its own copy of the list and cuts it, the
 * other scales values against the largest of them. The text functions take percent formatting and
 * the decimal separator from ICU, and fall back to plain formatting with a dot when ICU reports a
 * failure.
 */
#include "kit/system/apps/top_apps_ranking.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include <unicode/dcfmtsym.h>
#include <unicode/locid.h>
#include <unicode/numfmt.h>

#include "platform/foundation/byte_count_formatter.h"
#include "platform/foundation/finder_order.h"

namespace pellucor::kit {

namespace {

icu::Locale icuLocale(const std::string& name) {
    return name.empty() ? icu::Locale::getDefault() : icu::Locale::createFromName(name.c_str());
}

std::string percentText(double fraction, int fractionDigits, const std::string& locale) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::NumberFormat> format(icu::NumberFormat::createPercentInstance(icuLocale(locale), status));
    if (U_FAILURE(status) || !format) {
        char text[32];
        std::snprintf(text, sizeof text, "%.*f%%", fractionDigits, fraction * 100);
        return text;
    }
    format->setMinimumFractionDigits(fractionDigits);
    format->setMaximumFractionDigits(fractionDigits);
    icu::UnicodeString text;
    format->format(fraction, text);
    std::string utf8;
    text.toUTF8String(utf8);
    return utf8;
}

std::string decimalSeparator(const std::string& locale) {
    UErrorCode status = U_ZERO_ERROR;
    icu::DecimalFormatSymbols symbols(icuLocale(locale), status);
    if (U_FAILURE(status)) return ".";
    std::string separator;
    symbols.getSymbol(icu::DecimalFormatSymbols::kDecimalSeparatorSymbol).toUTF8String(separator);
    return separator.empty() ? "." : separator;
}

}  // namespace

std::string TopAppsSort::title() const { return value() == cpu ? "CPU" : "Memory"; }

std::vector<TopAppsUsage> TopAppsRanking::top(std::vector<TopAppsUsage> usages, TopAppsSort by, std::int64_t count) {
    if (count <= 0) return {};
    const bool byCPU = by == TopAppsSort::cpu;
    std::stable_sort(usages.begin(), usages.end(), [byCPU](const TopAppsUsage& a, const TopAppsUsage& b) {
        if (byCPU && a.cpu != b.cpu) return a.cpu > b.cpu;
        if (a.memory != b.memory) return a.memory > b.memory;
        if (!byCPU && a.cpu != b.cpu) return a.cpu > b.cpu;
        return platform::finderOrderLess(a.name, b.name);
    });
    // The cast to unsigned is sound because counts of 0 or less have already returned.
    if (static_cast<std::uint64_t>(count) < usages.size()) usages.resize(static_cast<std::size_t>(count));
    return usages;
}

std::vector<double> TopAppsRanking::bars(const std::vector<double>& values, double floor) {
    // The smallest positive double keeps the scale above zero, so a list of zeros with a floor of
    // 0 gives bars of 0 instead of dividing by zero. With values 2 and 1 and a floor of 4, the
    // scale is 4 and the bars are 0.5 and 0.25.
    double scale = std::max(floor, std::numeric_limits<double>::min());
    for (double value : values)
        scale = std::max(scale, value);
    std::vector<double> out;
    out.reserve(values.size());
    for (double value : values) {
        const double bar = value / scale;
        // Negative values and NaN fail the comparison and become an empty bar.
        out.push_back(bar > 0 ? std::min(bar, 1.0) : 0);
    }
    return out;
}

std::string TopAppsText::share(double fraction, const std::string& locale) {
    const double percent = fraction * 100;
    // The negated comparisons also catch NaN, which is shown as zero percent.
    if (!(fraction > 0) || !(percent >= 0.05)) return percentText(0, 0, locale);
    // From 9.95 one decimal would round up to 10.0, so the decimals stop there: 0.094 gives 9.4%
    // and 0.0996 gives 10%.
    return percentText(fraction, percent < 9.95 ? 1 : 0, locale);
}

std::string TopAppsText::memory(std::uint64_t bytes, const std::string& locale) {
    // Counts above the signed maximum are capped first, since the cast would otherwise turn them
    // negative.
    const auto limited = static_cast<std::int64_t>(
        std::min<std::uint64_t>(bytes, static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())));
    std::string text = platform::ByteCountFormatter::string(limited, platform::ByteCountFormatter::Style::memory);
    // The platform's byte counts are written in English; the number takes
    // the locale's decimal separator.
    const std::string separator = decimalSeparator(locale);
    if (separator != ".") {
        if (const auto dot = text.find('.'); dot != std::string::npos) text.replace(dot, 1, separator);
    }
    return text;
}

}  // namespace pellucor::kit
