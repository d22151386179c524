/*
 * Runs RepositoryReader on real repositories, built with the installed git in scratch folders, and
 * checks the status, standing text, operation or problem it gives back. A large part is about what
 * a read must leave undone: starting a filter, monitor, helper or fetch that some configuration
 * names. Those tests plant a command that would leave a marker file, read, and then look for the
 * marker. Tests that read repeatedly pass the git folder from one result into the next read, as
 * the reader then works from a known folder. The last two tests call the parsing functions
 * directly, with no repository.
 */
#include "kit/dev/git/repository_reader.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "git_test_repositories.h"
#include "kit/dev/git/repository_standing.h"

namespace pellucor::kit {
namespace {

using Kind = RepositoryProblem::Kind;
// Reads run this git directly or through a logging script that execs it, and the search tests
// expect to find it at this path.
const std::string git = "/usr/bin/git";

// An HTTP server on loopback that asks every request for a password.
class PasswordServer {
  public:
    // The port in the zeroed address is 0, so the kernel picks a free one and getsockname reads it
    // back for url(). The socket is already listening when the thread starts, so a client may
    // connect as soon as the constructor returns.
    PasswordServer() {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        EXPECT_EQ(::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(::listen(listener_, 8), 0);
        EXPECT_EQ(::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length), 0);
        port_ = ntohs(address.sin_port);
        // A byte in this pipe is what ends the thread's poll. Like the sockets, it is opened
        // close-on-exec, so the git processes started meanwhile don't inherit it.
        EXPECT_EQ(::pipe2(stop_, O_CLOEXEC), 0);
        thread_ = std::thread([this] { serve(); });
    }
    // The order matters: the byte wakes the thread, join waits until it has left serve, and then
    // the descriptors are closed. Closed earlier, they could be polled after their numbers had
    // been given to something else.
    ~PasswordServer() {
        EXPECT_EQ(::write(stop_[1], "x", 1), 1);
        thread_.join();
        for (int fd : {listener_, stop_[0], stop_[1]})
            ::close(fd);
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/x"; }

  private:
    // Serves one connection at a time until the stop pipe is readable, poll fails, or 30 seconds
    // pass with no connection. If it ends early by itself, the destructor's write still succeeds,
    // since the pipe's read end stays open until after the join.
    void serve() {
        for (;;) {
            pollfd waits[] = {{listener_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
            // The pipe is looked at before accepting, so a stop wins over a client that is waiting
            // at the same moment.
            if (::poll(waits, 2, 30000) <= 0 || waits[1].revents) return;
            const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0) continue;
            // The request's head, then the answer; a client that sends
            // nothing for a while is dropped.
            std::string request;
            char buffer[4096];
            pollfd readable{connection, POLLIN, 0};
            // Ends at the blank line that closes the head, at 65536 bytes, after five seconds of
            // silence, or at end of stream. The whole request is searched each time, as the
            // four-byte terminator may be split between two reads. The answer is sent whichever
            // way the loop ended.
            while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536 &&
                   ::poll(&readable, 1, 5000) > 0) {
                const ssize_t got = ::read(connection, buffer, sizeof buffer);
                if (got <= 0) break;
                request.append(buffer, static_cast<std::size_t>(got));
            }
            // A Basic challenge is what makes git turn to its credential helper. The zero length
            // and the close let the client finish without waiting for a body. MSG_NOSIGNAL below
            // turns a vanished client into an error return, where SIGPIPE would end the test
            // process.
            const std::string answer =
                "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"x\"\r\n"
                "Content-Length: 0\r\nConnection: close\r\n\r\n";
            // A client gone before its answer has nothing to be told.
            if (::send(connection, answer.data(), answer.size(), MSG_NOSIGNAL) < 0) request.clear();
            ::close(connection);
        }
    }

    int listener_ = -1;
    // The first is the read end that serve polls, the second the write end the destructor uses.
    int stop_[2] = {-1, -1};
    int port_ = 0;
    std::thread thread_;
};

// GoogleTest makes a new fixture object for each test, so each starts with repositories of its
// own.
class RepositoryReaderTest : public ::testing::Test {
  protected:
    // Reads afresh on each call, so the text is that of the disk at that moment. A state that
    // yields no standing is taken to carry a problem, whose sentence is returned instead; this
    // lets one comparison cover both outcomes.
    std::string standingText(const std::string& path) {
        auto state = RepositoryReader::read(path, git);
        auto standing = RepositoryStanding::of(state);
        return standing ? standing->text(state.status->remoteName(), "en_US") : state.problem->sentence();
    }
    GitRepositories repos;
};

TEST_F(RepositoryReaderTest, FindsGitInTheLinuxPlacesAfterTheMacOnes) {
    // The parts go by position: paths of git itself, a program to ask for the developer folder,
    // fixed developer folders, fallback paths of git, and folders to look through as on a PATH.
    // Here each one named is absent, so the search ends empty.
    GitSearch none{{"/nonexistent/git"}, std::nullopt, {"/nonexistent"}, {}, {}};
    EXPECT_EQ(RepositoryReader::findGit(none), std::nullopt);
    // The first three parts name macOS places, which lead nowhere on Linux, so the answer has to
    // come from the fourth.
    GitSearch linux{{"/opt/homebrew/bin/git"},
                    "/usr/bin/xcode-select",
                    {"/Library/Developer/CommandLineTools"},
                    {"/usr/bin/git"},
                    {}};
    EXPECT_EQ(RepositoryReader::findGit(linux), "/usr/bin/git");
    // With the other parts empty, the last must answer: the folder that doesn't exist is passed
    // over and git is found in the next.
    GitSearch onPath{{}, std::nullopt, {}, {}, {"/nonexistent", "/usr/bin"}};
    EXPECT_EQ(RepositoryReader::findGit(onPath), "/usr/bin/git");

    // The developer folder the query prints comes first.
    const std::string folder = repos.root + "/developer";
    std::filesystem::create_directories(folder + "/usr/bin");
    std::filesystem::create_symlink("/usr/bin/git", folder + "/usr/bin/git");
    const std::string query = repos.root + "/xcode-select";
    // Stands in for xcode-select and prints the folder whatever its arguments. The temporary
    // stream closes at the end of the statement, so the script is complete before it is run. As
    // echo ends with a newline, the path expected below also shows that the newline is trimmed.
    std::ofstream(query) << "#!/bin/sh\necho '" << folder << "'\n";
    ::chmod(query.c_str(), 0755);
    // The query's folder has to win over the fixed developer folder. The result is the link's own
    // path inside that folder, not the /usr/bin/git it points to.
    GitSearch developer{{}, query, {"/nonexistent"}, {}, {}};
    EXPECT_EQ(RepositoryReader::findGit(developer), folder + "/usr/bin/git");
    EXPECT_EQ(GitSearch::standard().fallbacks, std::vector<std::string>{"/usr/bin/git"});
}

TEST_F(RepositoryReaderTest, StandingsOfRealRepositories) {
    const std::string upstream = repos.repository("upstream");
    const std::string clone = repos.root + "/clone";
    repos.git(repos.root, {"clone", "-q", upstream, clone});
    EXPECT_EQ(standingText(clone), "Up to date");

    // Two commits here and two different ones in the clone give the 2 and 2 expected below. Status
    // counts against the clone's own origin/main, which moves only with the fetch; without it
    // there would be nothing to pull.
    repos.write(upstream + "/file.txt", "two\n");
    repos.git(upstream, {"commit", "-q", "-am", "second"});
    repos.write(upstream + "/file.txt", "three\n");
    repos.git(upstream, {"commit", "-q", "-am", "third"});
    repos.git(clone, {"fetch", "-q"});
    repos.write(clone + "/mine.txt", "x\n");
    repos.git(clone, {"add", "."});
    repos.git(clone, {"commit", "-q", "-m", "mine"});
    // An empty commit counts as one to push just as one with a file does.
    repos.git(clone, {"commit", "-q", "--allow-empty", "-m", "mine too"});
    EXPECT_EQ(standingText(clone), "2 to push, 2 to pull");

    // The clone is still two ahead and two behind, yet the text speaks only of the change, so
    // uncommitted work comes before pushing and pulling. The space in the name checks that the
    // path arrives whole.
    repos.write(clone + "/new one.txt", "x\n");
    auto state = RepositoryReader::read(clone, git);
    ASSERT_TRUE(state.status);
    EXPECT_EQ(state.status->untrackedCount, 1);
    EXPECT_EQ(state.status->changes.at(0).path, "new one.txt");
    EXPECT_TRUE(state.gitFolder);
    EXPECT_EQ(standingText(clone), "1 change to commit");

    // The false leaves out the first commit, so HEAD names a branch with no commit yet.
    const std::string fresh = repos.repository("fresh", false);
    EXPECT_EQ(standingText(fresh), "No commits yet");
    const std::string local = repos.repository("local");
    EXPECT_EQ(standingText(local), "All committed");
    // Adding a remote sets no upstream and fetches nothing. It is the mere presence of a remote
    // that turns "All committed" into "Not pushed yet".
    repos.git(local, {"remote", "add", "fork", upstream});
    repos.git(local, {"remote", "add", "origin", upstream});
    auto published = RepositoryReader::read(local, git);
    EXPECT_EQ(published.status->remotes, (std::vector<std::string>{"fork", "origin"}));
    EXPECT_EQ(standingText(local), "Not pushed yet");
}

TEST_F(RepositoryReaderTest, UpstreamsThatAreGoneOrLocal) {
    const std::string upstream = repos.repository("upstream");
    repos.git(upstream, {"branch", "feature"});
    const std::string clone = repos.root + "/clone";
    repos.git(repos.root, {"clone", "-q", upstream, clone});
    repos.git(clone, {"checkout", "-q", "-b", "feature", "--track", "origin/feature"});
    // Deleting the branch on the other side isn't enough: the clone keeps its origin/feature until
    // a fetch with --prune drops it. The branch's configuration still names that upstream, which
    // is how it comes to be gone rather than unset.
    repos.git(upstream, {"branch", "-D", "feature"});
    repos.git(clone, {"fetch", "-q", "--prune"});
    EXPECT_EQ(standingText(clone), "Gone from origin");

    // A local branch as upstream: there is no remote to name.
    repos.git(clone, {"checkout", "-q", "-b", "topic", "--track", "main"});
    EXPECT_EQ(standingText(clone), "Up to date");
    // The new branch must be current first, as --set-upstream-to acts on the current branch.
    // Deleting temporary afterwards leaves an upstream that is configured but no longer exists,
    // and since it was local, the text has no remote to name.
    repos.git(clone, {"checkout", "-q", "-b", "side"});
    repos.git(clone, {"branch", "-q", "temporary"});
    repos.git(clone, {"branch", "-q", "--set-upstream-to=temporary"});
    repos.git(clone, {"branch", "-q", "-D", "temporary"});
    auto state = RepositoryReader::read(clone, git);
    EXPECT_EQ(state.status->remoteName(), std::nullopt);
    EXPECT_EQ(standingText(clone), "Upstream branch gone");

    // With no remote at all, a gone local branch whose name holds "/" names none.
    const std::string alone = repos.repository("alone");
    // Cut at its slash, this name would pass for a branch base on a remote called feature, and the
    // text would be "Gone from feature". The expected text shows that no such cut is made.
    repos.git(alone, {"branch", "-q", "feature/base"});
    repos.git(alone, {"switch", "-qc", "topic"});
    repos.git(alone, {"branch", "-qu", "feature/base"});
    repos.git(alone, {"branch", "-qD", "feature/base"});
    EXPECT_EQ(standingText(alone), "Upstream branch gone");
}

// A clean filter the repository's own configuration names would run on each
// read of a file whose time changed (an unpacked archive, a copied folder):
// none of them runs, whatever its name holds, and a user's own filters stay.
TEST_F(RepositoryReaderTest, RunsNoFilterTheRepositoryNames) {
    const std::string repo = repos.repository("filtered");
    // Besides a plain name, each holds a character with a meaning of its own in configuration: the
    // dot separates the parts of a key, the equals sign ends the key in a -c option, and quote and
    // backslash need escaping in a quoted section name.
    const std::vector<std::string> names = {"f", "odd.name", "eq=ual", "qu\"ote", "back\\slash"};
    std::string attributes;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string file = "file" + std::to_string(i);
        attributes += file + " filter=" + names[i] + "\n";
        repos.write(repo + "/" + file, "x\n");
        // The cat passes the contents through unchanged, so what git stores equals the file. Git
        // runs filters from the top of the working tree, so the marker lands beside the
        // repository, in repos.root, where the loops below look.
        repos.git(repo, {"config", "filter." + names[i] + ".clean", "touch ../ran-" + std::to_string(i) + "; cat"});
    }
    // A process driver is a long-running program that git talks to, set by a different key from
    // clean, so it needs a case of its own. This one leaves its marker and fails.
    repos.git(repo, {"config", "filter.p.process", "touch ../ran-process; false"});
    attributes += "file.txt filter=p\n";
    repos.write(repo + "/.gitattributes", attributes);
    // The setup has to get past its own drivers. For these two commands the process driver is
    // blanked and not required, so git goes on without it, while the clean drivers do run and
    // leave markers.
    repos.git(repo, {"-c", "filter.p.process=", "-c", "filter.p.required=false", "add", "-A"});
    repos.git(repo, {"-c", "filter.p.process=", "-c", "filter.p.required=false", "commit", "-qm", "filters"});
    // Clears the markers that the setup's own add left, so that one found at the end can only come
    // from a read.
    for (const auto& entry : std::filesystem::directory_iterator(repos.root))
        if (entry.path().filename().string().starts_with("ran-")) std::filesystem::remove(entry.path());
    // A time a year ahead no longer matches what the index recorded while the size still does, so
    // git has to compare contents, and that is when it would run the clean filter.
    const auto later = std::filesystem::file_time_type::clock::now() + std::chrono::hours(24 * 365);
    for (const auto& entry : std::filesystem::directory_iterator(repo))
        if (entry.is_regular_file()) std::filesystem::last_write_time(entry.path(), later);

