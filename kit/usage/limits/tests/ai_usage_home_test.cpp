#include "kit/usage/limits/ai_usage_home.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "platform/foundation/tests/environment_variable.h"

namespace pellucor::kit {
namespace {

// The tools' files are read from the account's home when HOME cannot say
// where it is, never from the temporary folder.
TEST(AIUsageHomeTest, AnUnsetOrRelativeHomeIsTheAccountsOwn) {
    const platform::testing::EnvironmentVariable home("HOME");
    const passwd* account = ::getpwuid(::getuid());
    ASSERT_TRUE(account && account->pw_dir);
    for (const std::optional<std::string>& value :
         {std::optional<std::string>(), std::optional<std::string>(""), std::optional<std::string>("relhome")}) {
        home.set(value);
        EXPECT_EQ(AIUsageHome::current().home, account->pw_dir) << value.value_or("<unset>");
    }
    home.set("/srv/someone/");
    EXPECT_EQ(AIUsageHome::current().home, "/srv/someone");
}

}  // namespace
}  // namespace pellucor::kit
