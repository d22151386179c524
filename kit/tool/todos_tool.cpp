// `pellucor todos [new TITLE | add LIST TITLE | done LIST ITEM | open LIST
// ITEM | remove LIST ITEM | clear LIST]`: the shared to-do lists, LIST and
// ITEM their ids as `pellucor todos` prints them; `new` starts a list with
// its first item and says the list's id, and a list that is not there yet
// is made by its first item.

#include <algorithm>
#include <utility>

#include "kit/timers/shared_todos.h"
#include "kit/tool/document_tool.h"
#include "kit/tool/outside_field.h"
#include "kit/tool/tool_command.h"

namespace pellucor::kit {

namespace {

bool holds(const SharedToDoList& list, const platform::UUID& item) {
    return std::any_of(list.items.begin(), list.items.end(), [&](const SharedToDoItem& i) { return i.id == item; });
}

constexpr const char* todosUsage =
    "usage: pellucor todos [new TITLE | add LIST TITLE | done|open|remove LIST ITEM | clear LIST]\n"
    "LIST and ITEM are ids as `pellucor todos` prints them";

// What a refused change was, for "cannot mark that done in list …".
std::string todosRefusal(const std::string& verb) {
    if (verb == "done" || verb == "open") return "mark that " + verb;
    if (verb == "remove") return "remove that";
    if (verb == "clear") return "clear";
    return "add that";
}

// `made`: the list `new` started, said with the lists in one snapshot.
void print(ToolSession& session, const SharedToDos& value, const std::optional<platform::UUID>& made) {
    nlohmann::json lists = nlohmann::json::array();
    std::string text;
    for (const auto& list : value.lists) {
        nlohmann::json items = nlohmann::json::array();
        text += list.id.uuidString() + "\n";
        for (const auto& item : list.orderedItems()) {
            items.push_back({{"id", item.id.uuidString()}, {"title", item.title}, {"done", item.done}});
            text += std::string("  [") + (item.done ? "x" : " ") + "] " + item.id.uuidString() + "\t" +
                    outsideField(item.title) + "\n";
        }
        lists.push_back({{"id", list.id.uuidString()}, {"items", items}});
    }
    nlohmann::json json = {{"lists", lists}};
    if (made) json["made"] = made->uuidString();
    session.print(json, (made ? "made list " + made->uuidString() + "\n" : std::string()) +
                            (text.empty() ? "no to-do lists\n" : text));
}

}  // namespace

int todosCommand(ToolSession& session, const ToolCommand::Arguments& given) {
    auto document = openToolDocument<SharedToDos>(session, SharedToDos::documentName);
    ToolCommand::Arguments arguments = given;
    std::optional<platform::UUID> made;
    if (arguments.size() == 2 && arguments[0] == "new") {
        made = platform::UUID::random();
        arguments = {"add", made->uuidString(), given[1]};
    }
    if (!arguments.empty()) {
        const std::string& verb = arguments[0];
        const auto list = arguments.size() >= 2 ? toolIdentifier(arguments[1]) : std::nullopt;
        const auto item = arguments.size() == 3 ? toolIdentifier(arguments[2]) : std::nullopt;
        // Ids the user must have read off the list: say so, before anything else.
        const bool known = verb == "add" || verb == "done" || verb == "open" || verb == "remove" || verb == "clear";
        if (known && arguments.size() >= 2 && !list)
            return session.fail("'" + arguments[1] + "' is not a list id; `pellucor todos` shows them", exitUsage);
        if (known && verb != "add" && verb != "clear" && arguments.size() == 3 && !item)
            return session.fail("'" + arguments[2] + "' is not an item id; `pellucor todos` shows them", exitUsage);
        std::function<bool(SharedToDoList&)> change;
        bool full = false;
        if (verb == "add" && list && arguments.size() == 3) {
            change = [&](SharedToDoList& l) {
                full = l.items.size() >= SharedToDoList::maxItems;
                return l.add(arguments[2]).has_value();
            };
        } else if ((verb == "done" || verb == "open") && list && item) {
            change = [&](SharedToDoList& l) {
                l.setDone(verb == "done", *item);
                return holds(l, *item);
            };
        } else if (verb == "remove" && list && item) {
            change = [&](SharedToDoList& l) {
                const bool held = holds(l, *item);
                l.remove(*item);
                return held;
            };
        } else if (verb == "clear" && list && arguments.size() == 2) {
            change = [](SharedToDoList& l) { return l.clearDone() >= 0; };
        }
        if (!change) return session.fail(todosUsage, exitUsage);
        // Said of the title: the list `new` would have made is not there.
        if (verb == "add" && !SharedToDoList::normalizedTitle(arguments[2]))
            return session.fail("a to-do's title is not only white space", exitFailure);
        bool applied = false;
        const auto failed = changeToolDocument<SharedToDos>(session, *document, [&](SharedToDos& value) {
            // Only an added item makes a list that is not there, and a list
            // made for an item that could not be added goes again: a change
            // that did not apply leaves the lists as they were.
            const bool existed = value.list(*list) != nullptr;
            if (!existed && verb != "add") return;
            value.updateList(*list, [&](SharedToDoList& l) { applied = change(l); });
            if (!applied && !existed)
                std::erase_if(value.lists, [&](const SharedToDoList& made) { return made.id == *list; });
        });
        if (failed) return *failed;
        if (!applied && full)
            return session.fail("list " + arguments[1] + " is full: it holds " +
                                    std::to_string(SharedToDoList::maxItems) + " items, the most a list holds",
                                exitFailure);
        if (!applied)
            return session.fail(
                "cannot " + todosRefusal(verb) + (verb == "clear" ? " list " : " in list ") + arguments[1],
                exitFailure);
    }
    return showToolDocument<SharedToDos>(session, *document, [&](const SharedToDos& value) {
        print(session, value, std::exchange(made, std::nullopt));
    });
}

}  // namespace pellucor::kit
