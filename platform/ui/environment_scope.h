#pragma once

// Makes `environment()` read the given values while a body, a style, a
// geometry reader or presented content is asked for its view.

#include "platform/ui/environment.h"

namespace pellucor::platform::ui::detail {

class EnvironmentScope {
  public:
    explicit EnvironmentScope(const EnvironmentValues* env);
    ~EnvironmentScope();
    EnvironmentScope(const EnvironmentScope&) = delete;
    EnvironmentScope& operator=(const EnvironmentScope&) = delete;

  private:
    const EnvironmentValues* saved_;
};

}  // namespace pellucor::platform::ui::detail
