/*
 * Keeps a cached login-item status fresh by attaching several triggers to a view, each of which
 * reads the service again and sets the same binding. The observers are stored with the view being
 * evaluated, which bounds their life.
 */
#include "app/settings/general/login_status_watch.h"

#include "platform/desktop/workspace.h"
#include "platform/foundation/run_loop.h"

namespace pellucor {

using platform::LoginItemStatus;

LoginItemStatus readLoginStatus() { return platform::LoginItemService::mainApp().status(); }

platform::ui::View followingLoginStatus(platform::ui::View content, const platform::ui::State<LoginItemStatus>& status,
                                        MosaqController& controller) {
    platform::ui::Binding<LoginItemStatus> cached = status.binding();
    content = content.onAppear([cached] { cached.set(readLoginStatus()); });
    auto* storage = platform::ui::detail::currentStorage();
    // With no view under evaluation there is nowhere to keep subscriptions, so only the refresh on
    // appearing is attached.
    if (!storage) return content;
    platform::NotificationCenter* centre = &platform::NotificationCenter::defaultCenter();
    auto token = centre->addObserver(platform::NSApplicationDidBecomeActiveNotification, nullptr,
                                     [cached](const platform::Notification&) { cached.set(readLoginStatus()); });
    // The centre hands back a bare token, so its removal is wrapped in a Subscription to sit
    // beside the other one.
    storage->subscriptions.push_back(
        std::make_shared<platform::Subscription>([centre, token] { centre->removeObserver(token); }));
    // The block keeps only the cache: once its view is gone, setting it
    // redraws nothing.
    auto announced = controller.state().subscribeWillChange(
        [cached] { platform::RunLoop::main().async([cached] { cached.set(readLoginStatus()); }); });
    storage->subscriptions.push_back(std::make_shared<platform::Subscription>(std::move(announced)));
    return content;
}

}  // namespace pellucor
