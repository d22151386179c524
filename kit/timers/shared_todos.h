#pragma once

// The shared "todos" document: to-do lists of items with a done mark, a
// list optionally owned by a widget. The operations keep open items before
// done ones. Read leniently: a list or item without a UUID id (an item also
// without a title) is dropped, and a repeated id keeps its first.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/shared/shared_json.h"
#include "kit/shared/vesk_widget_record.h"
#include "platform/foundation/uuid.h"

namespace pellucor::kit {

struct SharedToDoItem {
    platform::UUID id;
    std::string title;
    bool done = false;

    static std::optional<SharedToDoItem> fromJson(const Json& json);
    Json toJson() const;
    friend bool operator==(const SharedToDoItem&, const SharedToDoItem&) = default;
};

struct SharedToDoList {
    static constexpr std::size_t maxTitleLength = 200;
    static constexpr std::size_t maxItems = 500;

    platform::UUID id;
    std::vector<SharedToDoItem> items;
    std::optional<platform::UUID> ownerWidget;

    // Trimmed and cut to 200 characters; none when nothing is left.
    static std::optional<std::string> normalizedTitle(std::string_view title);

    static std::optional<SharedToDoList> fromJson(const Json& json);
    Json toJson() const;

    std::vector<SharedToDoItem> openItems() const;
    std::vector<SharedToDoItem> doneItems() const;
    std::vector<SharedToDoItem> orderedItems() const;

    // After the last open item; none for a blank title or a full list.
    std::optional<SharedToDoItem> add(std::string_view title, platform::UUID id = platform::UUID::random());
    void setDone(bool done, const platform::UUID& id);
    void rename(const platform::UUID& id, std::string_view title);
    void remove(const platform::UUID& id);
    std::int64_t clearDone();
    // Among the open items; the list is then open items, then done ones.
    void move(const platform::UUID& id, std::int64_t to);

    friend bool operator==(const SharedToDoList&, const SharedToDoList&) = default;
};

class SharedToDos {
  public:
    static constexpr std::string_view documentName = "todos";
    static constexpr std::int64_t currentVersion = 1;

    std::int64_t version = currentVersion;
    std::vector<SharedToDoList> lists;
    std::vector<std::string> imported;

    SharedToDos() = default;
    SharedToDos(std::vector<SharedToDoList> lists, std::vector<std::string> imported)
        : lists(std::move(lists)), imported(std::move(imported)) {}

    static std::optional<SharedToDos> fromJson(const Json& json);
    Json toJson() const;
    friend bool operator==(const SharedToDos&, const SharedToDos&) = default;

    const SharedToDoList* list(const platform::UUID& id) const;
    // Changes the list of that id, made empty and appended when missing.
    void updateList(const platform::UUID& id, const std::function<void(SharedToDoList&)>& change);

    void importVesk(const std::vector<VeskWidgetRecord>& records, const std::string& app);
};

}  // namespace pellucor::kit
