/*
 * Turns the locale variables into an ICU locale id and makes that id ICU's default. Variables are
 * read through a lookup function, so the same steps work on the real environment or on a caller's
 * own table.
 */
#include "platform/foundation/process_locale.h"

#include <cstdlib>

#include <unicode/locid.h>

namespace pellucor::platform {

const char* ProcessLocale::environmentVariable(const char* name) { return std::getenv(name); }

std::string ProcessLocale::fromEnvironment(const Lookup& variable) {
    std::string chosen;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = variable(name);
        if (value && *value) {
            chosen = value;
            break;
        }
    }
    // language[_territory][.codeset][@modifier]: ICU has no codeset, and of
    // the modifiers only a script is a part of its locale.
    std::string modifier;
    // The modifier comes last in the name, so it is cut off first: "sr_RS.UTF-8@latin" leaves
    // "sr_RS.UTF-8", then "sr_RS".
    if (const auto at = chosen.find('@'); at != std::string::npos) {
        modifier = chosen.substr(at + 1);
        chosen.erase(at);
    }
    if (const auto dot = chosen.find('.'); dot != std::string::npos) chosen.erase(dot);
    // Tested after the cuts, so that "C.UTF-8" matches too.
    if (chosen.empty() || chosen == "C" || chosen == "POSIX") return "en_US_POSIX";
    icu::Locale locale = icu::Locale::createCanonical(chosen.c_str());
    if (locale.isBogus() || !*locale.getLanguage()) return "en_US_POSIX";
    // The script goes between language and country, so "sr_RS@latin" gives "sr_Latn_RS"; other
    // modifiers, such as "euro", are dropped.
    if (modifier == "latin" || modifier == "cyrillic") {
        const std::string script = modifier == "latin" ? "Latn" : "Cyrl";
        const std::string country = locale.getCountry();
        return std::string(locale.getLanguage()) + "_" + script + (country.empty() ? "" : "_" + country);
    }
    return locale.getBaseName();
}

void ProcessLocale::install(const Lookup& variable) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale(fromEnvironment(variable).c_str()), status);
}

}  // namespace pellucor::platform
