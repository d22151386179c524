/*
 * Picks the application to remember, picks the one to return to, and passes activation over. A
 * caller must check the result of toHandBackTo() before handing over, since it can be null and
 * handActivationTo() dereferences its argument.
 */
#include "app/core/previous_application.h"

#include "platform/desktop/application.h"
#include "platform/desktop/workspace.h"

namespace pellucor {

using platform::RunningApplicationPtr;

namespace {

bool qualifies(const RunningApplicationPtr& app) {
    // The null test comes first because the policy check dereferences the pointer.
    return app && app != platform::RunningApplication::current() &&
           app->activationPolicy() == platform::ActivationPolicy::regular;
}

}  // namespace

RunningApplicationPtr PreviousApplication::remembered(const RunningApplicationPtr& kept) {
    auto& workspace = platform::Workspace::shared();
    if (auto front = workspace.frontmostApplication(); qualifies(front)) return front;
    if (auto owner = workspace.menuBarOwningApplication(); qualifies(owner)) return owner;
    return kept;
}

RunningApplicationPtr PreviousApplication::toHandBackTo(const RunningApplicationPtr& last) {
    // A hidden application is passed over here, whereas the file viewer below need only be
    // running.
    if (last && !last->isTerminated() && !last->isHidden()) return last;
    for (const auto& app : platform::Workspace::shared().runningApplications()) {
        if (app->bundleIdentifier() == fileViewerBundleID && !app->isTerminated()) return app;
    }
    return nullptr;
}

void PreviousApplication::handActivationTo(const RunningApplicationPtr& application) {
    platform::Application::shared().yieldActivationToApplication(application);
    // The plain activation is a fallback for when the request naming this application as the
    // source is refused.
    if (!application->activateFromApplication(platform::RunningApplication::current(), 0))
        application->activateWithOptions(0);
}

}  // namespace pellucor
