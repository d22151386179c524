#pragma once

// The process's locale, picked as the C library picks it: the first of
// LC_ALL, LC_MESSAGES and LANG that is set and not empty. ICU's own reading
// takes an empty variable as its root locale, which hides the real one.
// C and POSIX, with any codeset, are ICU's en_US_POSIX.

#include <functional>
#include <string>

namespace pellucor::platform {

class ProcessLocale {
  public:
    // A variable's value, or null when it is not set.
    using Lookup = std::function<const char*(const char* name)>;
    static const char* environmentVariable(const char* name);

    // The ICU locale id for that environment ("de_DE", "en_US_POSIX").
    static std::string fromEnvironment(const Lookup& variable = environmentVariable);
    // Makes it ICU's default; called once at start, before any thread.
    static void install(const Lookup& variable = environmentVariable);
};

}  // namespace pellucor::platform
