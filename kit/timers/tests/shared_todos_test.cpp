/*
 * Checks the shared to-do lists: where new items go, how titles are cleaned and cut, how items are
 * moved and cleared, what the lenient decoder drops and how widget records are imported. Open and
 * done items share one stored array, and many of the expected orders follow from keeping new and
 * moved open items in their place among the open ones. Items get small numbered ids, so an order
 * can be read directly from the expectations.
 */
#include "kit/timers/shared_todos.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace pellucor::kit {
namespace {

using platform::UUID;
using ::testing::ElementsAre;

UUID itemId(int n) {
    char text[40];
    std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012d", n);
    return *UUID::fromString(text);
}

// The title follows from the id, so a test can tell that a refused rename left "item 2" as it was.
SharedToDoItem item(int id, bool done = false) { return {itemId(id), "item " + std::to_string(id), done}; }

std::vector<UUID> ids(const std::vector<SharedToDoItem>& items) {
    std::vector<UUID> list;
    for (const auto& i : items)
        list.push_back(i.id);
    return list;
}

SharedToDoList listOf(std::vector<SharedToDoItem> items) { return SharedToDoList{itemId(100), std::move(items), {}}; }

TEST(SharedToDosTest, AddGoesAfterTheLastOpenItem) {
    // The new item goes right after the last open one, here after 1 and before the done 2 and 3.
    // With the open item at the end it goes last, and with no open item it goes first.
    auto list = listOf({item(1), item(2, true), item(3, true)});
    ASSERT_TRUE(list.add("D", itemId(4)));
    EXPECT_THAT(ids(list.items), ElementsAre(itemId(1), itemId(4), itemId(2), itemId(3)));
    list = listOf({item(1, true), item(2)});
    list.add("D", itemId(4));
    EXPECT_EQ(list.items.back().id, itemId(4));
    list = listOf({item(1, true)});
    list.add("D", itemId(4));
    EXPECT_EQ(list.items.front().id, itemId(4));

    EXPECT_FALSE(list.add(" \t\n"));
    EXPECT_EQ(list.add("  milk \n")->title, "milk");
    EXPECT_EQ(list.add(std::string(250, 'x'))->title, std::string(200, 'x'));
    // Each family emoji is five code points, three people and two joiners, but one user-perceived
    // character. Two hundred of them are 1000 code points and still fit the limit of 200, so
    // nothing is cut.
    std::string family;
    for (int i = 0; i < 200; ++i)
        family += "\U0001F468\u200D\U0001F469\u200D\U0001F467";
    EXPECT_EQ(list.add(family)->title, family);

    SharedToDoList full = listOf({});
    // 499 items leave room for exactly one more: the 500th is accepted and the 501st refused.
    for (int i = 0; i < 499; ++i)
        full.items.push_back(item(i));
    EXPECT_TRUE(full.add("one more"));
    EXPECT_FALSE(full.add("too many"));
}

TEST(SharedToDosTest, MarkRenameRemoveClearAndMove) {
    auto list = listOf({item(1), item(2), item(3)});
    // Marking an item done leaves it where it is stored; just the ordered view puts it last.
    list.setDone(true, itemId(1));
    EXPECT_EQ(list.items.front().id, itemId(1));
    EXPECT_EQ(list.orderedItems().back().id, itemId(1));
    // A title that is blank after trimming is ignored, so the old one stays.
    list.rename(itemId(2), "  ");
    EXPECT_EQ(list.items[1].title, "item 2");
    list.rename(itemId(2), " two ");
    EXPECT_EQ(list.items[1].title, "two");

    list = listOf({item(1), item(2, true), item(3)});
    // A done item does not move. For open items the target counts among the open ones and is
    // brought into range: 99 means after the last open item but still before the done item 2, and
    // -5 means the front.
    list.move(itemId(2), 0);
    EXPECT_THAT(ids(list.items), ElementsAre(itemId(1), itemId(2), itemId(3)));
    list.move(itemId(3), 0);
    EXPECT_THAT(ids(list.items), ElementsAre(itemId(3), itemId(1), itemId(2)));
    list.move(itemId(3), 99);
    EXPECT_THAT(ids(list.items), ElementsAre(itemId(1), itemId(3), itemId(2)));
    list.move(itemId(3), -5);
    EXPECT_THAT(ids(list.items), ElementsAre(itemId(3), itemId(1), itemId(2)));

    // Two items share id 1 and both are removed. The three left are all done, so clearDone returns
    // 3 and empties the list.
    list = listOf({item(1), item(2, true), item(1), item(3, true), item(4, true)});
    list.remove(itemId(1));
    EXPECT_EQ(list.items.size(), 3u);
    EXPECT_EQ(list.clearDone(), 3);
    EXPECT_TRUE(list.items.empty());
}

TEST(SharedToDosTest, DecodingAndUpdateList) {
    const auto a = itemId(1).uuidString(), b = itemId(2).uuidString();
    // Holds one flaw per rule: an owner that is not a UUID is dropped but its list stays, a done
    // value of "yes" reads as false, a repeated item id keeps the first, an item without a title
    // is dropped, and a second list with the same id is dropped.
    auto value = SharedToDos::fromJson(
        Json::parse(R"({"lists":[{"id":")" + a + R"(","ownerWidget":"x","items":[{"id":")" + b +
                    R"(","title":"t","done":"yes"},{"id":")" + b + R"(","title":"again"},{"id":")" + a +
                    R"("}]},{"id":")" + a + R"(","items":[]}]})"));
    ASSERT_TRUE(value);
    EXPECT_EQ(value->version, 1);
    ASSERT_EQ(value->lists.size(), 1u);
    EXPECT_FALSE(value->lists[0].ownerWidget);
    EXPECT_THAT(value->lists[0].items, ElementsAre(SharedToDoItem{itemId(2), "t", false}));
    EXPECT_EQ(*encodeSharedJson(SharedToDos{}.toJson()), R"({"imported":[],"lists":[],"version":1})");
    // A list without an owner writes no ownerWidget key instead of a null.
    EXPECT_EQ(SharedToDoList{itemId(1)}.toJson().dump(), R"({"id":")" + a + R"(","items":[]})");

    SharedToDos todos;
    // Three updates on two ids end in two lists: an id without a list gets one, and id 5 does not
    // end up with a second.
    todos.updateList(itemId(5), [](SharedToDoList&) {});
    todos.updateList(itemId(6), [](SharedToDoList& l) { l.add("x"); });
    todos.updateList(itemId(5), [](SharedToDoList& l) { l.add("y"); });
    ASSERT_EQ(todos.lists.size(), 2u);
    EXPECT_EQ(todos.lists[0].items.size(), 1u);
}