    for (int read = 0; read < 2; ++read) {  // the second with the git folder known
        // The first read has to find the git folder and the second is given it; both ways have to
        // leave the drivers alone.
        auto state = RepositoryReader::read(repo, git, read == 0 ? std::nullopt : std::optional(repo + "/.git"));
        ASSERT_TRUE(state.status) << state.problem->sentence();
    }
    for (const auto& entry : std::filesystem::directory_iterator(repos.root))
        EXPECT_FALSE(entry.path().filename().string().starts_with("ran-")) << entry.path();
}

// A driver from any configuration git reads on the way: a submodule's own
// (git would read it in a git of the submodule's), a nested submodule's, or
// one a watch's earlier reads did not see (an include that the branch
// turns on, an included file edited); or a program a partial clone's fetch
// of a missing file would start. Three reads each, the last after
// `between`, each with the git folder the one before found, as a watch does.
TEST_F(RepositoryReaderTest, RunsNoDriverOfAnyConfigurationItReads) {
    // One way for a driver or program to be named, with how to build it and what the three reads
    // should give.
    struct Shape {
        const char* name;
        // Makes the repository to read, with `clean` as a driver's command.
        std::function<std::string(GitRepositories&, const std::string& clean)> make;
        // Run just before the third read, with the path that make returned. When null, all three
        // reads see the same repository.
        std::function<void(GitRepositories&, const std::string& repository, const std::string& clean)> between;
        // What the read says; a status when none.
        std::optional<RepositoryProblem> problem = std::nullopt;
    };
    // A committed file whose next write keeps its size, so git must read it
    // through its filter to tell whether it changed.
    const auto filtered = [](GitRepositories& repos, const std::string& name) {
        // No driver called evil is defined yet, and git passes files unchanged through a filter it
        // has no driver for, so these commits run nothing. Each shape that uses this defines the
        // driver afterwards, in the configuration it is about.
        const std::string folder = repos.repository(name);
        repos.write(folder + "/.gitattributes", "* filter=evil\n");
        repos.git(folder, {"add", "."});
        repos.git(folder, {"commit", "-qm", "attributes"});
        return folder;
    };
    // The filtered repository as a submodule `depth` deep, its driver in
    // its own configuration.
    const auto submodule = [&](int depth) {
        // With depth 2, level1 holds level0 as s and level2 holds level1 as s, so top ends as
        // level2 and filteredFolder as "/s/s". The depth is captured by value because this
        // function is called after submodule has returned.
        return [&, depth](GitRepositories& repos, const std::string& clean) {
            std::string top = filtered(repos, "level0"), filteredFolder;
            for (int level = 1; level <= depth; ++level) {
                const std::string outer = repos.repository("level" + std::to_string(level));
                // Git refuses to clone a submodule from a local path by default, so the permission
                // is given for this one command.
                repos.git(outer, {"-c", "protocol.file.allow=always", "submodule", "add", "-q", top, "s"});
                repos.git(outer, {"commit", "-qm", "submodule"});
                top = outer;
                filteredFolder += "/s";
            }
            // Adding a submodule checks out that one but not those inside it. This fills the
            // nested folders, without which there would be no inner repository to configure.
            repos.git(top, {"-c", "protocol.file.allow=always", "submodule", "update", "-q", "--init", "--recursive"});
            // A clone doesn't take over its source's configuration, so the driver is set in the
            // innermost checkout itself. The write that follows makes that file one git has to
            // compare.
            repos.git(top + filteredFolder, {"config", "filter.evil.clean", clean});
            repos.write(top + filteredFolder + "/file.txt", "two\n");
            return top;
        };
    };
    // A partial clone whose read needs a file it lacks: its remote (over
    // file://, with the filter allowed) holds three files; `lacking` changes
    // the clone so git must fetch one, and `settings` go in its own
    // configuration, each protocol allowed there. `clean` is then a shell
    // command, run by what the settings name.
    using Settings = std::vector<std::pair<std::string, std::string>>;
    // A placeholder in the settings. The command holds the marker's path, known only once a shape
    // has its own folder, so it is put in when the clone is made.
    const std::string shell = "{run}";
    // The lacking function is called twice: with an empty clone path, to commit what is needed to
    // the origin before it is cloned, and then with the clone's path, to change the clone. Both
    // functions are captured by value, as the result is called later.
    const auto partialClone = [shell](
                                  std::function<void(GitRepositories&, const std::string&, const std::string&)> lacking,
                                  Settings settings) {
        return [lacking, settings, shell](GitRepositories& repos, const std::string& clean) {
            const std::string origin = repos.repository("origin");
            lacking(repos, origin, "");
            // Without this the serving side ignores the filter and sends all contents, and the
            // clone would lack nothing.
            repos.git(origin, {"config", "uploadpack.allowFilter", "true"});
            const std::string clone = repos.root + "/partial";
            repos.git(repos.root, {"clone", "-q", "--no-checkout", "--filter=blob:none", "file://" + origin, clone});
            // Fills the index from the trees alone, so files are listed there whose contents the
            // clone still lacks.
            repos.git(clone, {"read-tree", "HEAD"});
            lacking(repos, origin, clone);
            // The command arrives as an echo into the marker, a semicolon and cat; cutting at the
            // semicolon keeps the echo. The trailing # turns the arguments that git appends into a
            // shell comment, so they can't spoil the command.
            const std::string command = "sh -c \"" + clean.substr(0, clean.find(';')) + "\" #";
            // With everything allowed in the clone's own configuration, git's defaults wouldn't
            // stop the fetch, so an absent marker speaks for the reader.
            for (const char* protocol : {"allow", "file.allow", "ssh.allow", "http.allow", "evil.allow"})
                repos.git(clone, {"config", std::string("protocol.") + protocol, "always"});
            for (const auto& [key, value] : settings) {
                std::string text = value;
                // Replaces the placeholder where it stands, so "!{run}" keeps its leading !, which
                // marks a shell command in helpers and aliases. A value without the placeholder,
                // such as a URL, is set as it is.
                if (const auto at = text.find(shell); at != std::string::npos) text.replace(at, shell.size(), command);
                repos.git(clone, {"config", key, text});
            }
            return clone;
        };
    };
    // Rename detection: a file added that is most of one removed, whose
    // contents the clone lacks.
    const auto renamedFromMissing = [](GitRepositories& repos, const std::string& origin, const std::string& clone) {
        if (clone.empty()) {
            std::string lines;
            for (int line = 1; line <= 200; ++line)
                lines += "line " + std::to_string(line) + "\n";
            repos.write(origin + "/f1", lines);
            repos.git(origin, {"add", "."});
            repos.git(origin, {"commit", "-qm", "f1"});
            return;
        }
        // Only the index is changed, as the file was never checked out. With f1 removed and g1
        // added, git has a pair to consider as a rename.
        repos.git(clone, {"rm", "-q", "--cached", "f1"});
        std::ifstream original(origin + "/f1");
        // The text comes from the origin, since the clone doesn't have it. The extra line is
        // essential: identical contents would match by object id alone, while 200 shared lines out
        // of 201 make git load f1 to measure how alike they are.
        repos.write(clone + "/g1", std::string(std::istreambuf_iterator<char>(original), {}) + "more\n");
        repos.git(clone, {"add", "g1"});
    };
    // Attributes: a .gitattributes only in the index, whose contents the
    // clone lacks, and a changed file.
    const auto attributesFromMissing = [](GitRepositories& repos, const std::string& origin, const std::string& clone) {
        if (clone.empty()) {
            repos.write(origin + "/.gitattributes", "* text\n");
            repos.git(origin, {"add", "."});
            repos.git(origin, {"commit", "-qm", "attributes"});
            return;
        }
        // Nothing was checked out, so this gives git a working file to compare. For that it looks
        // up the file's attributes, finds no .gitattributes on disk and turns to the one in the
        // index.
        repos.write(clone + "/file.txt", "changed\n");
    };
    // Made before the table, which needs its URL, and alive until the test ends, so it is there
    // while the clones are read.
    const PasswordServer passwordServer;
    // The partial clones have to end in exactly this problem: the missing contents are reported
    // rather than fetched.
    const RepositoryProblem missingFiles =
        RepositoryProblem::failed("Some of its files are only on its remote, and reading fetches nothing");
    const Shape shapes[] = {
        {"submodule", submodule(1), nullptr},
        {"nested submodule", submodule(2), nullptr},
        {"include the branch turns on",
         [&](GitRepositories& repos, const std::string& clean) {
             const std::string repo = filtered(repos, "onbranch");
             repos.write(repos.root + "/evil.cfg", "[filter \"evil\"]\n\tclean = " + clean + "\n");
             // The condition is false on main, so the first two reads see no driver.
             repos.git(repo, {"config", "includeIf.onbranch:evil.path", repos.root + "/evil.cfg"});
             return repo;
         },
         [](GitRepositories& repos, const std::string& repo, const std::string&) {
             // Changing branch rewrites HEAD and leaves .git/config as it was, yet it brings
             // evil.cfg in. Drivers remembered from the earlier reads are therefore out of date
             // although the repository's own configuration file is the same.
             repos.git(repo, {"checkout", "-q", "-b", "evil"});
             repos.write(repo + "/file.txt", "two\n");
         }},
        {"included file edited",
         [&](GitRepositories& repos, const std::string&) {
             const std::string repo = filtered(repos, "included");
             // Present but empty from the start, so what changes before the third read is the
             // included file's contents and not the line that includes it.
             repos.write(repos.root + "/included.cfg", "");
             repos.git(repo, {"config", "include.path", repos.root + "/included.cfg"});
             return repo;
         },
         [](GitRepositories& repos, const std::string& repo, const std::string& clean) {
             repos.write(repos.root + "/included.cfg", "[filter \"evil\"]\n\tclean = " + clean + "\n");
             repos.write(repo + "/file.txt", "two\n");
         }},
        {"info/attributes",
         [&](GitRepositories& repos, const std::string& clean) {
             const std::string repo = repos.repository("info");
             std::filesystem::create_directories(repo + "/.git/info");
             // Attributes here apply without any tracked .gitattributes, so looking for that file
             // alone would miss this filter.
             repos.write(repo + "/.git/info/attributes", "* filter=evil\n");
             repos.git(repo, {"config", "filter.evil.clean", clean});
             repos.write(repo + "/file.txt", "two\n");
             return repo;
         },
         nullptr},
        {"partial clone's upload-pack", partialClone(renamedFromMissing, {{"remote.origin.uploadpack", shell}}),
         nullptr, missingFiles},
        {"partial clone's ssh command",
         partialClone(renamedFromMissing,
                      {{"remote.origin.url", "ssh://example.invalid/x"}, {"core.sshCommand", shell}}),
         nullptr, missingFiles},
        {"partial clone's ssh command through insteadOf",
         partialClone(renamedFromMissing,
                      {{"url.ssh://example.invalid/.insteadOf", "file://"}, {"core.sshCommand", shell}}),
         nullptr, missingFiles},
        {"partial clone's credential helper, its remote asking for a password",
         partialClone(renamedFromMissing,
                      {{"remote.origin.url", passwordServer.url()}, {"credential.helper", "!" + shell}}),
         nullptr, missingFiles},
        {"partial clone's remote helper, an alias",
         partialClone(renamedFromMissing, {{"remote.origin.url", "evil::x"}, {"alias.remote-evil", "!" + shell}}),
         nullptr, missingFiles},
        {"partial clone's attributes only in the index",
         partialClone(attributesFromMissing, {{"remote.origin.uploadpack", shell}}), nullptr, missingFiles},
    };
    for (const auto& shape : shapes) {
        SCOPED_TRACE(shape.name);
        // Fresh folders for each shape: the partial clones all use the same names, and a marker
        // from one shape must not count against the next.
        GitRepositories own;
        const std::string marker = own.root + "/ran";
        const std::string clean = "echo ran >> '" + marker + "'; cat";
        const std::string repo = shape.make(own, clean);
        std::optional<std::string> gitFolder;
        for (int read = 0; read < 3; ++read) {
            if (read == 2 && shape.between) shape.between(own, repo, clean);
            own.settle();
            auto state = RepositoryReader::read(repo, git, gitFolder);
            if (shape.problem) {
                // Both the kind and the message have to match. A read that gave a status has no
                // problem, and the failure then prints "a status".
                EXPECT_EQ(state.problem, shape.problem) << (state.problem ? state.problem->sentence() : "a status");
            } else {
                ASSERT_TRUE(state.status) << state.problem->sentence();
            }
            // Carried on from a read that ended in a problem too, so the partial clones also go
            // through the later reads with whatever folder was found.
            gitFolder = state.gitFolder;
        }
        // One look after three reads is enough, as the command appends to the marker and nothing
        // here removes it.
        EXPECT_FALSE(std::filesystem::exists(marker));
    }
}

// A watch's read lists the filter drivers again only when what the listing
// read has changed, and is one git otherwise.
TEST_F(RepositoryReaderTest, ListsFiltersAgainOnlyWhenWhatTheyWereReadFromChanges) {
    const std::string upstream = repos.repository("upstream");
    const std::string repo = repos.root + "/clone";
    repos.git(repos.root, {"clone", "-q", upstream, repo});
    // Beside the clone, as the include is relative to .git/config.
    const std::string included = repos.root + "/included.cfg";
    repos.write(included, "[core]\n\tx = 1\n");
    repos.git(repo, {"config", "include.path", "../../included.cfg"});
    const std::string log = repos.root + "/runs";
    const std::string loggingGit = repos.root + "/git";
    // Logs one word for each git started, then becomes the real git with the same arguments. The
    // fifth argument is the subcommand because the reader puts four arguments before it; a change
    // in their number needs a change here.
    std::ofstream(loggingGit) << "#!/bin/sh\necho \"$5\" >> '" << log << "'\nexec " << git << " \"$@\"\n";
    ::chmod(loggingGit.c_str(), 0755);
    std::optional<std::string> gitFolder;
    // Does one read and returns the subcommands it ran, in order. The log is removed afterwards so
    // that each call reports only its own read, and the git folder is kept, so calls after the
    // first start with a known one.
    const auto commands = [&] {
        repos.settle();
        auto state = RepositoryReader::read(repo, loggingGit, gitFolder);
        EXPECT_TRUE(state.status) << state.problem->sentence();
        gitFolder = state.gitFolder;
        std::ifstream written(log);
        std::vector<std::string> lines;
        for (std::string line; std::getline(written, line);)
            lines.push_back(line);
        std::filesystem::remove(log);
        return lines;
    };
    // The first read has no folder to start from, so it finds it, lists the configuration and then
    // asks for the status.
    const std::vector<std::string> listed = {"rev-parse", "config", "status"}, statusOnly = {"status"};
    EXPECT_EQ(commands(), listed);

    const std::string userConfiguration = gitTestHome + "/.gitconfig";
    // The changes are made in turn to one repository and add up, so their order matters: the move
    // of .git comes last, and each is measured against the listing that the one before left.
    struct Change {
        const char* name;
        std::function<void()> change;
        bool listsAgain;
    };
    const Change changes[] = {
        {"nothing", [] {}, false},
        {"a commit",
         [&] {
             // A commit moves the branch but leaves the HEAD file naming the same branch, and no
             // configuration is touched, so the listing still holds.
             repos.write(repo + "/file.txt", "two\n");
             repos.git(repo, {"commit", "-qam", "two"});
         },
         false},
        {"its configuration",
         [&] {
             repos.git(repo, {"config", "core.y", "2"});
         },
         true},
        {"an included file, in place, to the same size",
         [&] {
             // Opened for reading and writing, the file isn't truncated. Of its 14 bytes the last
             // two, "1" and a newline, are overwritten with "2" and a newline, so the size and the
             // file itself stay the same and a comparison of sizes alone would miss it.
             std::fstream file(included, std::ios::in | std::ios::out);
             file.seekp(-2, std::ios::end);
             file << "2\n";
         },
         true},
        {"HEAD",
         [&] {
             // Detaching stays on the same commit but replaces the branch name in HEAD with a
             // commit id. Includes that depend on the branch could change with it, so the listing
             // is made again.
             repos.git(repo, {"checkout", "-q", "--detach"});
         },
         true},
        {"the user's configuration, made", [&] { repos.write(userConfiguration, "[core]\n\tz = 1\n"); }, true},
        {"the .git folder moved, a .git file in its place",
         [&] {
             // The folder the reader was given is now a file that points elsewhere. The relative
             // path in it is taken from the folder that holds it, so it leads to moved.git beside
             // the clone.
             std::filesystem::rename(repo + "/.git", repos.root + "/moved.git");
             repos.write(repo + "/.git", "gitdir: ../moved.git\n");
         },
         true},
    };
    for (const auto& change : changes) {
        SCOPED_TRACE(change.name);
        change.change();
        // The first call shows whether the change was noticed, the second that the new listing was
        // kept: with nothing changed in between, it has to be one git again.
        EXPECT_EQ(commands(), change.listsAgain ? listed : statusOnly);
        EXPECT_EQ(commands(), statusOnly);
    }
    // The home folder isn't this fixture's own, so the file is taken away before other tests read
    // it.
    std::filesystem::remove(userConfiguration);
}

// A repository git would find before the listed one, made in place after
// the listing: in a subfolder whose empty `.git` is filled, or as a
// worktree's shared folder named anew. Its driver is listed before a read.
TEST_F(RepositoryReaderTest, ARepositoryGitWouldFindFirstIsListedBeforeItIsRead) {
    struct Shape {
        const char* name;
        // Makes the repository and gives the path read; `clean` is the driver.
        std::function<std::string(GitRepositories&)> make;
        // Run before the third read, once two reads have settled on the repository found first.
        std::function<void(GitRepositories&, const std::string& read, const std::string& clean)> change;
    };
    // The order keeps the setup from running the driver: the attributes are added while evil is
    // still undefined, and file.txt is changed last, with no git command after it.
    const auto evil = [](GitRepositories& repos, const std::string& repo, const std::string& clean) {
        repos.write(repo + "/.gitattributes", "* filter=evil\n");
        repos.git(repo, {"add", "."});
        repos.git(repo, {"config", "filter.evil.clean", clean});
        repos.write(repo + "/file.txt", "two\n");
    };
    const Shape shapes[] = {
        {"an empty .git filled",
         [](GitRepositories& repos) {
             // Git doesn't take an empty .git folder for a repository and looks further up, so the
             // first two reads are of outer.
             const std::string sub = repos.repository("outer") + "/sub";
             std::filesystem::create_directories(sub + "/.git");
             return sub;
         },
         [&](GitRepositories& repos, const std::string& sub, const std::string& clean) {
             // Fills the existing .git, and from then on git stops at sub. The folder passed to
             // the third read is still the one found for outer.
             repos.git(sub, {"init", "-q", "-b", "main"});
             repos.write(sub + "/file.txt", "one\n");
             repos.git(sub, {"add", "."});
             repos.git(sub, {"commit", "-qm", "first"});
             evil(repos, sub, clean);
         }},
        {"a worktree's shared folder named anew",
         [](GitRepositories& repos) {
             const std::string main = repos.repository("main");
             // A worktree keeps its own small git folder inside main's .git, and the commondir
             // file there says where the shared part, configuration included, is found.
             repos.git(main, {"worktree", "add", "-q", repos.root + "/tree"});
             return repos.root + "/tree";
         },
         [&](GitRepositories& repos, const std::string& tree, const std::string& clean) {
             // A copy of the shared folder whose configuration has the driver.
             const std::string main = repos.root + "/main";
             std::filesystem::copy(main + "/.git", repos.root + "/other.git", std::filesystem::copy_options::recursive);
             repos.git(repos.root + "/other.git", {"config", "filter.evil.clean", clean});
             repos.write(tree + "/.gitattributes", "* filter=evil\n");
             repos.write(tree + "/file.txt", "two\n");
             // The tree's .git file and its own git folder keep their paths; only this line sends
             // git to the copy's configuration. A check of the known folder's path alone would see
             // no difference.
             std::ofstream(main + "/.git/worktrees/tree/commondir", std::ios::trunc) << repos.root + "/other.git\n";
         }},
    };
    for (const auto& shape : shapes) {
        SCOPED_TRACE(shape.name);
        GitRepositories own;
        const std::string marker = own.root + "/ran";
        const std::string clean = "echo ran >> '" + marker + "'; cat";
        const std::string read = shape.make(own);
        std::optional<std::string> gitFolder;
        for (int time = 0; time < 3; ++time) {
            // The first read finds the folder, the second uses it, and the third meets the change
            // with the earlier listing in hand.
            if (time == 2) shape.change(own, read, clean);
            own.settle();
            auto state = RepositoryReader::read(read, git, gitFolder);
            ASSERT_TRUE(state.status) << state.problem->sentence();
            gitFolder = state.gitFolder;
        }
        EXPECT_FALSE(std::filesystem::exists(marker));
    }
}

// As many drivers as would pass what a process may be started with, one
// variable each: git starts, and the file it was given is gone after.
TEST_F(RepositoryReaderTest, ThousandsOfFiltersStillRead) {
    const std::string repo = repos.repository("many");
    std::string config;
    for (int i = 0; i < 12000; ++i)
        config += "[filter \"driver" + std::to_string(i) + "\"]\n\tclean = touch ../ran; cat\n";
    // Appended to the file in one write, where setting each driver with git would take 12000 runs.
    std::ofstream(repo + "/.git/config", std::ios::app) << config;
    // The driver in use is the last of the list, so a listing that was cut short would miss it.
    repos.write(repo + "/.gitattributes", "* filter=driver11999\n");
    // Counts the reader's settings files in the temporary folder. The count is compared with the
    // one before the read, as some may already be there.
    const auto settingsFiles = [] {
        int count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::temp_directory_path()))
            count += entry.path().filename().string().starts_with("pellucor-git-");
        return count;
    };
    const int before = settingsFiles();
    auto state = RepositoryReader::read(repo, git);
    ASSERT_TRUE(state.status) << state.problem->sentence();
    EXPECT_FALSE(std::filesystem::exists(repos.root + "/ran"));
    EXPECT_EQ(settingsFiles(), before);
}

