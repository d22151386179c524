#pragma once

// Runs this test program again as a helper process: only the (disabled) test
// `test`, with extra environment variables telling it what to do.

#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace pellucor::platform::testing {

inline pid_t spawnTestHelper(const std::string& test, const std::vector<std::string>& extraEnvironment) {
    std::vector<std::string> args = {"/proc/self/exe", "--gtest_filter=" + test, "--gtest_also_run_disabled_tests"};
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        env.emplace_back(*e);
    env.insert(env.end(), extraEnvironment.begin(), extraEnvironment.end());
    std::vector<char*> argv, envp;
    for (auto& a : args)
        argv.push_back(a.data());
    for (auto& e : env)
        envp.push_back(e.data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    return pid;
}

}  // namespace pellucor::platform::testing