VeskWidgetRecord todoWidget(const UUID& id, const std::string& items, const std::string& kind = "todo") {
    return VeskWidgetRecord{id, kind, {{"items", items}}};
}

TEST(SharedToDosTest, VeskImportDerivesIdsAndSkipsWhatIsThere) {
    const UUID widget = *UUID::fromString("00000000-0000-4000-8000-000000000000");
    SharedToDos value;
    // From the first record a blank title, a done value that is not a Boolean and one of the two
    // entries sharing an id are skipped. The other records add no list: a widget already imported,
    // a kind differing in case, text that is not JSON, an object instead of an array, and nothing
    // but a blank title.
    const std::vector<VeskWidgetRecord> records = {
        todoWidget(widget, R"([{"title":" a "},{"title":"b","done":true},{"title":"  "},{"title":"c","done":"x"},)"
                           R"({"id":")" +
                               itemId(9).uuidString() + R"(","title":"d"},{"id":")" + itemId(9).uuidString() +
                               R"(","title":"e","done":null}])"),
        todoWidget(widget, R"([{"title":"again"}])"),
        todoWidget(itemId(20), R"([{"title":"x"}])", "Todo"),
        todoWidget(itemId(21), "not json"),
        todoWidget(itemId(22), "{}"),
        todoWidget(itemId(23), R"([{"title":" "}])"),
    };
    value.importVesk(records, "app.ostermere.vesk");
    ASSERT_EQ(value.lists.size(), 1u);
    const auto& list = value.lists[0];
    EXPECT_EQ(list.ownerWidget, widget);
    ASSERT_EQ(list.items.size(), 3u);
    // Entries without an id get one derived from the widget's id and their place, so the first two
    // end in 1 and 2. An entry with its own id keeps it.
    EXPECT_EQ(list.items[0].id.uuidString(), "00000000-0000-4000-8000-000000000001");
    EXPECT_EQ(list.items[0].title, "a");
    EXPECT_EQ(list.items[1].id.uuidString(), "00000000-0000-4000-8000-000000000002");
    EXPECT_TRUE(list.items[1].done);
    EXPECT_EQ(list.items[2].id, itemId(9));
    // Importing again under the same mark adds neither lists nor a second mark.
    value.importVesk(records, "app.ostermere.vesk");
    EXPECT_EQ(value.lists.size(), 1u);
    EXPECT_THAT(value.imported, ElementsAre("app.ostermere.vesk"));
}

}  // namespace
}  // namespace pellucor::kit
