/*
 * Pins the rules that turn raw listeners into the rows shown. Classification and naming are
 * checked one function at a time, then `servers` is run over an invented machine whose answers
 * come from `RecordedInspector`, so no live process is consulted. Project names are looked up in
 * real folders under a temporary home that the fixture creates and removes for each test.
 */
#include "kit/dev/servers/local_server_scan.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

namespace pellucor::kit {
namespace {

using Arguments = std::vector<std::string>;

// A bare `--inspect` claims 9229, and a value claims the port after its last colon, so 9333 is
// hidden and 9229 is not. An empty port, as in "host:", falls back to 9229. With
// `--remote-debugging-port` the process's other ports count as well: 4000 matches although 9222
// was given. "--inspector" shows that the option must match whole, not as a prefix.
TEST(LocalServerRules, DebuggerPorts) {
    struct Case {
        Arguments arguments;
        int port;
        bool expected;
    };
    const Case cases[] = {
        {{"node", "server.js", "--inspect"}, 9229, true},
        {{"node", "server.js", "--inspect"}, 3000, false},
        {{"node", "--inspect=127.0.0.1:9333", "app.js"}, 9333, true},
        {{"node", "--inspect=127.0.0.1:9333", "app.js"}, 9229, false},
        {{"node", "--inspect-brk=host:"}, 9229, true},
        {{"electron", "--remote-debugging-port=9222"}, 4000, true},
        {{"node"}, 9229, false},
        {{"node", "--inspector", "x"}, 9229, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LocalServerScan::isDebuggerPort(c.port, c.arguments), c.expected) << c.arguments[1] << c.port;
}

// A path is cut to its last part, options are skipped, and `-m` hands over to the module name.
// Package runners take the next word along, as in "npm run". Length decides the rest: a name of 40
// characters is kept and one of 41 gives none, while `npx` keeps a following word of 30 but drops
// one of 31 and stands alone.
TEST(LocalServerRules, ScriptNames) {
    const std::pair<Arguments, std::optional<std::string>> cases[] = {
        {{"node", "/Users/me/app/server.js"}, "server.js"},
        {{"node", "/usr/local/bin/npm", "run", "dev"}, "npm run"},
        {{"python3", "-m", "http.server", "8000"}, "http.server"},
        {{"node", "--watch", "-r"}, std::nullopt},
        {{"node"}, std::nullopt},
        {{"node", std::string(41, 'a')}, std::nullopt},
        {{"node", std::string(40, 'a')}, std::string(40, 'a')},
        {{"x", "npx", std::string(31, 'b')}, "npx"},
        {{"x", "npx", std::string(30, 'b')}, "npx " + std::string(30, 'b')},
    };
    for (const auto& [arguments, expected] : cases)
        EXPECT_EQ(LocalServerScan::scriptName(arguments), expected) << arguments[1];
}

// Letter case doesn't matter for "Python". An engine can show through either value:
// "com.docker.backend" is known with no path at all, and colima by its path although the command
// is just "x".
TEST(LocalServerRules, ServicesRuntimesAndEngines) {
    EXPECT_TRUE(LocalServerScan::isService("redis-server", {}));
    EXPECT_TRUE(LocalServerScan::isService("java", {"java", "-cp", "Kafka.jar"}));
    EXPECT_FALSE(LocalServerScan::isService("node", {"node", "app.js"}));
    EXPECT_TRUE(LocalServerScan::isDevRuntime("Python"));
    EXPECT_FALSE(LocalServerScan::isDevRuntime("my-tool"));
    EXPECT_TRUE(LocalServerScan::isContainerEngine(std::nullopt, "com.docker.backend"));
    EXPECT_TRUE(LocalServerScan::isContainerEngine("/opt/colima/bin/x", "x"));
    EXPECT_FALSE(LocalServerScan::isContainerEngine("/usr/bin/node", "node"));
}

// The title is the service's display name for a service, else the project, else the command name;
// the steps below remove one source after the other. `appPath` exists only for a program inside an
// .app bundle.
TEST(LocalServerValues, TitlesAddressesAndBundles) {
    LocalServer server{812,    "redis-server", 6379, "localhost", "/Applications/Tool.app/Contents/MacOS/tool",
                       "shop", std::nullopt,   true};
    EXPECT_EQ(server.id(), "812:6379");
    EXPECT_EQ(server.title(), "Redis");
    EXPECT_EQ(server.appPath(), "/Applications/Tool.app");
    EXPECT_EQ(server.url(), "http://localhost:6379");
    server.isService = false;
    EXPECT_EQ(server.title(), "shop");
    server.project.reset();
    EXPECT_EQ(server.title(), "redis-server");
    server.path = "/usr/local/bin/tool";
    EXPECT_EQ(server.appPath(), std::nullopt);
    server.host = "[fe80::1]";
    server.port = 8080;
    EXPECT_EQ(server.url(), "http://[fe80::1]:8080");
    // A host that makes no valid address gives no URL, and `LocalServersMonitor::open` then does
    // nothing.
    server.host = "a b";
    EXPECT_EQ(server.url(), std::nullopt);
    EXPECT_EQ(LocalServer::serviceName("postgres"), "PostgreSQL");
    EXPECT_EQ(LocalServer::serviceName("Java"), "Java");
}

// An inspector that answers from maps; a pid missing there gives no path, no project and an empty
// argument list. The callbacks capture `this`, so the record must outlive the inspector made from
// it.
struct RecordedInspector {
    std::map<int, std::string> paths;
    std::map<int, Arguments> arguments;
    std::map<int, std::string> projects;
    int argumentReads = 0;

    LocalServerInspector inspector() {
        return {[this](std::int32_t pid) -> std::optional<std::string> {
                    if (auto found = paths.find(pid); found != paths.end()) return found->second;
                    return std::nullopt;
                },
                [this](std::int32_t pid) {
                    ++argumentReads;
                    return arguments.contains(pid) ? arguments[pid] : Arguments{};
                },
                [this](std::int32_t pid) -> std::optional<std::string> {
                    if (auto found = projects.find(pid); found != projects.end()) return found->second;
                    return std::nullopt;
                }};
    }
};

// Leaves the pid out, so one comparison covers the folding, the chosen host and the order.
std::vector<std::string> ids(const std::vector<LocalServer>& servers) {
    std::vector<std::string> result;
    for (const auto& server : servers)
        result.push_back(server.name + "@" + server.host + ":" + std::to_string(server.port));
    return result;
}

TEST(LocalServerScanServers, FoldsFiltersAndOrders) {
    RecordedInspector recorded;
    recorded.arguments[812] = {"node", "--inspect", "server.js"};
    recorded.paths[70] = "/usr/sbin/httpd";
    recorded.projects[812] = "shop";
    // Process 812 shows 3000 once for its two sockets and loses 9229, its debugger port. Processes
    // 900 and 901 list loopback and network addresses in opposite orders, and both end as
    // localhost. Process 78 keeps only 1024: its other endpoints have no usable port or lie below
    // `lowestPort`. Pid 0 and the process without endpoints yield nothing.
    const std::vector<LocalListener> listeners{
        {812, "node", {"*:3000", "[::]:3000", "127.0.0.1:9229"}},
        {900, "python3", {"192.168.1.20:8000", "127.0.0.1:8000"}},
        {901, "python3", {"127.0.0.1:8001", "192.168.1.20:8001"}},
        {55, "cupsd", {"127.0.0.1:631"}},
        {70, "httpd", {"*:8080"}},
        {77, "com.docker.backend", {"*:6443"}},
        {78, "x", {"abc", "host:", "host:x", "*:1023", "*:1024"}},
        {0, "zero", {"*:5000"}},
        {79, "none", {}},
        {80, "postgres", {"*:5432"}},
        {81, "ruby", {"*:3001"}},
        {82, "my-tool", {"[fe80::1]:4000"}},
    };
    const auto servers = LocalServerScan::servers(listeners, recorded.inspector());
    // Three groups, each sorted by port: development runtimes first (3000 to 8001), then other
    // programs (1024, 4000), then services. That is why 1024 comes after 8001.
    EXPECT_EQ(ids(servers),
              (std::vector<std::string>{"node@localhost:3000", "ruby@localhost:3001", "python3@localhost:8000",
                                        "python3@localhost:8001", "x@localhost:1024", "my-tool@[fe80::1]:4000",
                                        "postgres@localhost:5432"}));
    EXPECT_EQ(servers[0].project, "shop");
    EXPECT_EQ(servers[0].script, "server.js");
    EXPECT_TRUE(servers.back().isService);
    // Arguments are read once per listener that gets that far.
    EXPECT_EQ(recorded.argumentReads, 7);
    EXPECT_TRUE(LocalServerScan::servers({}, recorded.inspector()).empty());
}

class ProjectNames : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/pellucor-projects-XXXXXX";
        // `mkdtemp` writes the unique name into the array itself, which therefore can't be a
        // string constant.
        home = ::mkdtemp(pattern);
    }
    void TearDown() override { std::filesystem::remove_all(home); }
    std::string folder(const std::string& relative) {
        std::filesystem::create_directories(home + "/" + relative);
        return home + "/" + relative;
    }
    void write(const std::string& relative, const std::string& text) { std::ofstream(home + "/" + relative) << text; }
    // An empty `relative` asks about the home folder itself.
    std::optional<std::string> project(const std::string& relative) {
        return LocalServerInspector::projectName(home + (relative.empty() ? "" : "/" + relative), home);
    }
    std::string home;
};

TEST_F(ProjectNames, TheNearestMarkerOrPackageNameWins) {
    // The inner folder has no marker, so the search climbs to the parent, whose package name beats
    // its folder name "shop".
    folder("code/shop/web");
    write("code/shop/package.json", R"({"name": "shop-monorepo"})");
    EXPECT_EQ(project("code/shop/web"), "shop-monorepo");

    // A package file without a name still marks the project; the folder's own name is used.
    folder("code/api/.git");
    write("code/api/package.json", R"({"version": "1"})");
    EXPECT_EQ(project("code/api"), "api");

    folder("code/bad");
    write("code/bad/package.json", "{not json");
    EXPECT_EQ(project("code/bad"), "bad");
    write("code/deep.json", "");
    folder("code/nest");
    // Nested 100,000 deep, this must end as an unreadable package file and not exhaust the stack
    // of a recursive parser.
    write("code/nest/package.json", std::string(100000, '[') + std::string(100000, ']'));
    EXPECT_EQ(project("code/nest"), "nest");

    // The climb is bounded. From "e" the marker in "code" is five levels up and is found; from "g"
    // it is seven up and is not, so the starting folder gives the name.
    folder("code/a/b/c/d/e/f/g");
    write("code/Cargo.toml", "");
    EXPECT_EQ(project("code/a/b/c/d/e/f/g"), "g");
    EXPECT_EQ(project("code/a/b/c/d/e"), "code");

    folder("scratch");
    EXPECT_EQ(project("scratch"), "scratch");
    EXPECT_EQ(project("scratch/"), "scratch");
    // The home folder, the root and an empty path name no project.
    EXPECT_EQ(project(""), std::nullopt);
    EXPECT_EQ(LocalServerInspector::projectName("/", home), std::nullopt);
    EXPECT_EQ(LocalServerInspector::projectName("", home), std::nullopt);
}

TEST(LocalServerInspectorArguments, CommandLineTexts) {
    using namespace std::string_literals;
    // The terminating NUL adds no empty argument, but an empty one in the middle is kept. The `s`
    // suffix matters: a plain literal would end at its first NUL.
    EXPECT_EQ(LocalServerInspector::argumentsFromCommandLine("node\0server.js\0"s), (Arguments{"node", "server.js"}));
    EXPECT_EQ(LocalServerInspector::argumentsFromCommandLine("node\0\0x"s), (Arguments{"node", "", "x"}));
    // A byte that is not valid UTF-8 becomes the replacement character U+FFFD.
    EXPECT_EQ(LocalServerInspector::argumentsFromCommandLine("a\xFF"s), (Arguments{"a\xEF\xBF\xBD"}));
    EXPECT_TRUE(LocalServerInspector::argumentsFromCommandLine("").empty());
}

}  // namespace
}  // namespace pellucor::kit
