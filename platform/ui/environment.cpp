/*
 * Gives each thread a current environment, swapped in by a scope and put back when the scope ends,
 * so scopes must end in reverse order.
 */
#include "platform/ui/environment.h"

#include "platform/ui/environment_scope.h"

namespace pellucor::platform::ui {

namespace {

thread_local const EnvironmentValues* currentEnvironment = nullptr;

const EnvironmentValues& defaultEnvironment() {
    static const EnvironmentValues env;
    return env;
}

}  // namespace

const EnvironmentValues& environment() { return currentEnvironment ? *currentEnvironment : defaultEnvironment(); }

namespace detail {

EnvironmentScope::EnvironmentScope(const EnvironmentValues* env) : saved_(currentEnvironment) {
    // Null is allowed: reads then get the shared defaults.
    currentEnvironment = env;
}
EnvironmentScope::~EnvironmentScope() { currentEnvironment = saved_; }

}  // namespace detail

}  // namespace pellucor::platform::ui
