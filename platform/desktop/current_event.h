#pragma once

// The event the application is handling right now, as the platform's
// application object offers it: set while a window handles an event, none
// otherwise. Readable from any thread.

#include <optional>

#include "platform/desktop/window_list.h"

namespace pellucor::platform {

struct CurrentEvent {
    CurrentEvent() = delete;
    static std::optional<DesktopEvent> get();

    // Makes `event` the current one for the scope's life (scopes nest).
    class Scope {
      public:
        explicit Scope(const DesktopEvent& event);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

      private:
        std::optional<DesktopEvent> previous_;
    };
};

}  // namespace pellucor::platform
