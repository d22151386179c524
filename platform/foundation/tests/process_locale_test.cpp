/*
 * Checks how the locale is chosen from LC_ALL, LC_MESSAGES and LANG, in that order, and that the
 * choice becomes ICU's default. The variables come through a lookup function, so the tests never
 * touch the real environment.
 */
#include "platform/foundation/process_locale.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include <unicode/locid.h>

namespace pellucor::platform {
namespace {

TEST(ProcessLocaleTest, PicksTheFirstVariableSetAndNotEmpty) {
    using Environment = std::map<std::string, std::string>;
    struct Case {
        Environment environment;
        const char* locale;
    };
    // An empty variable counts as unset, and C, POSIX or nothing at all gives en_US_POSIX. The
    // encoding is dropped, as is @euro, but @latin turns into the script: sr_RS@latin gives
    // sr_Latn_RS.
    const Case cases[] = {
        {{{"LC_ALL", ""}, {"LANG", "de_DE.UTF-8"}}, "de_DE"},
        {{{"LC_ALL", ""}, {"LC_MESSAGES", ""}, {"LANG", "fr_CA.utf8"}}, "fr_CA"},
        {{{"LC_ALL", "ja_JP.UTF-8"}, {"LANG", "de_DE.UTF-8"}}, "ja_JP"},
        {{{"LC_MESSAGES", "pt_BR"}, {"LANG", "de_DE.UTF-8"}}, "pt_BR"},
        {{{"LANG", "C.UTF-8"}}, "en_US_POSIX"},
        {{{"LC_ALL", ""}, {"LANG", "C.UTF-8"}}, "en_US_POSIX"},
        {{{"LC_ALL", "POSIX"}}, "en_US_POSIX"},
        {{{"LANG", "C"}}, "en_US_POSIX"},
        {{}, "en_US_POSIX"},
        {{{"LC_ALL", ""}, {"LC_MESSAGES", ""}, {"LANG", ""}}, "en_US_POSIX"},
        {{{"LANG", "de_DE.UTF-8@euro"}}, "de_DE"},
        {{{"LANG", "sr_RS@latin"}}, "sr_Latn_RS"},
    };
    for (const Case& each : cases) {
        // Answers as getenv does, with null for an unset name and "" for an empty one. The pointer
        // stays valid because the case owns the string.
        const auto lookup = [&](const char* name) -> const char* {
            const auto found = each.environment.find(name);
            return found == each.environment.end() ? nullptr : found->second.c_str();
        };
        EXPECT_EQ(ProcessLocale::fromEnvironment(lookup), each.locale) << ::testing::PrintToString(each.environment);
    }
}

TEST(ProcessLocaleTest, InstallsTheChoiceAsICUsDefault) {
    // ICU's default is shared by the whole process, so it is saved here and put back at the end
    // for the tests that follow.
    const icu::Locale before = icu::Locale::getDefault();
    ProcessLocale::install([](const char* name) -> const char* { return std::string(name) == "LANG" ? "de_AT" : ""; });
    EXPECT_STREQ(icu::Locale::getDefault().getName(), "de_AT");
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(before, status);
}

}  // namespace
}  // namespace pellucor::platform
