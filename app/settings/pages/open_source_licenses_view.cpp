/*
 * Lays out the notices sheet as a fixed head, a scrolling middle and a fixed bottom bar. The body
 * hands its notices to noticeRows, which turns each into a selectable text row, or returns a
 * single explanatory row when there are none. Nothing is loaded here: the caller supplies the
 * notices and the callback that "Done" runs.
 */
#include "app/settings/pages/open_source_licenses_view.h"

#include "kit/ui/house.h"
#include "kit/ui/pill_button_style.h"

#include <memory>

namespace pellucor {

using namespace platform::ui;

namespace {

// Built on the first call and shared by every row afterwards, so the returned reference stays
// valid.
const Font& noticeFont() {
    static const Font font = [] {
        Font f = Font::system(10);
        f.design = Font::Design::monospaced;
        return f;
    }();
    return font;
}

std::vector<View> noticeRows(const std::vector<MosaqAcknowledgements::Notice>& notices) {
    std::vector<View> rows;
    // An empty list still yields one row, so the sheet says why it has no notices instead of
    // showing a blank area.
    if (notices.empty()) {
        rows.push_back(Text("The notices aren’t in this copy of Pellucor Mosaq.")
                           .font(Font::system(12))
                           .foregroundStyle(House::inkSecondary()));
        return rows;
    }
    for (std::size_t i = 0; i < notices.size(); ++i) {
        const auto& notice = notices[i];
        // The vertical fixed size lets a long notice take its full height instead of being cut
        // off, and the unbounded width with leading alignment keeps short lines at the left edge.
        View text = Text(notice.text)
                        .font(noticeFont())
                        .foregroundStyle(House::ink())
                        .textSelection(true)
                        .fixedSize(Axis::vertical)
                        .frame(Frame().maxWidth(infinity).alignment(Alignment::leading()));
        // The divider belongs to the row below it, so none stands above the first notice. Its
        // spacing of 18 equals that of the outer stack, which leaves the same gap on both sides of
        // the line.
        View row = i == 0 ? text : VStack(HorizontalAlignment::leading, 18, {Divider(), text});
        // Rows are identified by file name, not position, so a notice keeps its identity if others
        // are added or removed. This relies on the names being distinct, as they are for ".txt"
        // files from one folder.
        rows.push_back(row.id("notice:" + notice.file));
    }
    return rows;
}

}  // namespace

View OpenSourceLicensesView::body() const {
    // Only the notices sit inside the scroll view, so the heading and "Done" stay visible however
    // long the list is. "Done" is also the default action, which lets the keyboard close the
    // sheet.
    return VStack(HorizontalAlignment::leading, 0,
                  {VStack(HorizontalAlignment::leading, 4,
                          {Text("Open-source licenses")
                               .font(Font::system(15, Font::Weight::semibold))
                               .foregroundStyle(House::ink()),
                           Text("Pellucor Mosaq includes open-source code. Its licenses ask for these notices to come "
                                "with every copy.")
                               .font(Font::system(12))
                               .foregroundStyle(House::inkSecondary())
                               .fixedSize(Axis::vertical)})
                       .padding(EdgeInsets{.top = 18, .leading = 20, .bottom = 12, .trailing = 20}),
                   Divider(),
                   ScrollView(Axis::vertical,
                              LazyVStack(HorizontalAlignment::leading, 18, noticeRows(notices)).padding(20), true),
                   Divider(),
                   HStack(VerticalAlignment::center, std::nullopt,
                          {Spacer(), Button("Done", done)
                                         .buttonStyle(std::make_shared<PillButtonStyle>(true, 52))
                                         .keyboardShortcut(KeyboardShortcut::defaultAction())})
                       .padding(EdgeInsets{.top = 12, .leading = 20, .bottom = 12, .trailing = 20})})
        .frame(Frame().minWidth(minWidth).minHeight(minHeight));
}

}  // namespace pellucor
