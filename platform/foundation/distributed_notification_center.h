#pragma once

// Notifications between the processes of one user. A post carries a name and
// an optional object text, is sent at once to every process on the same bus,
// and is heard by the poster too. Observer blocks run on the main run loop.
//
// The bus is a folder that only the user can enter (mode 0700, owned by the
// user, never reached through a symbolic link); each centre binds a datagram
// socket in it and a post is sent to every socket there. Receivers also check
// the sender's user id on every datagram. A folder that fails these checks is
// not used: the centre then only hears its own posts, and logs why.

#include "platform/foundation/notification_center.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace pellucor::platform {

struct DistributedNotification {
    std::string name;
    std::optional<std::string> object;
};

class DistributedNotificationCenter {
  public:
    using Observer = std::function<void(const DistributedNotification&)>;
    using Token = NotificationCenter::Token;

    // The user's bus: $XDG_RUNTIME_DIR/pellucor-notifications, else
    // $HOME/.cache/pellucor/notifications (a folder no other user can make
    // first, as they could in /tmp); empty without a home folder.
    static DistributedNotificationCenter& shared();
    static std::string defaultFolder();

    // A centre on the bus in `folder` (made, mode 0700, when missing).
    explicit DistributedNotificationCenter(std::string folder);
    ~DistributedNotificationCenter();
    DistributedNotificationCenter(const DistributedNotificationCenter&) = delete;
    DistributedNotificationCenter& operator=(const DistributedNotificationCenter&) = delete;

    // Whether the centre is on the bus (reaches, and is reached by, other
    // processes).
    bool isConnected() const;
    const std::string& folder() const;

    // Observes posts named `name` (all when empty) whose object is `object`
    // (any object when nullopt).
    Token addObserver(std::string name, std::optional<std::string> object, Observer block);
    void removeObserver(Token token);

    // Delivery is always immediate; the flag is kept for the callers that
    // name it. An empty name, or a name or object longer than 16 KiB, is not
    // posted.
    void post(std::string_view name, std::optional<std::string_view> object = std::nullopt,
              bool deliverImmediately = true);

    // The wire form of one post, and its reading; malformed bytes give none.
    static std::string encode(std::string_view name, std::optional<std::string_view> object);
    static std::optional<DistributedNotification> decode(std::string_view bytes);

  private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace pellucor::platform
