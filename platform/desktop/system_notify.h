#pragma once

// The simulated Mac's notify(3): names that any part of the system posts
// and any client registers for, carrying no data. A post may come from any
// thread; the handlers run on the main loop. Anyone can post any name, so a
// notice is only a hint to read again, never data. Safe from any thread.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace pellucor::platform {

class SystemNotify {
  public:
    using Token = int;
    using Handler = std::function<void()>;

    static SystemNotify& shared();

    SystemNotify() = default;
    SystemNotify(const SystemNotify&) = delete;
    SystemNotify& operator=(const SystemNotify&) = delete;

    // None when the service refuses (an empty name, or refusing was asked).
    std::optional<Token> registerDispatch(std::string name, Handler handler);
    void cancel(Token token);
    void post(const std::string& name);
    // Makes every registration fail, as a service that cannot be reached.
    void setRefusing(bool refusing);

  private:
    struct Registration {
        std::string name;
        std::shared_ptr<Handler> handler;
    };
    std::mutex mutex_;
    std::map<Token, Registration> registrations_;
    Token next_ = 1;
    bool refusing_ = false;
};

}  // namespace pellucor::platform