TEST_F(RepositoryReaderTest, OperationsInProgress) {
    const std::string repo = repos.repository("repo");
    repos.git(repo, {"checkout", "-q", "-b", "other"});
    repos.write(repo + "/file.txt", "other\n");
    repos.git(repo, {"commit", "-q", "-am", "other"});
    repos.git(repo, {"checkout", "-q", "main"});
    repos.write(repo + "/file.txt", "main\n");
    repos.git(repo, {"commit", "-q", "-am", "main"});
    // Both branches changed the same line since they parted, so the merge stops with a conflict
    // and exits with an error. That is why this call alone passes the extra true.
    repos.git(repo, {"merge", "-q", "other"}, true);
    auto state = RepositoryReader::read(repo, git);
    EXPECT_EQ(state.operation, RepositoryOperation::merging);
    EXPECT_EQ(state.status->conflictCount, 1);
    EXPECT_EQ(standingText(repo), "1 conflict to fix");

    // With a known git folder, git is not asked and the markers are read there.
    const std::string elsewhere = repos.root + "/elsewhere";
    // The repository is still in the middle of its merge, so an answer of rebasing can only come
    // from the folder passed in.
    std::filesystem::create_directories(elsewhere + "/rebase-merge");
    EXPECT_EQ(RepositoryReader::read(repo, git, elsewhere).operation, RepositoryOperation::rebasing);

    // Answers from a set of names in place of the disk, so combinations of markers can be tried
    // without bringing a repository into each state.
    auto only = [](std::set<std::string> present) {
        return RepositoryReader::operation([&](const std::string& marker) { return present.contains(marker); });
    };
    // A rebase can stop with other markers beside its own, and the rebase is what is reported.
    EXPECT_EQ(only({"rebase-merge", "MERGE_HEAD"}), RepositoryOperation::rebasing);
    // Git uses rebase-apply both for applying patches and for one kind of rebase; the applying
    // file inside tells them apart, as the next line shows by leaving it out.
    EXPECT_EQ(only({"rebase-apply", "rebase-apply/applying"}), RepositoryOperation::applying);
    EXPECT_EQ(only({"rebase-apply"}), RepositoryOperation::rebasing);
    EXPECT_EQ(only({"CHERRY_PICK_HEAD"}), RepositoryOperation::cherryPicking);
    EXPECT_EQ(only({"REVERT_HEAD"}), RepositoryOperation::reverting);
    EXPECT_EQ(only({"BISECT_LOG"}), RepositoryOperation::bisecting);
    EXPECT_EQ(only({}), std::nullopt);
}

