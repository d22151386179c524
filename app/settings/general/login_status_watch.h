#pragma once

// The application's login-item status as the General views cache it: read
// from the platform's service, and read again whenever the application
// becomes active and one turn after every change the controller announces
// (so the read sees the state after the change).

#include "app/core/mosaq_controller.h"
#include "platform/desktop/login_item_service.h"
#include "platform/ui/state.h"
#include "platform/ui/view.h"

namespace pellucor {

platform::LoginItemStatus readLoginStatus();

// Called from the body of the view that owns `status`, on the view it
// returns: also read again when `content` comes on screen. The watch lasts
// until that view is evaluated again or leaves the tree.
platform::ui::View followingLoginStatus(platform::ui::View content,
                                        const platform::ui::State<platform::LoginItemStatus>& status,
                                        MosaqController& controller);

}  // namespace pellucor
