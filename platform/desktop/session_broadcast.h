#pragma once

// The simulated session shared by the processes of one user: a desktop that
// broadcasts posts its sleep, display sleep and session state on the
// distributed centre whenever one changes (the screen lock already travels
// there as the platform's own notifications), and a desktop that follows
// applies what it hears, posting its own workspace notifications. So a tool
// watching the kit's pauses sees `mosaq`'s `sleep` and `wake`.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/distributed_notification_center.h"
#include "platform/foundation/notification_center.h"

namespace pellucor::platform {

inline constexpr const char* kSessionStateNotification = "app.ostermere.desktop.session";

struct SessionState {
    bool systemAsleep = false;
    bool screensAsleep = false;
    bool sessionActive = true;

    // "asleep=0 screensAsleep=0 active=1".
    std::string text() const;
    static std::optional<SessionState> fromText(std::string_view text);
    friend bool operator==(const SessionState&, const SessionState&) = default;
};

class SessionBroadcast {
  public:
    // Posts the current desktop's state on `bus` at each change.
    static std::unique_ptr<SessionBroadcast> broadcast(DistributedNotificationCenter& bus);
    // Applies every state heard on `bus` to the current desktop.
    static std::unique_ptr<SessionBroadcast> follow(DistributedNotificationCenter& bus);
    ~SessionBroadcast();
    SessionBroadcast(const SessionBroadcast&) = delete;
    SessionBroadcast& operator=(const SessionBroadcast&) = delete;

  private:
    explicit SessionBroadcast(DistributedNotificationCenter& bus) : bus_(bus) {}
    DistributedNotificationCenter& bus_;
    std::vector<NotificationCenter::Token> workspaceTokens_;
    std::optional<DistributedNotificationCenter::Token> busToken_;
};

}  // namespace pellucor::platform
