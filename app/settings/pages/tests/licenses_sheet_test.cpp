// The open-source notices: which files count, in which order, and the sheet
// that shows them on the settings window.

#include "app/settings/pages/licenses_sheet.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "app/settings/pages/mosaq_acknowledgements.h"
#include "platform/desktop/desktop.h"
#include "platform/desktop/main_bundle.h"
#include "platform/foundation/virtual_main_loop.h"

namespace pellucor {
namespace {

namespace fs = std::filesystem;
using Notice = MosaqAcknowledgements::Notice;
using platform::DesktopEvent;
using platform::render::Window;
namespace WindowStyle = platform::render::WindowStyle;

// Gives each test a throwaway application bundle on disk, a simulated desktop with one display and
// an empty window list. The notice tests write files into the bundle's folder and load them back,
// while the sheet tests present over a real Window and look at its attached sheet. Keys reach a
// sheet through the window list, and ending one may finish on the main loop, so the loop is
// drained before the outcome is checked.
class NoticesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test's name keep runs side by side from sharing a folder.
        bundle = fs::temp_directory_path() / ("notices-" + std::to_string(::getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(bundle / "Contents" / "Resources");
        // The notices are looked up through the current main bundle, so this has to point at the
        // temporary folder before anything is loaded.
        platform::MainBundle::setCurrent({bundle.string(), {}});
        auto& desktop = platform::Desktop::reset();
        desktop.connectDisplay({1, "Built-in", {0, 0, 1512, 982}, {0, 0, 1512, 950}, true});
        platform::WindowList::reset();
    }
    // The bundle is put back before its folder is deleted. The path comes from the fixture's own
    // field, so cleaning up works even after a test has set another bundle.
    void TearDown() override {
        platform::MainBundle::reset();
        fs::remove_all(bundle);
    }
    fs::path folder() const { return bundle / "Contents" / "Resources" / "Acknowledgements"; }
    // Creates the notices folder on first use. SetUp does not make it, so a test that never writes
    // runs without one. The temporary stream closes at the end of its statement, so the contents
    // are on disk before a load.
    void write(const std::string& name, const std::string& contents) {
        fs::create_directories(folder());
        std::ofstream(folder() / name, std::ios::binary) << contents;
    }
    // Loads afresh at each call, so files written between two calls show up in the second.
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const Notice& n : MosaqAcknowledgements::load(MosaqAcknowledgements::folderURL()))
            names.push_back(n.file);
        return names;
    }
    // Sends a key with no modifiers to the key window.
    void key(std::uint16_t code) {
        DesktopEvent event;
        event.type = DesktopEvent::Type::keyDown;
        event.keyCode = code;
        platform::WindowList::current().post(event);
        loop.drain();
    }

    // A fixture member outlives the windows that are local to a test body, so the loop is still
    // there when they are destroyed.
    platform::VirtualMainLoop loop;
    fs::path bundle;
};

TEST_F(NoticesTest, OwnNoticeFirstThenTheUpdaterThenScalarOrder) {
    write("alpha.txt", "a");
    write("Beta.txt", "b");
    write("Tessel.txt", "t");
    write("readme.md", "ignored");
    write("NOTICE.TXT", "upper-case extension is not ours");
    // After the own notice the order goes by character value, not by alphabet: "B" is 66 and "a"
    // is 97, so Beta comes before alpha. The .md file and the upper-case extension are left out.
    EXPECT_EQ(files(), (std::vector<std::string>{"Tessel", "Beta", "alpha"}));

    write(std::string(MosaqAcknowledgements::updateFrameworkNotice) + ".txt", "u");
    write("Zeta.txt", "z");
    // The updater's notice takes second place whatever its name, and Zeta still sorts before
    // alpha.
    EXPECT_EQ(files(), (std::vector<std::string>{"Tessel", MosaqAcknowledgements::updateFrameworkNotice, "Beta", "Zeta",
                                                 "alpha"}));
}

