/*
 * Drives ContainerEngine through its static calls: finding the socket, judging which engine owns
 * it, scanning for containers and running actions. The fixture gives each test a private home
 * folder and an environment built from nothing but that folder and the variables the test names.
 * Where the real docker client can show a behaviour it runs against EngineTestServer; where it
 * cannot, a shell script written to bin/docker under the home takes its place. Scans look at the
 * socket before they start the client, so tests of a failing client still need a live server
 * behind DOCKER_HOST.
 */
#include "kit/dev/containers/container_engine.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "engine_test_server.h"
#include "platform/foundation/sha256.h"

namespace pellucor::kit {
namespace {

using Kind = ContainerEngineScan::Kind;
constexpr const char* realDocker = "/usr/local/bin/docker";

class ContainerEngineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not
        // a pointer to a literal.
        char pattern[] = "/tmp/pellucor-docker-XXXXXX";
        home = ::mkdtemp(pattern);
    }
    void TearDown() override { std::filesystem::remove_all(home); }
    // The test process's own variables are not copied in, so a DOCKER_HOST set on the machine
    // cannot change a result. The given variables go in after the defaults, so a test may also
    // replace PATH or HOME.
    ContainerEngineSetup setup(std::map<std::string, std::string> variables, std::vector<std::string> candidates) {
        DevTool::Environment environment{{"PATH", "/usr/bin:/bin"}, {"HOME", home}};
        for (auto& [name, value] : variables)
            environment[name] = value;
        return {environment, home, std::move(candidates)};
    }
    // Opening the stream truncates an existing file but keeps its mode, so a rewritten bin/docker
    // stays executable. The temporary stream closes at the end of the statement, which puts the
    // text on disk before the next call reads or runs it.
    void write(const std::string& relative, const std::string& text) {
        std::filesystem::create_directories(std::filesystem::path(home + "/" + relative).parent_path());
        std::ofstream(home + "/" + relative) << text;
    }
    // A docker that answers by its arguments, for what the real one cannot show.
    std::string fakeDocker(const std::string& script) {
        write("bin/docker", "#!/bin/sh\n" + script);
        ::chmod((home + "/bin/docker").c_str(), 0755);
        return home + "/bin/docker";
    }
    std::string home;
};

