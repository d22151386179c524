#pragma once

// Who a process of the user is charged to in the top-applications list: an
// application bundle, another bundle (an extension or service), a
// framework's services, a program, or the system; and the rules that decide
// it from texts alone (an executable's path, the known applications, a
// running application's name). The rules never touch the file system.

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "layout/raw_value_enum.h"

namespace pellucor::kit {

enum class TopAppsOwnerKindCase { app, bundle, framework, program, system };

struct TopAppsOwner {
    class Kind : public RawValueEnum<Kind, TopAppsOwnerKindCase> {
      public:
        using RawValueEnum::RawValueEnum;
        using enum TopAppsOwnerKindCase;
        static constexpr auto rawValues = rawValueTable<TopAppsOwnerKindCase>(
            {{app, "app"}, {bundle, "bundle"}, {framework, "framework"}, {program, "program"}, {system, "system"}});
    };

    Kind kind = Kind::system;
    // A bundle's absolute path, a framework's name, a program's file name,
    // or "System".
    std::string identity;

    static TopAppsOwner system() { return {Kind::system, "System"}; }
    // "app:/Applications/Viewer.app", "system:System".
    std::string key() const { return std::string(kind.rawValue()) + ":" + identity; }

    friend bool operator==(const TopAppsOwner&, const TopAppsOwner&) = default;
};

namespace TopAppsGrouping {

// The owner an executable's path names: the innermost enclosing ".app" the
// caller knows, else the outermost one; else a framework's or bundle's
// ".xpc"/".appex" service; else the program's file name.
TopAppsOwner owner(std::string_view executablePath, const std::set<std::string>& regularApps);
// Whether an application bundle at this path is one of the user's own rather
// than part of the system or a simulator.
bool isKnownApp(std::string_view path, const std::set<std::string>& regularApps);
// A reverse-domain name ("com.vendor.tool") as its last piece; any other
// name unchanged.
std::string readableName(std::string_view name);
// The longest candidate found in the name as whole words (first among
// equals), or none.
std::optional<std::string> app(std::string_view servedBy, const std::vector<std::string>& among);

}  // namespace TopAppsGrouping

}  // namespace pellucor::kit

template <>
struct std::hash<pellucor::kit::TopAppsOwner> {
    std::size_t operator()(const pellucor::kit::TopAppsOwner& owner) const noexcept {
        return std::hash<std::string>()(owner.key());
    }
};
