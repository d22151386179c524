// `pellucor todos [add LIST TITLE | done LIST ITEM | open LIST ITEM | remove
// LIST ITEM | clear LIST]`: the shared to-do lists; a list that is not there
// yet is made by its first item.

#include <algorithm>

#include "kit/timers/shared_todos.h"
#include "kit/tool/document_tool.h"
#include "kit/tool/tool_command.h"

namespace pellucor::kit {

namespace {

bool holds(const SharedToDoList& list, const platform::UUID& item) {
    return std::any_of(list.items.begin(), list.items.end(), [&](const SharedToDoItem& i) { return i.id == item; });
}

constexpr const char* todosUsage =
    "usage: pellucor todos [add LIST TITLE | done LIST ITEM | open LIST ITEM | remove LIST ITEM | clear LIST]";

void print(ToolSession& session, const SharedToDos& value) {
    nlohmann::json lists = nlohmann::json::array();
    std::string text;
    for (const auto& list : value.lists) {
        nlohmann::json items = nlohmann::json::array();
        text += list.id.uuidString() + "\n";
        for (const auto& item : list.orderedItems()) {
            items.push_back({{"id", item.id.uuidString()}, {"title", item.title}, {"done", item.done}});
            text +=
                std::string("  [") + (item.done ? "x" : " ") + "] " + item.id.uuidString() + "\t" + item.title + "\n";
        }
        lists.push_back({{"id", list.id.uuidString()}, {"items", items}});
    }
    session.print({{"lists", lists}}, text.empty() ? "no to-do lists\n" : text);
}

}  // namespace

int todosCommand(ToolSession& session, const ToolCommand::Arguments& arguments) {
    auto document = openToolDocument<SharedToDos>(session, SharedToDos::documentName);
    if (!arguments.empty()) {
        const std::string& verb = arguments[0];
        const auto list = arguments.size() >= 2 ? toolIdentifier(arguments[1]) : std::nullopt;
        const auto item = arguments.size() == 3 ? toolIdentifier(arguments[2]) : std::nullopt;
        std::function<bool(SharedToDoList&)> change;
        if (verb == "add" && list && arguments.size() == 3) {
            change = [&](SharedToDoList& l) { return l.add(arguments[2]).has_value(); };
        } else if ((verb == "done" || verb == "open") && item) {
            change = [&](SharedToDoList& l) {
                l.setDone(verb == "done", *item);
                return holds(l, *item);
            };
        } else if (verb == "remove" && item) {
            change = [&](SharedToDoList& l) {
                const bool held = holds(l, *item);
                l.remove(*item);
                return held;
            };
        } else if (verb == "clear" && list && arguments.size() == 2) {
            change = [](SharedToDoList& l) { return l.clearDone() >= 0; };
        }
        if (!change) return session.fail(todosUsage, exitUsage);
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
        if (!applied) return session.fail("cannot " + verb + " that in list " + arguments[1], exitFailure);
    }
    return showToolDocument<SharedToDos>(session, *document, [&](const SharedToDos& value) { print(session, value); });
}

}  // namespace pellucor::kit
