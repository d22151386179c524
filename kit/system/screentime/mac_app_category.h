#pragma once

// Ten broad categories of applications, from the category type a bundle
// declares in its information file ("LSApplicationCategoryType"). An
// application's answer is looked up once and remembered for the process
// (at most 257 identifiers, then the memory starts again); anything that
// declares nothing, declares another type or is not installed is `other`.

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "layout/raw_value_enum.h"

namespace pellucor::kit {

enum class MacAppCategoryCase {
    developerTools,
    productivity,
    social,
    entertainment,
    creativity,
    games,
    education,
    health,
    utilities,
    other
};

class MacAppCategory : public RawValueEnum<MacAppCategory, MacAppCategoryCase> {
  public:
    using RawValueEnum::RawValueEnum;
    using enum MacAppCategoryCase;
    static constexpr auto rawValues = rawValueTable<MacAppCategoryCase>({{developerTools, "developerTools"},
                                                                         {productivity, "productivity"},
                                                                         {social, "social"},
                                                                         {entertainment, "entertainment"},
                                                                         {creativity, "creativity"},
                                                                         {games, "games"},
                                                                         {education, "education"},
                                                                         {health, "health"},
                                                                         {utilities, "utilities"},
                                                                         {other, "other"}});

    // "public.app-category.music" in any case, to its category.
    static MacAppCategory fromCategoryType(const std::optional<std::string>& categoryType);
    // The declared type of the bundle at that location, when it opens and
    // the value is text.
    static std::optional<std::string> declaredCategoryType(const std::string& applicationPath);
    // The installed application's category, remembered. Safe from any thread.
    static MacAppCategory of(const std::string& bundleID);

    std::string_view name() const;
    std::string_view shortName() const;
};

// The memory behind `MacAppCategory::of`: identifiers to categories under a
// lock, cleared whole when it already holds more than 256 and a new one
// comes. The resolver runs outside the lock; two callers racing on one new
// identifier may both resolve it.
class MacAppCategoryCache {
  public:
    static constexpr std::size_t limit = 256;
    using Resolver = std::function<MacAppCategory(const std::string& bundleID)>;

    explicit MacAppCategoryCache(Resolver resolver) : resolver_(std::move(resolver)) {}

    MacAppCategory category(const std::string& bundleID);
    std::size_t count() const;

  private:
    Resolver resolver_;
    mutable std::mutex lock_;
    std::unordered_map<std::string, MacAppCategory> categories_;
};

}  // namespace pellucor::kit
