/*
 * Checks how the engine hands out, keeps and drops its connections to applications on the
 * simulated desktop. A test asks for an application's connection, then renames or ends the
 * application through the world and looks at the log lines and the list of connections. Write
 * reports take two hops, from the connection's thread to the main queue and from there to the
 * callback, so a test settles the connection first and drains the loop second.
 */
#include "app/engine/engine_connections.h"

#include "connection_fixture.h"

namespace pellucor {
namespace {

using EngineConnectionsTest = ConnectionFixture;

TEST_F(EngineConnectionsTest, OneConnectionPerApplicationMadeOnFirstUseAndClosedWhenItQuits) {
    std::vector<std::string> log;
    std::vector<WriteReport> reports;
    EngineConnections engine([&](const std::string& line) { log.push_back(line); },
                             [&](const WriteReport& r) { reports.push_back(r); }, timeout);
    // Comes before the first connection: the quit further down is made in the world alone, and the
    // engine has to notice it without a call from the test.
    engine.observeWorkspace();
    auto window = open(notes, {100, 500, 400, 300});
    auto first = engine.connection(*notes);
    ASSERT_TRUE(first);
    EXPECT_EQ(engine.connection(*notes), first);
    EXPECT_EQ(log,
              (std::vector<std::string>{"connected to Notes (" + std::to_string(notes->processIdentifier()) + ")"}));

    // Reports reach the main queue, not the caller's thread.
    first->enqueue(std::uint32_t(window),
                   {{}, {}, TopLeftRect(0, 25, 400, 300), TopLeftRect(100, 200, 400, 300), {}, false});
    // Waits for the write itself. Its report is then queued but not run, which is why the list is
    // still empty until the loop drains.
    settle(*first);
    EXPECT_TRUE(reports.empty());
    loop.drain();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].got, TopLeftRect(0, 25, 400, 300));

    world->terminate(notes->processIdentifier());
    EXPECT_TRUE(first->isClosed());
    EXPECT_TRUE(engine.connections().empty());

    // With neither an identifier nor a name, the log line falls back to "pid N" where the name
    // would stand, so the number appears twice.
    auto anonymous = world->launchApplication(std::nullopt, std::nullopt, platform::ActivationPolicy::regular, 0);
    auto second = engine.connection(*anonymous);
    ASSERT_TRUE(second);
    connections = {first, second};  // joined at the end
    EXPECT_EQ(log.back(), "connected to pid " + std::to_string(anonymous->processIdentifier()) + " (" +
                              std::to_string(anonymous->processIdentifier()) + ")");
    engine.dropConnections();
    EXPECT_TRUE(engine.connections().empty());
    // The program's own process gets no connection.
    EXPECT_FALSE(engine.connection(*platform::RunningApplication::current()));
}

// What the engine shows and logs goes by the application's name now, on
// the connection it already has.
TEST_F(EngineConnectionsTest, AConnectionTakesItsApplicationsNewName) {
    std::vector<std::string> log;
    EngineConnections engine([&](const std::string& line) { log.push_back(line); }, nullptr, timeout);
    engine.observeWorkspace();
    auto first = engine.connection(*notes);
    ASSERT_TRUE(first);
    connections = {first};
    world->renameApplication(notes->processIdentifier(), "Jottings");
    EXPECT_EQ(engine.connection(*notes), first);
    EXPECT_EQ(first->name(), "Jottings");
    // The quit line is written from the name the connection holds by then, so it must show the new
    // one.
    world->terminate(notes->processIdentifier());
    EXPECT_EQ(log.back(), "Jottings quit");
}

}  // namespace
}  // namespace pellucor
