// Stands in for `codex app-server` in tests. What it does comes from the file
// beside it named after it plus ".mode": the first line is the behaviour, the
// rest the "rateLimits" object it answers with. Every line it reads is
// appended to the ".log" file beside it.

#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace {

void say(const std::string& text) { std::cout << text << std::flush; }

void sleepForever() {
    while (true)
        pause();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 || std::string(argv[1]) != "app-server") return 64;
    const std::string self = argv[0];
    std::ifstream modeFile(self + ".mode");
    std::string mode;
    std::getline(modeFile, mode);
    std::stringstream rest;
    rest << modeFile.rdbuf();
    const std::string limits = rest.str().empty() ? "{}" : rest.str();
    std::ofstream log(self + ".log", std::ios::app);

    if (mode == "ignore-term") signal(SIGTERM, SIG_IGN);
    if (mode == "grandchild") {
        if (fork() == 0) {
            signal(SIGTERM, SIG_IGN);
            std::ofstream(self + ".pid") << getpid() << std::flush;
            sleepForever();
        }
        return 0;
    }
    if (mode == "garbage") {
        say("not json\n{}\n[1]\n{\"id\":\"1\"}\n{\"id\":2,\"result\":");
        return 0;
    }
    if (mode == "flood") {
        const std::string block(65536, 'x');
        while (std::cout.write(block.data(), static_cast<std::streamsize>(block.size()))) {
        }
        return 0;
    }
    std::string line;
    while (std::getline(std::cin, line)) {
        log << line << "\n" << std::flush;
        if (mode == "silent" || mode == "ignore-term") continue;
        if (line.find("\"id\":1,") != std::string::npos) {
            say("{\"method\":\"notice\",\"params\":{}}\n");
            say(mode == "error-init" ? "{\"id\":1,\"error\":{\"code\":-32600}}\n" : "{\"id\":1,\"result\":{}}\n");
        } else if (line.find("\"id\":2,") != std::string::npos) {
            const std::string reply = mode == "no-limits" ? "{\"id\":2,\"result\":{\"other\":1}}\n"
                                                          : "{\"id\":2,\"result\":{\"rateLimits\":" + limits + "}}\n";
            // In two writes, so the reader has to join them.
            say(reply.substr(0, reply.size() / 2));
            usleep(20000);
            say(reply.substr(reply.size() / 2));
        }
    }
    return 0;
}
