#pragma once

// What a global shortcut does, the Todo commands, and the recommended
// shortcut of every built-in target.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "layout/key_shortcut.h"
#include "layout/raw_value_enum.h"
#include "layout/window_action.h"

namespace pellucor {

// The order must match the rows of kTodo in shortcut_target.cpp, which are read by ordinal.
enum class TodoCommandCase : std::uint8_t { toggleTodo, reflowTodo };

class TodoCommand : public RawValueEnum<TodoCommand, TodoCommandCase> {
  public:
    using RawValueEnum::RawValueEnum;
    using enum TodoCommandCase;
    // These texts are the commands' JSON form, so changing one makes stored values unreadable. The
    // table's size also sets the size of kTodo.
    static constexpr auto rawValues =
        rawValueTable<TodoCommandCase>({{toggleTodo, "toggleTodo"}, {reflowTodo, "reflowTodo"}});

    std::string_view title() const;
    std::string_view detail() const;
    KeyShortcut defaultShortcut() const;
};

class ShortcutTarget {
  public:
    // Declaration order of the cases.
    enum class Kind : std::uint8_t { action, todo, layout, sizePicker };

    static constexpr std::string_view sizePickerName = "sizePicker";
    // Marks a layout's raw value. Names of other targets must not begin with it, or text could be
    // read as the wrong kind.
    static constexpr std::string_view layoutPrefix = "layout:";

    // Deliberately not explicit, so an action or a command can be passed wherever a target is
    // expected.
    ShortcutTarget(WindowAction action) : payload_(action) {}
    ShortcutTarget(TodoCommand command) : payload_(command) {}
    // Lets a bare enumerator convert as well. Going through WindowAction first would take two
    // user-defined conversions, and C++ applies only one implicitly.
    ShortcutTarget(WindowAction::Value action) : payload_(WindowAction(action)) {}
    ShortcutTarget(TodoCommand::Value command) : payload_(TodoCommand(command)) {}
    // Shares its name with the accessor action() below; the argument tells them apart.
    static ShortcutTarget action(WindowAction action) { return ShortcutTarget(action); }
    static ShortcutTarget todo(TodoCommand command) { return ShortcutTarget(command); }
    static ShortcutTarget layout(std::string layoutID);
    static ShortcutTarget sizePicker();

    // The 42 actions in ordinal order, the two Todo commands, then the size picker.
    static const std::vector<ShortcutTarget>& all();
    static std::optional<ShortcutTarget> fromRawValue(std::string_view text);

    Kind kind() const;
    std::string rawValue() const;
    std::string description() const { return rawValue(); }
    std::string_view title() const;
    std::optional<WindowAction> action() const;
    std::optional<TodoCommand> todoCommand() const;
    std::optional<std::string> layoutID() const;
    std::optional<KeyShortcut> defaultShortcut() const;

    // Equal only when both hold the same alternative with equal content. Layout ids are compared
    // byte for byte.
    friend bool operator==(const ShortcutTarget& a, const ShortcutTarget& b) { return a.payload_ == b.payload_; }

  private:
    // Carries no data, but std::variant needs an equality operator on every alternative to compare
    // payloads.
    struct SizePicker {
        friend bool operator==(SizePicker, SizePicker) { return true; }
    };
    struct Layout {
        std::string id;
        friend bool operator==(const Layout&, const Layout&) = default;
    };
    using Payload = std::variant<WindowAction, TodoCommand, Layout, SizePicker>;
    // The tag keeps this constructor from competing with the implicit conversions above.
    ShortcutTarget(std::in_place_t, Payload payload) : payload_(std::move(payload)) {}

    Payload payload_;
};

std::ostream& operator<<(std::ostream& os, const ShortcutTarget& target);

}  // namespace pellucor

template <>
struct nlohmann::adl_serializer<pellucor::TodoCommand> {
    static pellucor::TodoCommand from_json(const nlohmann::json& j);
    static void to_json(nlohmann::json& j, pellucor::TodoCommand command);
};

template <>
struct std::hash<pellucor::ShortcutTarget> {
    std::size_t operator()(const pellucor::ShortcutTarget& target) const noexcept;
};
