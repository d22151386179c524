/*
 * Routes a desktop change to one of three notification centres, passing the application along only
 * to the two that are given user information. The distributed centre is looked up at each post, so
 * a replacement takes effect from the next post on.
 */
#include "platform/desktop/desktop_notifications.h"

#include "platform/desktop/workspace.h"
#include "platform/foundation/distributed_notification_center.h"
#include "platform/foundation/notification_center.h"

namespace pellucor::platform {

namespace {
// Returns a reference to the pointer, so the same function serves to read and to replace the
// choice; null selects the shared centre.
DistributedNotificationCenter*& chosenCentre() {
    static DistributedNotificationCenter* centre = nullptr;
    return centre;
}
}  // namespace

DistributedNotificationCenter& distributedNotificationCenter() {
    if (auto* centre = chosenCentre()) return *centre;
    return DistributedNotificationCenter::shared();
}

void useDistributedNotificationCenter(DistributedNotificationCenter* centre) { chosenCentre() = centre; }

void postDesktopNotification(DesktopCentre centre, const char* name, const RunningApplicationPtr& app) {
    UserInfo info;
    if (app) info[NSWorkspaceApplicationKey] = app;
    switch (centre) {
        case DesktopCentre::application:
            NotificationCenter::defaultCenter().post(name, nullptr, std::move(info));
            break;
        case DesktopCentre::workspace:
            NotificationCenter::workspaceCenter().post(name, nullptr, std::move(info));
            break;
        case DesktopCentre::distributed:
            distributedNotificationCenter().post(name);
            break;
    }
}

}  // namespace pellucor::platform