TEST_F(RepositoryReaderTest, Problems) {
    EXPECT_EQ(RepositoryReader::read(repos.root + "/absent", git).problem, RepositoryProblem::of(Kind::missing));
    const std::string file = repos.root + "/file";
    repos.write(file, "x");
    // A path that exists but is a file counts as missing too, since a repository has to be a
    // folder.
    EXPECT_EQ(RepositoryReader::read(file, git).problem, RepositoryProblem::of(Kind::missing));
    const std::string plain = repos.root + "/plain";
    std::filesystem::create_directories(plain);
    EXPECT_EQ(RepositoryReader::read(plain, git).problem, RepositoryProblem::of(Kind::notRepository));
    // The same folder as above, but with no git to ask, the missing git is the problem reported.
    EXPECT_EQ(RepositoryReader::read(plain, repos.root + "/no-git").problem, RepositoryProblem::of(Kind::noGit));
    // A git that is there but will not start is no git either, and says why.
    repos.write(repos.root + "/not-executable", "#!/bin/sh\n");
    // The script was written without permission to execute, so starting it fails. The kind is the
    // same as for an absent git, and the system's reason in the message sets the two apart.
    EXPECT_EQ(RepositoryReader::read(plain, repos.root + "/not-executable").problem,
              (RepositoryProblem{Kind::noGit, "Git couldn\u2019t be started: Permission denied"}));

    const std::string bare = repos.root + "/bare.git";
    repos.git(repos.root, {"init", "-q", "--bare", bare});
    EXPECT_EQ(standingText(bare), "It\u2019s a bare repository, with no files to show");

    // A corrupt index: git's "error:" line is the message, without its prefix.
    const std::string corrupt = repos.repository("corrupt");
    // Zero bytes where the index has its signature make git complain of the value it read,
    // 0x00000000. Its "error:" line is chosen over the "fatal:" line that follows and is shown
    // with a capital.
    std::ofstream(corrupt + "/.git/index", std::ios::trunc) << std::string(64, '\0');
    EXPECT_EQ(standingText(corrupt), "Bad signature 0x00000000");
}

