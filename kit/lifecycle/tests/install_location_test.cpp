/*
 * Checks how an application bundle is moved into Applications, and how the user is offered that
 * move at start-up. Real files are used, but below a temporary folder that stands in for the disk
 * and the home folder, with the volume check and the process ending replaced by closures. The
 * first fixture drives the steps directly: judging a location, transferring, trashing an older
 * copy, clearing quarantine and starting the relaunch loop. The second sets a current bundle and
 * queues alert answers before it calls offerMove, then checks alerts, stored defaults, files and
 * the count of endings.
 */
#include "kit/lifecycle/install_location.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/desktop/alert.h"
#include "platform/desktop/desktop.h"
#include "platform/desktop/main_bundle.h"
#include "platform/foundation/extended_attributes.h"
#include "platform/foundation/process.h"
#include "platform/foundation/tests/temporary_folder.h"

namespace pellucor {
namespace {

namespace fs = std::filesystem;
using platform::testing::TemporaryFolder;

constexpr const char* ownIdentifier = "app.ostermere.mosaq";

// Creates missing parent folders and replaces what the file held, so a test can call it again on
// the same path to change a bundle.
void writeText(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << text;
}

// A file that can't be opened reads as an empty string, so comparing with non-empty text also
// proves that the file is there.
std::string readText(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A bundle folder with an information file and one executable's worth of
// contents; `quarantined` marks it as downloaded.
void makeBundle(const std::string& path, const std::string& identifier, const std::string& contents) {
    // The information file names no executable. Tests that need a program to start write their
    // own.
    writeText(path + "/Contents/Info.plist",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
              "<key>CFBundleIdentifier</key><string>" +
                  identifier + "</string></dict></plist>\n");
    writeText(path + "/Contents/MacOS/mosaq", contents);
    writeText(path + "/Contents/Resources/.hidden", "h");
}

// Finds out by writing a real attribute, which then stays on the path. The path has to exist, and
// file systems without extended attributes give false.
bool supportsAttributes(const std::string& path) { return platform::setExtendedAttribute(path, "probe", "1").ok(); }

void quarantine(const std::string& bundle) {
    (void)platform::setExtendedAttribute(bundle, InstallLocation::quarantineAttribute, "0081;download");
    // The iterator yields what is inside the bundle but not the bundle folder itself, which is why
    // the folder is marked separately above.
    for (const auto& entry : fs::recursive_directory_iterator(bundle))
        (void)platform::setExtendedAttribute(entry.path().string(), InstallLocation::quarantineAttribute, "q");
}

// Looks at the folder and at each entry below it, so one mark left deep inside is enough for true.
bool anyQuarantined(const std::string& bundle) {
    if (platform::extendedAttribute(bundle, InstallLocation::quarantineAttribute)) return true;
    for (const auto& entry : fs::recursive_directory_iterator(bundle))
        if (platform::extendedAttribute(entry.path().string(), InstallLocation::quarantineAttribute)) return true;
    return false;
}

// Builds a small disk and home below one temporary folder, so that no test touches the real
// Applications or Trash. Applications and Downloads exist from the start; the Trash does not, and
// has to be created by the code that needs it.
class InstallLocationTest : public ::testing::Test {
  protected:
    void SetUp() override {
        environment.root = folder / "disk";
        environment.homeFolder = folder / "home";
        // Only paths below the volume named Image count as read-only. The closure reads the
        // environment when called, and tests replace it to try other answers.
        environment.volumeIsReadOnly = [this](const std::string& path) -> std::optional<bool> {
            return path.starts_with(environment.volumes() + "/Image/");
        };
        // Counts instead of ending, as the test process has to live on.
        environment.endProcess = [this] { ++endings; };
        fs::create_directories(environment.applications());
        fs::create_directories(environment.homeFolder + "/Downloads");
        platform::Alert::reset();
    }
    void TearDown() override {
        // The current bundle and the alerts are shared by the whole process, so they are cleared
        // for the next test.
        platform::MainBundle::reset();
        platform::Alert::reset();
    }

    std::string applications(const std::string& name) const { return environment.applications() + "/" + name; }
    std::string downloads(const std::string& name) const { return environment.homeFolder + "/Downloads/" + name; }
    std::string image(const std::string& name) const { return environment.volumes() + "/Image/" + name; }
    std::vector<std::string> trashed() const {
        std::vector<std::string> names;
        // No Trash folder means nothing was trashed; iterating over a missing folder would throw.
        if (!fs::exists(environment.trash())) return names;
        for (const auto& entry : fs::directory_iterator(environment.trash()))
            names.push_back(entry.path().filename().string());
        return names;
    }
    // Lists hidden entries too, so a working copy left behind by an install would show up. Sorted,
    // because directory order is not defined.
    std::vector<std::string> applicationsListing() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(environment.applications()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    TemporaryFolder folder;
    InstallEnvironment environment;
    int endings = 0;
};

TEST_F(InstallLocationTest, ApplicationsFoldersNeedTheirTrailingSlash) {
    const std::string home = environment.homeFolder;
    const std::string root = environment.root;
    struct Case {
        std::string path;
        bool inApplications;
    };
    // Paths are normalised before they are compared, so "/./" still matches and "/../" leads out
    // again. The match needs the slash after Applications: "Applications Old" fails it, and so
    // does the folder itself. Subfolders count as inside.
    const Case cases[] = {
        {root + "/Applications/Pellucor Mosaq.app", true},
        {root + "/Applications/Tools/Pellucor Mosaq.app", true},
        {home + "/Applications/Tools/Pellucor Mosaq.app", true},
        {home + "/./Applications/Pellucor Mosaq.app", true},
        {root + "/Applications Old/Pellucor Mosaq.app", false},
        {root + "/Applications", false},
        {root + "/Applications/../Downloads/Pellucor Mosaq.app", false},
        {home + "/Downloads/Pellucor Mosaq.app", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(InstallLocation::isInApplications(c.path, home, environment), c.inApplications) << c.path;
}

TEST_F(InstallLocationTest, DiskImageIsAReadOnlyVolumeUnderVolumes) {
    EXPECT_TRUE(InstallLocation::isOnDiskImage(image("Pellucor Mosaq.app"), environment));
    EXPECT_FALSE(InstallLocation::isOnDiskImage(environment.volumes() + "/Writable/Pellucor Mosaq.app", environment));
    // Read-only is not enough: with each volume reported as such, a path outside the volumes
    // folder is still no disk image.
    environment.volumeIsReadOnly = [](const std::string&) { return std::optional<bool>(true); };
    EXPECT_FALSE(InstallLocation::isOnDiskImage(downloads("Pellucor Mosaq.app"), environment));
    // An unknown answer counts as no disk image.
    environment.volumeIsReadOnly = [](const std::string&) { return std::optional<bool>(); };
    EXPECT_FALSE(InstallLocation::isOnDiskImage(image("Pellucor Mosaq.app"), environment));

    // The real check, asked about the real file system: a path that does not exist gives no answer
    // rather than false.
    EXPECT_EQ(volumeIsReadOnlyByStatvfs(folder.path()), std::optional<bool>(false));
    EXPECT_EQ(volumeIsReadOnlyByStatvfs(folder / "missing"), std::nullopt);
}

TEST_F(InstallLocationTest, ApplicationsFolderFallsBackToTheUsersOwn) {
    EXPECT_EQ(InstallLocation::applicationsFolder(environment).value(), environment.applications());
    // This removes only an empty folder, which it is at this point. The fallback must then create
    // the user's own folder, not merely name it.
    fs::remove(environment.applications());
    auto own = InstallLocation::applicationsFolder(environment);
    ASSERT_TRUE(own.ok());
    EXPECT_EQ(*own, environment.homeFolder + "/Applications");
    EXPECT_TRUE(fs::is_directory(*own));
}

TEST_F(InstallLocationTest, DownloadedBundleIsMovedAndLosesItsQuarantine) {
    const std::string source = downloads("Pellucor Mosaq.app");
    makeBundle(source, ownIdentifier, "new");
    // Probed before marking, so that the checks of the move itself still run where attributes are
    // not supported.
    const bool attributes = supportsAttributes(source);
    if (attributes) quarantine(source);

    auto installed = InstallLocation::install(source, environment.applications(), ownIdentifier, environment);
    ASSERT_TRUE(installed.ok()) << installed.error().localizedDescription;
    EXPECT_EQ(*installed, applications("Pellucor Mosaq.app"));
    EXPECT_FALSE(fs::exists(source));
    EXPECT_EQ(readText(*installed + "/Contents/MacOS/mosaq"), "new");
    // The whole listing is compared, so nothing but the finished bundle may remain in
    // Applications.
    EXPECT_EQ(applicationsListing(), std::vector<std::string>{"Pellucor Mosaq.app"});
    if (attributes) {
        EXPECT_FALSE(anyQuarantined(*installed));
    }
}

TEST_F(InstallLocationTest, DiskImageBundleIsCopiedWithItsAttributesThenCleared) {
    const std::string source = image("Pellucor Mosaq.app");
    makeBundle(source, ownIdentifier, "new");
    // The link is relative and points inside the bundle. It has to arrive as a link, not as a
    // second copy of the program.
    fs::create_symlink("MacOS/mosaq", source + "/Contents/link");
    const bool attributes = supportsAttributes(source);
    if (attributes) quarantine(source);

    auto installed = InstallLocation::install(source, environment.applications(), ownIdentifier, environment);
    ASSERT_TRUE(installed.ok());
    EXPECT_TRUE(fs::exists(source + "/Contents/MacOS/mosaq"));
    EXPECT_TRUE(fs::is_symlink(*installed + "/Contents/link"));
    // The digest leaves attributes out, so it matches although one side has lost its quarantine
    // and the other has kept it.
    EXPECT_EQ(InstallLocation::contentDigest(*installed), InstallLocation::contentDigest(source));
    if (attributes) {
        EXPECT_FALSE(anyQuarantined(*installed));
        EXPECT_TRUE(anyQuarantined(source));
    }
}

TEST_F(InstallLocationTest, QuarantineStaysOnABundleThatIsNotTheRunningOne) {
    const std::string source = downloads("Pellucor Mosaq.app");
    // The mark is cleared only when the bundle's identifier equals the running one. Here they
    // differ: the install succeeds and the mark stays.
    makeBundle(source, "com.example.other", "other");
    if (!supportsAttributes(source)) GTEST_SKIP() << "no extended attributes here";
    quarantine(source);

    auto installed = InstallLocation::install(source, environment.applications(), ownIdentifier, environment);
    ASSERT_TRUE(installed.ok());
    EXPECT_TRUE(anyQuarantined(*installed));
}

TEST_F(InstallLocationTest, OlderCopyOfTheSameApplicationGoesToTheTrashAfterTheTransfer) {
    makeBundle(applications("Pellucor Mosaq.app"), ownIdentifier, "old");
    const std::string source = downloads("Pellucor Mosaq.app");
    makeBundle(source, ownIdentifier, "new");

    auto installed = InstallLocation::install(source, environment.applications(), ownIdentifier, environment);
    ASSERT_TRUE(installed.ok());
    EXPECT_EQ(readText(*installed + "/Contents/MacOS/mosaq"), "new");
    EXPECT_EQ(trashed(), std::vector<std::string>{"Pellucor Mosaq.app"});
    // The trashed bundle must hold the old contents; its name alone would not show which of the
    // two copies went there.
    EXPECT_EQ(readText(environment.trash() + "/Pellucor Mosaq.app/Contents/MacOS/mosaq"), "old");
    EXPECT_EQ(applicationsListing(), std::vector<std::string>{"Pellucor Mosaq.app"});
}

TEST_F(InstallLocationTest, FailedTransferLeavesTheInstalledCopyInPlace) {
    makeBundle(applications("Pellucor Mosaq.app"), ownIdentifier, "old");
    // The source vanished between the offer and the install.
    auto installed =
        InstallLocation::install(image("Pellucor Mosaq.app"), environment.applications(), ownIdentifier, environment);
    ASSERT_FALSE(installed.ok());
    EXPECT_EQ(readText(applications("Pellucor Mosaq.app/Contents/MacOS/mosaq")), "old");
    EXPECT_TRUE(trashed().empty());
    EXPECT_EQ(applicationsListing(), std::vector<std::string>{"Pellucor Mosaq.app"});
}

TEST_F(InstallLocationTest, TrashThatFailsPutsTheMovedSourceBack) {
    makeBundle(applications("Pellucor Mosaq.app"), ownIdentifier, "old");
    const std::string source = downloads("Pellucor Mosaq.app");
    makeBundle(source, ownIdentifier, "new");
    // A plain file where the Trash folder belongs makes trashing fail after the source has already
    // left Downloads. Both bundles must then be back where they started.
    writeText(environment.trash(), "not a folder");

    auto installed = InstallLocation::install(source, environment.applications(), ownIdentifier, environment);
    ASSERT_FALSE(installed.ok());
    EXPECT_EQ(readText(source + "/Contents/MacOS/mosaq"), "new");
    EXPECT_EQ(readText(applications("Pellucor Mosaq.app/Contents/MacOS/mosaq")), "old");
    EXPECT_EQ(applicationsListing(), std::vector<std::string>{"Pellucor Mosaq.app"});
}

TEST_F(InstallLocationTest, ForeignItemAtTheDestinationIsNeverReplaced) {
    const std::string source = downloads("Pellucor Mosaq.app");
    makeBundle(source, ownIdentifier, "new");
    struct Case {
        std::string what;
        std::function<void(const std::string&)> make;
        std::optional<std::string> runningIdentifier;
    };
    // Replacing needs a bundle whose identifier equals the running one. A folder or file without
    // an identifier never matches, and with no running identifier even our own bundle counts as
    // foreign.
    const Case cases[] = {
        {"another application", [](const std::string& at) { makeBundle(at, "com.example.other", "x"); }, ownIdentifier},
        {"a plain folder", [](const std::string& at) { fs::create_directories(at); }, ownIdentifier},
        {"a file", [](const std::string& at) { writeText(at, "x"); }, ownIdentifier},
        {"our own bundle, but no identifier is running",
         [](const std::string& at) { makeBundle(at, ownIdentifier, "x"); }, std::nullopt},
    };
    for (const auto& c : cases) {
        const std::string destination = applications("Pellucor Mosaq.app");
        // Only the destination is cleared between cases. The source is made once, because each
        // refused install has to leave it in place.
        fs::remove_all(destination);
        c.make(destination);
        auto installed = InstallLocation::install(source, environment.applications(), c.runningIdentifier, environment);
        ASSERT_FALSE(installed.ok()) << c.what;
        EXPECT_EQ(installed.error().code, InstallError::fileWriteFileExists) << c.what;
        // The error names the item in the way, not the source.
        EXPECT_EQ(installed.error().filePath, destination) << c.what;
        EXPECT_TRUE(fs::exists(source + "/Contents/MacOS/mosaq")) << c.what;
        EXPECT_TRUE(trashed().empty()) << c.what;
    }
}

TEST_F(InstallLocationTest, TrashKeepsEarlierItemsOfTheSameName) {
    writeText(downloads("a.app"), "1");
    EXPECT_EQ(InstallLocation::trashItem(downloads("a.app"), environment).value(), environment.trash() + "/a.app");
    writeText(downloads("a.app"), "2");
    // The number goes before the extension, so the second item is still an .app.
    EXPECT_EQ(InstallLocation::trashItem(downloads("a.app"), environment).value(), environment.trash() + "/a 2.app");
    EXPECT_EQ(readText(environment.trash() + "/a.app"), "1");
}

// A source that is a link, absolute or relative, to the copy already in
// Applications: that copy stays, nothing goes to the Trash, and no link
// takes its place.
TEST_F(InstallLocationTest, SourceBehindALinkIsTheFolderItLeadsTo) {
    const std::string installedCopy = applications("Pellucor Mosaq.app");
    makeBundle(installedCopy, ownIdentifier, "real");
    const struct {
        const char* what;
        std::string target;
    } links[] = {
        {"absolute", installedCopy},
        {"relative", "../../disk/Applications/Pellucor Mosaq.app"},
    };
    for (const auto& link : links) {
        const std::string source = downloads("Pellucor Mosaq.app");
        // Removes the link alone and leaves the folder it leads to. In the first round there is
        // nothing to remove, which is no error.
        fs::remove(source);
        fs::create_symlink(link.target, source);
        // Once the link is resolved, source and destination are the same folder. The install has
        // to succeed without moving or trashing it.
        auto installed = InstallLocation::install(source, environment.applications(), ownIdentifier, environment);
        ASSERT_TRUE(installed.ok()) << link.what << ": " << installed.error().localizedDescription;
        EXPECT_EQ(*installed, installedCopy) << link.what;
        EXPECT_FALSE(fs::is_symlink(installedCopy)) << link.what;
        EXPECT_EQ(readText(installedCopy + "/Contents/MacOS/mosaq"), "real") << link.what;
        EXPECT_TRUE(trashed().empty()) << link.what;
    }
    // A link elsewhere installs the folder it leads to, under that folder's name.
    const std::string elsewhere = folder / "elsewhere/Real Mosaq.app";
    makeBundle(elsewhere, ownIdentifier, "moved");
    fs::remove(downloads("Pellucor Mosaq.app"));
    fs::create_symlink(elsewhere, downloads("Pellucor Mosaq.app"));
    auto installed = InstallLocation::install(downloads("Pellucor Mosaq.app"), environment.applications(),
                                              ownIdentifier, environment);
    ASSERT_TRUE(installed.ok());
    EXPECT_EQ(*installed, applications("Real Mosaq.app"));
    EXPECT_FALSE(fs::is_symlink(*installed));
    EXPECT_EQ(readText(*installed + "/Contents/MacOS/mosaq"), "moved");

    // A link to a file, or one that leads nowhere, is refused.
    writeText(folder / "plain-file", "x");
    // The first target exists but is no folder, the second does not exist at all.
    for (const std::string& target : {std::string(folder / "plain-file"), std::string(folder / "nowhere.app")}) {
        fs::remove(downloads("Other.app"));
        fs::create_symlink(target, downloads("Other.app"));
        EXPECT_FALSE(
            InstallLocation::install(downloads("Other.app"), environment.applications(), ownIdentifier, environment)
                .ok())
            << target;
    }
}

// /dev/shm is its own file system here, so a Trash there is across file
// systems from the temporary folder.
TEST_F(InstallLocationTest, TrashOnAnotherFileSystemGetsAWholeCopy) {
    TemporaryFolder memoryHome("/dev/shm");
    // The keyword is needed because stat is also the name of a function.
    struct stat here {
    }, there{};
    ASSERT_EQ(::stat(folder.path().c_str(), &here), 0);
    ASSERT_EQ(::stat(memoryHome.path().c_str(), &there), 0);
    // Equal device numbers mean that a plain rename would work, and the copying path would not be
    // tried.
    if (here.st_dev == there.st_dev) GTEST_SKIP() << "no second file system";
    // Only the home folder moves; Applications stays on the first file system. A rename between
    // them fails, so the item has to be copied and then removed.
    environment.homeFolder = memoryHome.path();

    makeBundle(applications("Pellucor Mosaq.app"), ownIdentifier, "old");
    auto moved = InstallLocation::trashItem(applications("Pellucor Mosaq.app"), environment);
    ASSERT_TRUE(moved.ok()) << moved.error().localizedDescription;
    EXPECT_EQ(*moved, environment.trash() + "/Pellucor Mosaq.app");
    EXPECT_EQ(readText(*moved + "/Contents/MacOS/mosaq"), "old");
    EXPECT_TRUE(applicationsListing().empty());
    EXPECT_EQ(trashed(), std::vector<std::string>{"Pellucor Mosaq.app"});

    // Updating in place across file systems: the old copy goes to the Trash whole.
    makeBundle(applications("Pellucor Mosaq.app"), ownIdentifier, "old 2");
    const std::string source = downloads("Pellucor Mosaq.app");
    // Downloads now lies in memory as well, so this one install crosses file systems twice: the
    // new bundle on its way in and the old one on its way to the Trash.
    makeBundle(source, ownIdentifier, "new");
    auto installed = InstallLocation::install(source, environment.applications(), ownIdentifier, environment);
    ASSERT_TRUE(installed.ok()) << installed.error().localizedDescription;
    EXPECT_EQ(readText(*installed + "/Contents/MacOS/mosaq"), "new");
    // The Trash already holds the first item under the plain name, hence the 2.
    EXPECT_EQ(readText(environment.trash() + "/Pellucor Mosaq 2.app/Contents/MacOS/mosaq"), "old 2");
}

TEST_F(InstallLocationTest, ErrorsAreSentencesWithoutPaths) {
    const struct {
        int code;
        const char* sentence;
    } cases[] = {
        {EACCES, "The file “Mosaq.app” couldn’t be moved because you don’t have permission to access it."},
        {ENOSPC, "The file “Mosaq.app” couldn’t be moved because there isn’t enough space."},
        {ENOENT, "The file “Mosaq.app” couldn’t be moved because it doesn’t exist."},
        {EXDEV, "The file “Mosaq.app” couldn’t be moved because of an error (invalid cross-device link)."},
    };
    for (const auto& c : cases) {
        const InstallError error = InstallError::fromOS(
            platform::OSError::fromErrno("cannot move /a/.Mosaq.app.installing-1-0 to /b", c.code), "/b/Mosaq.app");
        EXPECT_EQ(error.localizedDescription, c.sentence);
        EXPECT_EQ(error.filePath, "/b/Mosaq.app");
    }
}

TEST_F(InstallLocationTest, ContentDigestSeesContentsAndNamesButNotAttributes) {
    makeBundle(folder / "a.app", ownIdentifier, "same");
    makeBundle(folder / "b.app", ownIdentifier, "same");
    makeBundle(folder / "c.app", ownIdentifier, "different");
    // Marks one of two equal bundles, so the next comparison fails if attributes ever enter the
    // digest. The two folders' own names differ as well and must not count.
    if (supportsAttributes(folder / "b.app")) quarantine(folder / "b.app");
    EXPECT_EQ(InstallLocation::contentDigest(folder / "a.app"), InstallLocation::contentDigest(folder / "b.app"));
    EXPECT_NE(InstallLocation::contentDigest(folder / "a.app"), InstallLocation::contentDigest(folder / "c.app"));
    // An empty file adds no contents, so only its name can change the digest.
    writeText(folder / "b.app/Contents/extra", "");
    EXPECT_NE(InstallLocation::contentDigest(folder / "a.app"), InstallLocation::contentDigest(folder / "b.app"));
    // A missing bundle has no digest. Two missing bundles would therefore compare as equal, which
    // callers have to keep in mind.
    EXPECT_EQ(InstallLocation::contentDigest(folder / "missing.app"), std::nullopt);
    EXPECT_EQ(InstallLocation::bundleIdentifier(folder / "a.app"), std::optional<std::string>(ownIdentifier));
    EXPECT_EQ(InstallLocation::bundleIdentifier(folder / "missing.app"), std::nullopt);
}

// The loop waits for a real process and hands the bundle over as $1 only: a
// path full of shell syntax reaches the open tool as one argument.
TEST_F(InstallLocationTest, RelaunchLoopWaitsForTheProcessAndPassesThePathAsItsArgument) {
    // With a pipe as its input, cat blocks until the pipe is closed, so the test decides when this
    // process ends.
    platform::ProcessOptions blocker;
    blocker.executable = "/bin/cat";
    blocker.arguments = {"/bin/cat"};
    blocker.standardInput = platform::ProcessStream::pipe();
    auto waitedFor = platform::ChildProcess::spawn(blocker);
    ASSERT_TRUE(waitedFor.ok());

    // The quotes, the semicolon and the command substitution would all take effect if the path
    // were pasted into the script text.
    const std::string bundle = folder / "Pellucor \"Mosaq\"; touch pwned $(id).app";
    // touch creates the file it is given, so a file with exactly this name proves that the path
    // arrived whole.
    environment.openTool = "/usr/bin/touch";
    auto loop = InstallLocation::startRelaunchLoop(waitedFor->pid(), bundle, environment);
    ASSERT_TRUE(loop.ok());

    int status = 0;
    // With WNOHANG, 0 means that the child exists but has not exited.
    EXPECT_EQ(waitpid(*loop, &status, WNOHANG), 0) << "the loop must still be waiting";
    EXPECT_FALSE(fs::exists(bundle));

    waitedFor->closeStandardInput();
    // The ended process has to be reaped before the blocking wait below. Until then it remains as
    // a zombie, for which kill -0 still succeeds, and the loop would never finish.
    waitedFor->wait();
    ASSERT_EQ(waitpid(*loop, &status, 0), *loop);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(fs::exists(bundle));
    // This file would appear if the shell had run the command hidden in the path.
    EXPECT_FALSE(fs::exists(fs::current_path() / "pwned"));
    EXPECT_EQ(InstallLocation::relaunchScript(42, "/usr/bin/open"),
              "while /bin/kill -0 42 2>/dev/null; do /bin/sleep 0.1; done; /usr/bin/open \"$1\"");
}

// Adds a current bundle in Downloads, ready to be offered, and defaults stored in the temporary
// folder. Clean-up is inherited, and clears the current bundle and the alerts.
class OfferMoveTest : public InstallLocationTest {
  protected:
    void SetUp() override {
        // Has to come first: the paths used below depend on the environment it fills in.
        InstallLocationTest::SetUp();
        platform::Desktop::reset();
        defaults.emplace(std::make_shared<platform::PreferencesStorage>(folder / "prefs"), "app.ostermere.mosaq");
        bundle = downloads("Pellucor Mosaq.app");
        makeBundle(bundle, ownIdentifier, "new");
        platform::MainBundle::setCurrent({bundle, {}});
    }
    void offer() { InstallLocation::offerMove("Pellucor Mosaq", environment, *defaults); }
    std::vector<std::string> messages() const {
        std::vector<std::string> texts;
        for (const auto& alert : platform::Alert::shown())
            texts.push_back(alert.messageText);
        return texts;
    }

    // Optional because it is built during set-up, from a path inside the temporary folder.
    std::optional<platform::UserDefaults> defaults;
    std::string bundle;
};

TEST_F(OfferMoveTest, MoveInstallsAndRelaunches) {
    // Answers are queued before the offer, as the alert is answered while offerMove runs. The
    // second value is the state of the tick box.
    platform::Alert::answerNext({platform::alertFirstButtonReturn, true});
    environment.openTool = "/bin/true";
    offer();
    ASSERT_EQ(messages(), std::vector<std::string>{"Move Pellucor Mosaq to Applications?"});
    const platform::Alert& alert = platform::Alert::shown()[0];
    EXPECT_EQ(alert.informativeText, "In Applications, macOS keeps what you allow it, and updates install in place.");
    EXPECT_EQ(alert.buttons(), (std::vector<std::string>{"Move to Applications", "Not Now"}));
    EXPECT_TRUE(alert.showsSuppressionButton);
    EXPECT_TRUE(fs::exists(applications("Pellucor Mosaq.app")));
    EXPECT_EQ(endings, 1);
    // Ticking the box and moving stores nothing.
    EXPECT_EQ(defaults->boolean(InstallLocation::declinedMoveKey), std::nullopt);
}

TEST_F(OfferMoveTest, DiskImageGetsTheLongText) {
    bundle = image("Pellucor Mosaq.app");
    makeBundle(bundle, ownIdentifier, "new");
    platform::MainBundle::setCurrent({bundle, {}});
    // The button after the first is Not Now, so nothing is installed and only the text matters
    // here.
    platform::Alert::answerNext({platform::alertFirstButtonReturn + 1, false});
    offer();
    ASSERT_EQ(platform::Alert::shown().size(), 1u);
    EXPECT_EQ(platform::Alert::shown()[0].informativeText,
              "It’s running from the disk image. In Applications, macOS keeps what you allow it, and updates install "
              "in place. You can eject the disk image afterwards.");
}

TEST_F(OfferMoveTest, NotNowWithTheBoxTickedStopsAsking) {
    platform::Alert::answerNext({platform::alertFirstButtonReturn + 1, false});
    offer();
    EXPECT_EQ(defaults->boolean(InstallLocation::declinedMoveKey), std::nullopt);
    platform::Alert::answerNext({platform::alertFirstButtonReturn + 1, true});
    offer();
    EXPECT_EQ(defaults->boolean(InstallLocation::declinedMoveKey), std::optional<bool>(true));
    // The stored refusal holds back the third alert, so three offers show two.
    offer();
    EXPECT_EQ(platform::Alert::shown().size(), 2u);
    EXPECT_TRUE(fs::exists(bundle));
    EXPECT_EQ(endings, 0);
}

TEST_F(OfferMoveTest, NoOfferInsideApplicationsOrForATranslocatedCopyFromThere) {
    // No bundle is made at this path, nor at the next one: the location alone decides.
    platform::MainBundle::setCurrent({applications("Pellucor Mosaq.app"), {}});
    offer();
    platform::MainBundle::setCurrent({folder / "translocated/Pellucor Mosaq.app", {}});
    // The system may run a downloaded application from a temporary path. The offer has to judge
    // the place it was really opened from, which this closure reports.
    environment.untranslocatedPath = [this](const std::string&) {
        return std::optional<std::string>(applications("Pellucor Mosaq.app"));
    };
    offer();
    EXPECT_TRUE(platform::Alert::shown().empty());
}

TEST_F(OfferMoveTest, FailedMoveIsShownAndStartUpGoesOn) {
    makeBundle(applications("Pellucor Mosaq.app"), "com.example.other", "x");
    // No answer is queued, yet the move is tried: the first button counts as the answer. The
    // foreign bundle in the way then makes the install fail.
    offer();
    ASSERT_EQ(messages(),
              (std::vector<std::string>{"Move Pellucor Mosaq to Applications?", "Pellucor Mosaq couldn’t be moved"}));
    EXPECT_EQ(platform::Alert::shown()[1].informativeText,
              "The file “Pellucor Mosaq.app” couldn’t be saved because a file with the same name already exists. You "
              "can drag it to Applications in the Finder instead.");
    EXPECT_TRUE(fs::exists(bundle));
    // After a failed move the running copy has to stay alive, since nothing would take its place.
    EXPECT_EQ(endings, 0);
}

TEST_F(OfferMoveTest, RelaunchThatCannotStartIsShownAndTheProcessGoesOn) {
    struct Case {
        const char* what;
        std::function<void()> arrange;
    };
    const Case cases[] = {
        {"no shell",
         [&] {
             environment.openTool = "/bin/true";
             environment.shell = folder / "no-such-shell";
         }},
        {"no open tool", [&] { environment.openTool = folder / "no-such-tool"; }},
        {"no program in the bundle", [&] { environment.openTool.clear(); }},
    };
    for (const Case& c : cases) {
        // The round before has moved the bundle away, so the installed copy is removed and the
        // source made anew. Otherwise the install would replace an older copy as well.
        fs::remove_all(applications("Pellucor Mosaq.app"));
        makeBundle(bundle, ownIdentifier, "new");
        platform::Alert::reset();
        platform::Alert::answerNext({platform::alertFirstButtonReturn, false});
        c.arrange();
        offer();
        ASSERT_EQ(messages(), (std::vector<std::string>{"Move Pellucor Mosaq to Applications?",
                                                        "Pellucor Mosaq couldn’t be reopened"}))
            << c.what;
        // The folder it is in now, and no other path.
        const std::string& text = platform::Alert::shown()[1].informativeText;
        // The message may say where the application is now, but not which tool or inner program
        // could not be started.
        EXPECT_EQ(text.find(folder.path() + "/no-such"), std::string::npos) << c.what << ": " << text;
        EXPECT_EQ(text.find("/Contents/"), std::string::npos) << c.what << ": " << text;
        EXPECT_EQ(endings, 0) << c.what;
        // The move is kept even though the relaunch failed, and the process goes on from there.
        EXPECT_TRUE(fs::exists(applications("Pellucor Mosaq.app"))) << c.what;
    }
}

// With no open tool, the loop runs the installed bundle's own program.
TEST_F(OfferMoveTest, InstalledProgramItselfIsStartedWhenThereIsNoOpenTool) {
    const std::string marker = folder / "reopened";
    writeText(bundle + "/Contents/Info.plist",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
              "<key>CFBundleIdentifier</key><string>app.ostermere.mosaq</string>"
              "<key>CFBundleExecutable</key><string>start</string></dict></plist>\n");
    // The script records the path it was started by, which later shows that the installed copy ran
    // and not the one in Downloads.
    writeText(bundle + "/Contents/MacOS/start", "#!/bin/sh\necho \"$0\" > '" + marker + "'\n");
    // Without the execute permission the program could not be started. It has to survive the move
    // too, as the script is run from its new place.
    fs::permissions(bundle + "/Contents/MacOS/start", fs::perms::owner_all);
    EXPECT_EQ(InstallLocation::bundleExecutable(bundle), bundle + "/Contents/MacOS/start");

    const std::string installed = applications("Pellucor Mosaq.app");
    auto target = InstallLocation::relaunchTarget(installed, environment);
    // A target is given only for a program that exists, so asking before the install fails and
    // asking again afterwards succeeds.
    EXPECT_FALSE(target.ok()) << "nothing is installed yet";
    auto moved = InstallLocation::install(bundle, environment.applications(), ownIdentifier, environment);
    ASSERT_TRUE(moved.ok());
    target = InstallLocation::relaunchTarget(installed, environment);
    ASSERT_TRUE(target.ok());
    EXPECT_EQ(*target, installed + "/Contents/MacOS/start");

    // The loop waits for a process that has already gone, then runs it.
    auto loop = InstallLocation::startRelaunchLoop(999999, *target, environment);
    ASSERT_TRUE(loop.ok());
    int status = 0;
    // Waits until the loop and the program it ran are done; the marker may not exist before that.
    ASSERT_EQ(waitpid(*loop, &status, 0), *loop);
    // The line break comes from echo.
    EXPECT_EQ(readText(marker), installed + "/Contents/MacOS/start\n");
}

}  // namespace
}  // namespace pellucor
