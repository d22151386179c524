/*
 * Sorts applications into broad categories by the type their bundle declares. A request through
 * `of` goes to a process-wide cache, which on a miss calls `installedCategory` to find the bundle,
 * read its declared type and map that type to a category. Each stage that finds nothing passes on
 * an empty value, which the mapping turns into `other`, so callers need no error path.
 */
#include "kit/system/screentime/mac_app_category.h"

#include <array>
#include <utility>

#include "kit/dev/activity/dev_text.h"
#include "platform/desktop/application_bundle.h"
#include "platform/desktop/workspace.h"

namespace pellucor::kit {

namespace {

constexpr std::string_view categoryPrefix = "public.app-category.";

// Keys are what remains after the prefix and must be lowercase, as the input is lowercased before
// the comparison. Several types may share a category: both "business" and "finance" give
// productivity.
constexpr std::pair<std::string_view, MacAppCategoryCase> categoryTypes[] = {
    {"developer-tools", MacAppCategory::developerTools},
    {"productivity", MacAppCategory::productivity},
    {"business", MacAppCategory::productivity},
    {"finance", MacAppCategory::productivity},
    {"social-networking", MacAppCategory::social},
    {"entertainment", MacAppCategory::entertainment},
    {"music", MacAppCategory::entertainment},
    {"sports", MacAppCategory::entertainment},
    {"graphics-design", MacAppCategory::creativity},
    {"photography", MacAppCategory::creativity},
    {"video", MacAppCategory::creativity},
    {"education", MacAppCategory::education},
    {"reference", MacAppCategory::education},
    {"news", MacAppCategory::education},
    {"weather", MacAppCategory::education},
    {"books", MacAppCategory::education},
    {"healthcare-fitness", MacAppCategory::health},
    {"medical", MacAppCategory::health},
    {"utilities", MacAppCategory::utilities},
    {"games", MacAppCategory::games},
};

// Full and short titles, indexed by the category's ordinal, so the rows must keep the order of
// `MacAppCategoryCase`. Games therefore sits sixth here, though it closes the table above.
constexpr std::array<std::pair<std::string_view, std::string_view>, 10> titles = {{
    {"Developer Tools", "Developer"},
    {"Productivity and Finance", "Productivity"},
    {"Social and Communication", "Social"},
    {"Entertainment and Music", "Entertainment"},
    {"Creativity and Graphics", "Creativity"},
    {"Games", "Games"},
    {"Education and Reference", "Education"},
    {"Health and Fitness", "Health"},
    {"Utilities", "Utilities"},
    {"Other", "Other"},
}};

MacAppCategory installedCategory(const std::string& bundleID) {
    std::optional<std::string> declared;
    if (const auto url = platform::Workspace::shared().urlForApplication(bundleID)) {
        if (const auto path = platform::pathFromFileURL(*url)) declared = MacAppCategory::declaredCategoryType(*path);
    }
    return MacAppCategory::fromCategoryType(declared);
}

}  // namespace

// "Public.App-Category.Music" is lowercased, loses its prefix and matches "music", giving
// entertainment. A text without the prefix is `other`, even if the remainder would match.
MacAppCategory MacAppCategory::fromCategoryType(const std::optional<std::string>& categoryType) {
    if (!categoryType) return other;
    const std::string lower = lowercased(*categoryType);
    if (!std::string_view(lower).starts_with(categoryPrefix)) return other;
    const std::string_view rest = std::string_view(lower).substr(categoryPrefix.size());
    for (const auto& [type, category] : categoryTypes)
        if (rest == type) return category;
    // Takes in game genres without listing them: "action-games" ends in "-games" and becomes
    // games. Plain "games" has no hyphen and is matched by the table.
    return rest.ends_with("-games") ? games : other;
}

// Returns a copy of the text, because the pointers are obtained from `bundle`, which ends with
// this call.
std::optional<std::string> MacAppCategory::declaredCategoryType(const std::string& applicationPath) {
    // Another application's information file is outside input: the bundle
    // reader bounds its size, depth and references before anything is built.
    const auto bundle = platform::ApplicationBundle::open(applicationPath);
    if (!bundle) return std::nullopt;
    const platform::PropertyValue* value = bundle->infoValue("LSApplicationCategoryType");
    const std::string* text = value ? value->asString() : nullptr;
    if (!text) return std::nullopt;
    return *text;
}

// The cache is deliberately never destroyed, so calls made while the process exits still find it.
// An answer of `other` is remembered as well, so an application installed later keeps it until the
// cache is cleared.
MacAppCategory MacAppCategory::of(const std::string& bundleID) {
    static MacAppCategoryCache* cache = new MacAppCategoryCache(installedCategory);
    return cache->category(bundleID);
}

std::string_view MacAppCategory::name() const { return titles[static_cast<std::size_t>(ordinal())].first; }

std::string_view MacAppCategory::shortName() const { return titles[static_cast<std::size_t>(ordinal())].second; }

// The lock is dropped while the resolver runs, so a slow bundle lookup does not hold up callers
// whose identifiers are already known.
MacAppCategory MacAppCategoryCache::category(const std::string& bundleID) {
    {
        std::lock_guard guard(lock_);
        if (const auto found = categories_.find(bundleID); found != categories_.end()) return found->second;
    }
    const MacAppCategory category = resolver_(bundleID);
    std::lock_guard guard(lock_);
    // Asks again whether the identifier is there, since another thread may have added it
    // meanwhile; replacing an entry needs no room. With 257 entries held, a new identifier empties
    // the map and is then the only one in it.
    if (!categories_.contains(bundleID) && categories_.size() > limit) categories_.clear();
    categories_.insert_or_assign(bundleID, category);
    return category;
}

std::size_t MacAppCategoryCache::count() const {
    std::lock_guard guard(lock_);
    return categories_.size();
}

}  // namespace pellucor::kit