TEST_F(ContainerEngineTest, SocketPaths) {
    EXPECT_EQ(ContainerEngine::socketPath(setup({{"DOCKER_HOST", "unix:///x/d.sock"}}, {})), "/x/d.sock");
    EXPECT_EQ(ContainerEngine::socketPath(setup({{"DOCKER_HOST", "tcp://10.0.0.1:2375"}}, {})), std::nullopt);
    EXPECT_EQ(ContainerEngine::socketPath(setup({{"DOCKER_HOST", ""}}, {})), "/var/run/docker.sock");
    write(".docker/config.json", R"({"currentContext": "default"})");
    EXPECT_EQ(ContainerEngine::socketPath(setup({}, {})), "/var/run/docker.sock");
    write(".docker/config.json", R"({"currentContext": "orb"})");
    EXPECT_EQ(ContainerEngine::socketPath(setup({}, {})), std::nullopt);  // no metadata: no socket
    // A context's metadata folder is named by the SHA-256 of the context name, so the test has to
    // hash "orb" to put the file where the lookup goes.
    write(".docker/contexts/meta/" + platform::sha256Hex("orb") + "/meta.json",
          R"({"Endpoints": {"docker": {"Host": "unix:///Users/me/.orbstack/run/docker.sock"}}})");
    const auto orb = ContainerEngine::socketPath(setup({}, {}));
    EXPECT_EQ(orb, "/Users/me/.orbstack/run/docker.sock");
    // The client path is the same in all four kind checks, so the socket path alone decides the
    // answer here.
    EXPECT_EQ(ContainerEngine::kind(realDocker, orb), ContainerEngineKind::orbStack);
    // The config file still names "orb", whose metadata exists. DOCKER_CONTEXT wins over it, and
    // "other" has no metadata, so there is no socket.
    EXPECT_EQ(ContainerEngine::socketPath(setup({{"DOCKER_CONTEXT", "other"}}, {})), std::nullopt);
    EXPECT_EQ(ContainerEngine::kind(realDocker, "/Users/me/.docker/run/docker.sock"),
              ContainerEngineKind::dockerDesktop);
    EXPECT_EQ(ContainerEngine::kind(realDocker, "/var/run/docker.sock"), ContainerEngineKind::other);
    EXPECT_EQ(ContainerEngine::kind(realDocker, std::nullopt), ContainerEngineKind::other);
}

TEST_F(ContainerEngineTest, LinuxPlacesComeAfterTheInstallersOnes) {
    // The fixed places come first, /usr/bin among them, then what PATH adds. The trailing slash of
    // "/opt/tools/" is not doubled, the relative and empty entries are dropped, /usr/bin and
    // /usr/local/bin are not listed twice, and "/" gives "/docker".
    const auto list =
        ContainerEngineSetup::standardCandidates("/h", "/opt/tools/:relative/bin::/usr/bin:/usr/local/bin:/");
    const std::vector<std::string> expected = {"/usr/local/bin/docker",
                                               "/opt/homebrew/bin/docker",
                                               "/h/.orbstack/bin/docker",
                                               "/h/.docker/bin/docker",
                                               "/Applications/Docker.app/Contents/Resources/bin/docker",
                                               "/Applications/OrbStack.app/Contents/MacOS/xbin/docker",
                                               "/usr/bin/docker",
                                               "/opt/tools/docker",
                                               "/docker"};
    EXPECT_EQ(list, expected);
}

TEST_F(ContainerEngineTest, TheRealDockerAgainstOurEngine) {
    if (::access(realDocker, X_OK) != 0) GTEST_SKIP() << "no docker client";
    EngineTestServer server;
    server.setContainers({{"0123456789abcdef", "web", "running", "Up 1 hour"},
                          {"fedcba9876543210", "db", "exited", "Exited (0) 2 days ago"}});
    const auto ours = setup({{"DOCKER_HOST", "unix://" + server.path}}, {realDocker});
    auto scan = ContainerEngine::scan(ours);
    ASSERT_EQ(scan.kind, Kind::running);
    EXPECT_EQ(scan.cli, realDocker);
    ASSERT_EQ(scan.containers.size(), 2u);
    EXPECT_EQ(scan.containers[0].id, "0123456789ab");
    EXPECT_EQ(scan.containers[0].name, "web");
    EXPECT_EQ(scan.containers[0].state, EngineContainer::State::running);
    EXPECT_EQ(scan.containers[0].project, "shop");
    EXPECT_EQ(scan.containers[0].ports, (std::vector<ContainerPortMapping>{{"localhost", 8080}}));
    EXPECT_EQ(scan.containers[1].state, EngineContainer::State::exited);
    auto requests = server.requests();
    // The ping reply carries the server's Api-Version, and the client puts that version in front
    // of its later targets. The all=1 is what asks an engine for exited containers too.
    EXPECT_NE(std::find(requests.begin(), requests.end(), "HEAD /_ping"), requests.end());
    EXPECT_TRUE(std::any_of(requests.begin(), requests.end(), [](const std::string& request) {
        return request.starts_with("GET /v1.45/containers/json") && request.find("all=1") != std::string::npos;
    }));

    // The short id works because the server matches ids by prefix. The next line reads the
    // server's own state, so it shows that the action arrived and not only that the client
    // reported success.
    EXPECT_EQ(ContainerEngine::run(EngineContainerAction::stop, "0123456789ab", realDocker, ours), std::nullopt);
    EXPECT_EQ(server.containers()[0].state, "exited");
    // No container starts with this id, so the server's 404 message has to travel through the
    // client into the returned text.
    auto failure = ContainerEngine::run(EngineContainerAction::start, "aaaaaaaaaaaa", realDocker, ours);
    ASSERT_TRUE(failure);
    EXPECT_NE(failure->find("No such container"), std::string::npos);
    EXPECT_EQ(ContainerEngine::run(EngineContainerAction::start, "01-23", realDocker, ours),
              ContainerEngine::unknownContainer);

    // An engine that speaks an older interface is asked in its version.
    EngineTestServer older("1.41");
    auto again = ContainerEngine::scan(setup({{"DOCKER_HOST", "unix://" + older.path}}, {realDocker}));
    EXPECT_EQ(again.kind, Kind::running);
    requests = older.requests();
    EXPECT_TRUE(std::any_of(requests.begin(), requests.end(), [](const std::string& request) {
        return request.starts_with("GET /v1.41/containers/json");
    }));
}

TEST_F(ContainerEngineTest, FailuresTheRealClientCannotShow) {
    EngineTestServer server;
    const std::string host = "unix://" + server.path;
    EXPECT_EQ(ContainerEngine::scan(setup({}, {home + "/absent"})).kind, Kind::notInstalled);

    // The script picks its answer by the first argument, so the subcommand must come first on the
    // command line. The listing prints one good record and one line that is not JSON, which must
    // be skipped without losing the other.
    auto docker = fakeDocker(R"(case "$1" in
ps) echo '{"ID":"abc","Names":"x","State":"running"}'; echo 'not json' ;;
stop) echo "Error response from daemon: cannot stop container: abc: it is dead, and that is a long story" >&2; exit 1 ;;
*) exit 0 ;;
esac
)");
    auto scan = ContainerEngine::scan(setup({{"DOCKER_HOST", host}}, {docker}));
    ASSERT_EQ(scan.kind, Kind::running);
    EXPECT_EQ(scan.containers.size(), 1u);
    EXPECT_NE(ContainerEngine::run(EngineContainerAction::stop, "abc", docker, setup({}, {}))->find("long story"),
              std::string::npos);
    EXPECT_EQ(ContainerEngine::run(EngineContainerAction::start, "abc", docker, setup({}, {})), std::nullopt);

    // A docker that fails on a live socket, as one that cannot make its
    // threads does, got no list: its first words say why.
    const std::pair<std::string, std::string> failing[] = {
        {"echo 'Cannot connect to the Docker daemon' >&2; exit 1\n",
         "docker failed: Cannot connect to the Docker daemon"},
        {"printf '\\nruntime: failed to create new OS thread\\nfatal error: newosproc\\n' >&2; exit 2\n",
         "docker failed: runtime: failed to create new OS thread"},
        {"kill -KILL $$\n", "docker failed with status 9"},
    };
    for (const auto& [script, failure] : failing) {
        // Each script overwrites the same bin/docker, so the path held in docker stays valid
        // through the loop.
        fakeDocker(script);
        const auto failed = ContainerEngine::scan(setup({{"DOCKER_HOST", host}}, {docker}));
        EXPECT_EQ(failed.kind, Kind::stopped) << script;
        EXPECT_EQ(failed.failure, failure);
    }

    // A docker that cannot be started is told apart from a stopped engine.
    write("bin/docker",
          "\x7f"
          "ELF garbage");
    // The file keeps the execute permission of the script it replaced, so starting it fails on its
    // format and not on access. The literal is split after \x7f because E is a hex digit and would
    // join the escape.
    auto broken = ContainerEngine::scan(setup({{"DOCKER_HOST", host}}, {docker}));
    EXPECT_EQ(broken.kind, Kind::stopped);
    EXPECT_TRUE(broken.cliFailed);
    EXPECT_EQ(broken.failure, "cannot start " + docker + ": Exec format error");
    EXPECT_EQ(ContainerEngine::run(EngineContainerAction::stop, "abc", docker, setup({}, {})),
              ContainerEngine::toolFailed);

    // A socket nothing listens on: stopped, and the tool never runs.
    fakeDocker("touch " + home + "/ran\n");
    // The script leaves a file named "ran" behind if it is started at all, which the last check
    // looks for.
    const std::string left = home + "/left.sock";
    {
        // Binding creates the socket file, and closing without unlinking leaves it there with no
        // listener, so a connection is refused.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        auto address = ContainerEngine::unixAddress(left);
        ::bind(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address);
        ::close(fd);
    }
    EXPECT_FALSE(ContainerEngine::socketAnswers(left));
    EXPECT_TRUE(ContainerEngine::socketAnswers(server.path));
    const auto down = ContainerEngine::scan(setup({{"DOCKER_HOST", "unix://" + left}}, {docker}));
    EXPECT_EQ(down.kind, Kind::stopped);
    // The empty failure tells this case from a docker that failed, which is also stopped but
    // carries a message.
    EXPECT_EQ(down.failure, "");
    EXPECT_FALSE(std::filesystem::exists(home + "/ran"));
}

}  // namespace
}  // namespace pellucor::kit
