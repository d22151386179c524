#pragma once

// The page of one saved layout: its picture, its name (renamed in place),
// its shortcut, whether it comes back by itself when its display is plugged
// in, the windows it holds, and Bring Back, Save Again and Delete. Every
// change goes through the preferences or the controller; the page keeps only
// what the user is in the middle of.

#include <memory>
#include <optional>
#include <string>

#include "app/core/mosaq_controller.h"
#include "app/core/mosaq_preferences.h"
#include "app/settings/mosaq_settings_router.h"
#include "layout/saved_layout.h"
#include "platform/foundation/date.h"
#include "platform/ui/state.h"
#include "platform/ui/view.h"

namespace pellucor {

// "Saved", "Saved today at …", "Saved yesterday at …" or "Saved " and the
// date, as seen at `now`: in the locale's own short time and medium date
// forms, its calendar and the time zone (the current locale and zone unless
// named, as "de_DE" and "Europe/Berlin").
std::string savedText(const SavedLayout& layout, platform::Date now, const std::string& locale = "",
                      const std::string& timeZone = "");

struct LayoutWindowRow {
    LayoutWindow window;

    // The size as "W × H", whole numbers toward zero; "?" for a number that
    // has no such whole number.
    static std::string sizeText(const Rect& frame);

    platform::ui::View body() const;
};

struct LayoutPage {
    SavedLayout layout;
    MosaqPreferences* preferences = nullptr;
    std::shared_ptr<MosaqController> controller;
    std::shared_ptr<MosaqSettingsRouter> router;
    platform::ui::State<std::string> name;
    platform::ui::State<bool> renaming{false};
    platform::ui::State<bool> saving{false};
    platform::ui::State<bool> confirmsDelete{false};
    platform::ui::State<bool> naming{false};

    LayoutPage(SavedLayout layout, MosaqPreferences* preferences, std::shared_ptr<MosaqController> controller,
               std::shared_ptr<MosaqSettingsRouter> router);

    void commitRename() const;
    std::string shortcutDetail(const MosaqState& state) const;
    void remove() const;
    void bringBack() const;

    platform::ui::View body() const;

  private:
    platform::ui::View nameRow() const;
    platform::ui::View restoreRow(const MosaqState& state) const;
};

}  // namespace pellucor
