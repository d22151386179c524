/*
 * Pins down the rules that turn engine data into what is shown: state, short image name, order,
 * failure text, and the records read from the engine's JSON and from the client's line output. The
 * calls work on values alone, with no socket, process or file. Both parsers yield the same
 * EngineContainer type and skip bad records instead of failing, so the tests mix good and broken
 * entries in one input.
 */
#include "kit/dev/containers/engine_container.h"

#include <gtest/gtest.h>

namespace pellucor::kit {
namespace {

using State = EngineContainer::State;

// The name doubles as the id, so it is copied twice while the other texts are moved.
EngineContainer container(std::string name, State state, std::string image = "", std::string status = "") {
    return {name, name, std::move(image), state, std::move(status), {}, std::nullopt};
}

TEST(EngineContainerRules, States) {
    // A recognised state word decides in any letter case, even "unknown" next to a status of "Up 2
    // hours". The status text is read only when the word is missing or not recognised, and there
    // "(Paused)" outranks the leading "Up".
    EXPECT_EQ(EngineContainer::resolve("Running", ""), State::running);
    EXPECT_EQ(EngineContainer::resolve("unknown", "Up 2 hours"), State::unknown);
    EXPECT_EQ(EngineContainer::resolve(std::nullopt, "Up 2 hours (Paused)"), State::paused);
    EXPECT_EQ(EngineContainer::resolve(std::nullopt, "Removal In Progress"), State::removing);
    EXPECT_EQ(EngineContainer::resolve("weird", "Exited (1) 3 days ago"), State::exited);
    EXPECT_EQ(EngineContainer::resolve(std::nullopt, ""), State::unknown);
    EXPECT_FALSE(container("a", State::running, "", "Up 1 minute (healthy)").needsAttention());
    // "healthy" is part of "unhealthy", so a search for the shorter word could not tell these two
    // lines apart. Letter case does not matter.
    EXPECT_TRUE(container("a", State::running, "", "Up 1 minute (UnHealthy)").needsAttention());
    EXPECT_TRUE(container("a", State::paused).needsAttention());
    EXPECT_TRUE(container("a", State::created).canStart());
    EXPECT_TRUE(container("a", State::restarting).isUp());
}

TEST(EngineContainerRules, ShortImages) {
    // The digest after "@" and the path up to the last slash go, so the colon of
    // "registry.local:5000" is not taken for a tag. A bare digest keeps twelve digits. "redis:"
    // with a tag of 14 letters stays whole and with 15 loses the tag; "latest" is dropped only in
    // lower case.
    const std::pair<const char*, const char*> cases[] = {
        {"ghcr.io/acme/web:1.2@sha256:abcdef0123", "web:1.2"},
        {"sha256:0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef", "0123456789ab"},
        {"redis:abcdefghijklmn", "redis:abcdefghijklmn"},
        {"redis:abcdefghijklmno", "redis"},
        {"redis:latest", "redis"},
        {"redis:Latest", "redis:Latest"},
        {"registry.local:5000/team/app", "app"},
        {"", ""},
    };
    for (const auto& [image, expected] : cases)
        EXPECT_EQ(container("a", State::running, image).shortImage(), expected) << image;
}

TEST(EngineContainerRules, PortsActionsAndOrder) {
    EXPECT_EQ((ContainerPortMapping{"localhost", 8443}.url()), "https://localhost:8443");
    EXPECT_EQ((ContainerPortMapping{"localhost", 8080}.url()), "http://localhost:8080");
    EXPECT_EQ((ContainerPortMapping{"localhost", 8080}.address()), "localhost:8080");
    EXPECT_EQ(progressTitle(EngineContainerAction::stop), "Stopping\u2026");
    EXPECT_EQ(symbolName(EngineContainerAction::restart), "arrow.clockwise");
    EXPECT_EQ(engineContainerAction("start"), EngineContainerAction::start);

    // Running and paused share the first group, where names compare without case and by number, so
    // App2 precedes app10. Created comes before exited, which puts "b" ahead of "a" against the
    // alphabet.
    const auto sorted = EngineContainer::sorted({container("app10", State::running), container("a", State::exited),
                                                 container("b", State::created), container("App2", State::paused)});
    std::vector<std::string> names;
    for (const auto& c : sorted)
        names.push_back(c.name);
    EXPECT_EQ(names, (std::vector<std::string>{"App2", "app10", "b", "a"}));
}

TEST(EngineContainerRules, Failures) {
    EXPECT_EQ(EngineContainerFailure::fromErrorText(" \n\t\n"),
              (EngineContainerFailure{"Docker didn\u2019t say why", "Docker didn\u2019t say why"}));
    // After the daemon prefix 60 characters remain, too long for the short text, so only the part
    // after the last colon is kept, with a capital. The full text keeps both lines, each trimmed.
    const std::string line = "Error response from daemon: failed to start: driver failed: bind: address already in use";
    EXPECT_EQ(EngineContainerFailure::fromErrorText(line + "\r\n  second line \n"),
              (EngineContainerFailure{"Address already in use", line + "\nsecond line"}));
    // 44 characters after the prefix still fit uncut. The prefix is found in either letter case,
    // and a short message such as the one below keeps its inner colon.
    const std::string exact = "Error: " + std::string(44, 'x');
    EXPECT_EQ(EngineContainerFailure::fromErrorText(exact).shortText, "X" + std::string(43, 'x'));
    EXPECT_EQ(EngineContainerFailure::fromErrorText("error: no such container: ab").shortText, "No such container: ab");
}

TEST(ContainerRecordParsing, EngineList) {
    const auto list = containersFromEngineJSON(R"([
        {"Id": "0123456789abcdef0123", "Names": ["/web"], "Image": "nginx:latest", "State": "running",
         "Status": "Up 1 hour", "Labels": {"com.docker.compose.project": "shop"},
         "Ports": [{"PublicPort": 8080, "Type": "tcp", "IP": "0.0.0.0"},
                   {"PublicPort": 8080, "Type": "tcp", "IP": "::"},
                   {"PublicPort": 3000, "Type": "TCP", "IP": "192.168.1.2"},
                   {"PrivatePort": 80, "Type": "tcp"}, {"PublicPort": 53, "Type": "udp"}, 7]},
        {"Names": ["/x"]}, {"Id": ""}, "text",
        {"Id": "feedfacecafe", "Names": ["/"], "State": 5, "Status": "Exited (0) 1 day ago", "Labels": {"a": 1},
         "Ports": "none"}
    ])");
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 2u);
    const auto& web = list->at(0);
    EXPECT_EQ(web.id, "0123456789ab");
    EXPECT_EQ(web.name, "web");
    EXPECT_EQ(web.project, "shop");
    // The result is sorted, not in the order of the input, where 8080 came first.
    EXPECT_EQ(web.ports, (std::vector<ContainerPortMapping>{{"192.168.1.2", 3000}, {"localhost", 8080}}));
    // The name "/" is empty once its slash is removed, so the id stands in. The State is a number
    // and no text, so the status decides.
    EXPECT_EQ(list->at(1).name, "feedfacecafe");
    EXPECT_EQ(list->at(1).state, State::exited);
    EXPECT_EQ(list->at(1).project, std::nullopt);

