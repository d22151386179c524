#pragma once

// Where the simulated desktop posts what it changes: the application's
// default centre, the workspace's centre and the distributed centre.

#include "platform/desktop/running_application.h"

namespace pellucor::platform {

class DistributedNotificationCenter;

enum class DesktopCentre { application, workspace, distributed };

// The distributed centre the desktop posts to and the application listens
// on: the user's bus unless a test chose another (none puts the bus back).
DistributedNotificationCenter& distributedNotificationCenter();
void useDistributedNotificationCenter(DistributedNotificationCenter* centre);

// Posts synchronously; `app` goes under NSWorkspaceApplicationKey in the user
// information (the distributed centre carries no user information).
void postDesktopNotification(DesktopCentre centre, const char* name, const RunningApplicationPtr& app = nullptr);

}  // namespace pellucor::platform