TEST_F(NoticesTest, UnreadableFilesAreLeftOutAndTextsAreTrimmed) {
    // The byte 0xff cannot occur in UTF-8, so this file does not read as text.
    write("bad.txt", "\xff\xfe broken");
    write("blank.txt", " \n\t\n ");
    write("lines.txt", "\n\n  Copyright\n\nPermission granted.\n\n");
    // A folder whose name ends in .txt passes a check of the name alone, yet must not become a
    // notice.
    fs::create_directories(folder() / "folder.txt");
    auto notices = MosaqAcknowledgements::load(MosaqAcknowledgements::folderURL());
    // A blank file still counts, with an empty text. Trimming takes white space from both ends but
    // keeps the empty line between paragraphs.
    EXPECT_EQ(notices, (std::vector<Notice>{{"blank", ""}, {"lines", "Copyright\n\nPermission granted."}}));

    EXPECT_TRUE(MosaqAcknowledgements::load(std::nullopt).empty());
    EXPECT_TRUE(MosaqAcknowledgements::load(bundle / "nowhere").empty());
    // A bundle with an empty path has no notices folder at all, which differs from a folder that
    // is missing on disk.
    platform::MainBundle::setCurrent({"", {}});
    EXPECT_EQ(MosaqAcknowledgements::folderURL(), std::nullopt);
}

TEST_F(NoticesTest, SheetOpensOnceAndEveryWayOutEndsIt) {
    write("Tessel.txt", "Tessel notice");
    Window settings({100, 100, 900, 600}, WindowStyle::titled | WindowStyle::closable);
    settings.setContentView(platform::ui::EmptyView().frame(900, 600), false);
    // The window is made key here, so the loop can check that key status goes to the sheet and
    // comes back afterwards.
    settings.makeKeyAndOrderFront();

    struct Way {
        const char* name;
        std::function<void(Window&)> end;
    };
    const Way ways[] = {
        {"Done", [](Window& sheet) { sheet.host()->findText("Done").click(); }},
        {"Return", [this](Window&) { key(36); }},
        {"Escape", [this](Window&) { key(53); }},
    };
    // The same window is used for every way, so each round also shows that a sheet can be
    // presented again after the last one ended.
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        LicensesSheet::present(settings);
        Window* sheet = settings.attachedSheet();
        ASSERT_NE(sheet, nullptr);
        EXPECT_TRUE(sheet->isVisible());
        EXPECT_TRUE(sheet->isKeyWindow());
        EXPECT_EQ(sheet->minSize(), LicensesSheet::minimumSize);
        // The sheet's texts are looked up in its host, so it is laid out first.
        sheet->layoutIfNeeded();
        EXPECT_TRUE(sheet->host()->findText("Tessel notice"));

        LicensesSheet::present(settings);  // refused while one is attached
        EXPECT_EQ(settings.attachedSheet(), sheet);

        way.end(*sheet);
        // The sheet pointer is not used after this point; the settings window is asked instead.
        loop.drain();
        EXPECT_EQ(settings.attachedSheet(), nullptr);
        EXPECT_TRUE(settings.isVisible());
        EXPECT_TRUE(settings.isKeyWindow());
    }
}

TEST_F(NoticesTest, ClosingTheWindowEndsItsSheet) {
    Window settings({100, 100, 900, 600}, WindowStyle::titled | WindowStyle::closable);
    settings.setContentView(platform::ui::EmptyView().frame(900, 600), false);
    settings.orderFront();
    LicensesSheet::present(settings);
    Window* sheet = settings.attachedSheet();
    ASSERT_NE(sheet, nullptr);
    settings.close();
    // Checked before the loop is drained: the sheet must be detached by the time close() returns.
    EXPECT_EQ(settings.attachedSheet(), nullptr);
    loop.drain();
    LicensesSheet::present(settings);  // a fresh sheet next time
    EXPECT_NE(settings.attachedSheet(), nullptr);
}

TEST_F(NoticesTest, WithoutTheFolderTheSheetSaysSo) {
    Window settings({100, 100, 900, 600}, WindowStyle::titled);
    settings.setContentView(platform::ui::EmptyView().frame(900, 600), false);
    settings.orderFront();
    // No file was written in this test, so the bundle has no notices folder.
    LicensesSheet::present(settings);
    ASSERT_NE(settings.attachedSheet(), nullptr);
    settings.attachedSheet()->layoutIfNeeded();
    auto note = settings.attachedSheet()->host()->findText("The notices aren’t in this copy of Pellucor Mosaq.");
    ASSERT_TRUE(note);
    EXPECT_EQ(note.font().size, 12);
}

}  // namespace
}  // namespace pellucor