    // None means the answer was no list, which differs from an engine with no containers.
    // containersFromJSON does not make that difference and gives an empty list.
    EXPECT_EQ(containersFromEngineJSON(R"({"message": "no"})"), std::nullopt);
    EXPECT_TRUE(containersFromJSON(R"({"message": "no"})").empty());
    EXPECT_EQ(containersFromEngineJSON("[]"), std::vector<EngineContainer>{});
    // Nesting this deep must be refused by the parser; recursion without a limit could exhaust the
    // stack.
    EXPECT_EQ(containersFromEngineJSON(std::string(100000, '[') + std::string(100000, ']')), std::nullopt);
}

TEST(ContainerRecordParsing, CommandLineLines) {
    // The delimiter j is needed because "Exited (0)" contains a parenthesis followed by a quote,
    // which would end a plain raw string.
    const auto list = containersFromCLIOutput(
        R"j({"ID":"abc123abc123ff","Names":"api,other","Image":"api:1","State":"exited","Status":"Exited (0)",)j"
        R"j("Ports":"0.0.0.0:8000-8010->8000-8010/tcp, [::]:8000->8000/tcp, 53/udp, 0.0.0.0:53->53/udp, 9000/tcp",)j"
        R"j("Labels":"my.com.docker.compose.project=no,com.docker.compose.project=api"})j"
        "\n\nnot json\n"
        R"j({"ID":"def","Names":"","Ports":"0.0.0.0:9-1->1/tcp","Labels":"com.docker.compose.project="})j"
        "\n");
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].id, "abc123abc123");
    EXPECT_EQ(list[0].name, "api");
    // The label key must match whole: "my.com.docker.compose.project=no" comes first and only ends
    // in the right key.
    EXPECT_EQ(list[0].project, "api");
    // The range 8000-8010 names eleven ports, but a container keeps at most eight here, so the
    // list ends at 8007.
    ASSERT_EQ(list[0].ports.size(), 8u);
    EXPECT_EQ(list[0].ports.front(), (ContainerPortMapping{"localhost", 8000}));
    EXPECT_EQ(list[0].ports.back(), (ContainerPortMapping{"localhost", 8007}));
    EXPECT_EQ(list[1].name, "def");
    // A range that runs backwards, 9-1, gives its first port alone.
    EXPECT_EQ(list[1].ports, (std::vector<ContainerPortMapping>{{"localhost", 9}}));
    EXPECT_EQ(list[1].project, std::nullopt);
    EXPECT_EQ(list[1].state, State::unknown);
    // The highest port a text can name is still one port.
    EXPECT_EQ(ContainerPortMapping::fromCLI(":2147483647->1/tcp"),
              (std::vector<ContainerPortMapping>{{"localhost", 2147483647}}));
}

}  // namespace
}  // namespace pellucor::kit