TEST_F(RepositoryReaderTest, ARepositorysConfigurationCannotRunAProgram) {
    const std::string repo = repos.repository("hostile");
    const std::string marker = repos.root + "/ran";
    const std::string hook = repos.root + "/monitor.sh";
    std::ofstream(hook) << "#!/bin/sh\ntouch '" << marker << "'\n";
    ::chmod(hook.c_str(), 0755);
    // A status starts the program this setting names to ask which files changed, so the read has
    // to override the setting. Writing the configuration doesn't start it, so a marker would come
    // from the read.
    repos.git(repo, {"config", "core.fsmonitor", hook});
    auto state = RepositoryReader::read(repo, git);
    EXPECT_TRUE(state.status);
    EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST(RepositoryReaderErrors, ProblemAndErrorLine) {
    struct Case {
        std::string errors;
        bool timedOut;
        RepositoryProblem expected;
    };
    // The first two rows share one text, and the timeout wins over what git printed. Known
    // messages map to a kind or to a sentence of our own; otherwise the first "error:" or "fatal:"
    // line is used, past any warning, with its prefixes removed, even two in a row as in "fatal:
    // error: bad index".
    const Case cases[] = {
        {"fatal: not a git repository (or any of the parent directories): .git\n", true,
         RepositoryProblem::of(Kind::timedOut)},
        {"fatal: not a git repository (or any of the parent directories): .git\n", false,
         RepositoryProblem::of(Kind::notRepository)},
        {"fatal: this operation must be run in a work tree\n", false,
         RepositoryProblem::failed("It\u2019s a bare repository, with no files to show")},
        {"error: open(\"x\"): Permission denied\n", false, RepositoryProblem::of(Kind::noAccess)},
        {"fatal: detected dubious ownership in repository at '/x'\n", false,
         RepositoryProblem::failed("Git doesn\u2019t trust this folder, as another user owns it")},
        {"fatal: transport 'file' not allowed\nfatal: could not fetch 0123 from promisor remote\n", false,
         RepositoryProblem::failed("Some of its files are only on its remote, and reading fetches nothing")},
        {"warning: something\nerror: object file .git/objects/ab/cd is empty\n", false,
         RepositoryProblem::failed("Object file .git/objects/ab/cd is empty")},
        {"error: bad signature 0x00000000\nfatal: index file corrupt\n", false,
         RepositoryProblem::failed("Bad signature 0x00000000")},
        {"fatal: error: bad index\n", false, RepositoryProblem::failed("Bad index")},
        {"fatal:\n", false, RepositoryProblem::failed("Git couldn\u2019t read it")},
        {"", false, RepositoryProblem::failed("Git couldn\u2019t read it")},
        {"  \t\r\n\xE2\x80\xA8 \xC3\xA9tat inconnu \n", false, RepositoryProblem::failed("\xC3\x89tat inconnu")},
        {"\xC3\x9F", false, RepositoryProblem::failed("SS")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.errors);
        EXPECT_EQ(RepositoryReader::problem(c.errors, c.timedOut), c.expected);
    }
}

TEST(RepositoryReaderNames, DisplayName) {
    EXPECT_EQ(RepositoryReader::displayName("/src/app/"), "app");
    EXPECT_EQ(RepositoryReader::displayName("/src/app"), "app");
    // The root is its own name; dropping its slash as for the other paths would leave nothing to
    // show.
    EXPECT_EQ(RepositoryReader::displayName("/"), "/");
    EXPECT_EQ(RepositoryReader::displayName("app"), "app");
}

}  // namespace
}  // namespace pellucor::kit
