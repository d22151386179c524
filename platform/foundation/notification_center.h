#pragma once

// In-process notification centres: the application's (`defaultCenter`) and
// the workspace's. A post carries a name, an optional sender (compared by
// identity) and a dictionary of values. Observer blocks run on the main run
// loop: at once when the post is made on the main thread, otherwise handed
// to the main loop.

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace pellucor::platform {

using UserInfo = std::map<std::string, std::any, std::less<>>;

struct Notification {
    std::string name;
    const void* object = nullptr;
    UserInfo userInfo;

    // The value under `key` when it is there and of type T, else null.
    template <typename T>
    const T* value(std::string_view key) const {
        auto it = userInfo.find(key);
        return it == userInfo.end() ? nullptr : std::any_cast<T>(&it->second);
    }
};

class NotificationCenter {
  public:
    using Observer = std::function<void(const Notification&)>;

    // Identifies one observer; an empty token removes nothing.
    struct Token {
        uint64_t id = 0;
        explicit operator bool() const { return id != 0; }
        friend bool operator==(Token, Token) = default;
    };

    NotificationCenter() = default;
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    // The application's centre.
    static NotificationCenter& defaultCenter();
    // The workspace's centre (applications launched and quit, sleep and wake,
    // session changes).
    static NotificationCenter& workspaceCenter();

    // Observes posts named `name` (every post when empty) from `object`
    // (any sender when null). Observers hear a post in the order they were
    // added.
    Token addObserver(std::string name, const void* object, Observer block);
    // From then on the block is not called, even for a post being delivered.
    void removeObserver(Token token);

    void post(Notification notification);
    void post(std::string name, const void* object = nullptr, UserInfo userInfo = {});

    size_t observerCount() const;

  private:
    struct Entry {
        uint64_t id;
        std::string name;
        const void* object;
        std::shared_ptr<Observer> block;
    };
    struct State {
        mutable std::mutex mutex;
        std::vector<Entry> entries;
        uint64_t nextID = 1;
    };
    static void deliver(const std::shared_ptr<State>& state, const Notification& notification);

    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace pellucor::platform
