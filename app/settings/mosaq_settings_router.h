#pragma once

// Where the settings window is: the section shown, whether it shows its list
// column or the detail page of its chosen entry, the chosen entry of every
// section, the sidebar's search text, and a back and forward history of
// places. Every settings view observes one shared router and changes it only
// through its setters and its two history steps. The changes of one pass of
// the main run loop share one commit, so they give at most one history entry.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/settings/mosaq_settings_section.h"
#include "app/settings/mosaq_settings_topics.h"
#include "layout/shortcut_target.h"
#include "platform/foundation/published.h"

namespace pellucor {

class MosaqSettingsRouter : public std::enable_shared_from_this<MosaqSettingsRouter> {
  public:
    // The search text is no part of a place.
    struct Place {
        MosaqSettingsSection section = MosaqSettingsSection::general;
        bool isOpen = false;
        MosaqGeneralTopic generalTopic = MosaqGeneralTopic::mosaq;
        ShortcutTarget shortcut = WindowAction::leftHalf;
        MosaqSnapTopic snapTopic = MosaqSnapTopic::snapping();
        std::optional<std::string> app;
        std::optional<std::string> layout;
        MosaqLookTopic lookTopic = MosaqLookTopic::moves;
        MosaqAboutTopic aboutTopic = MosaqAboutTopic::app;

        friend bool operator==(const Place&, const Place&) = default;
    };
    static const Place& defaultPlace();

    // Made on first use, kept for the life of the process.
    static MosaqSettingsRouter& shared();
    static const std::shared_ptr<MosaqSettingsRouter>& sharedPointer();

    // Commits hold the router weakly, so it is owned by a shared pointer.
    static std::shared_ptr<MosaqSettingsRouter> make();

    MosaqSettingsSection section() const { return place_.section; }
    bool isOpen() const { return place_.isOpen; }
    MosaqGeneralTopic generalTopic() const { return place_.generalTopic; }
    const ShortcutTarget& shortcut() const { return place_.shortcut; }
    const MosaqSnapTopic& snapTopic() const { return place_.snapTopic; }
    const std::optional<std::string>& app() const { return place_.app; }
    const std::optional<std::string>& layout() const { return place_.layout; }
    MosaqLookTopic lookTopic() const { return place_.lookTopic; }
    MosaqAboutTopic aboutTopic() const { return place_.aboutTopic; }
    const std::string& search() const { return search_; }
    // The target whose shortcut is being recorded anywhere in the window; no
    // part of a place, so recording leaves the history alone.
    const std::optional<ShortcutTarget>& recording() const { return recording_; }
    bool canGoBack() const { return canGoBack_; }
    bool canGoForward() const { return canGoForward_; }
    const std::vector<Place>& backHistory() const { return back_; }
    const std::vector<Place>& forwardHistory() const { return forward_; }

    // Every set counts as a change, equal or not. Choosing a section returns
    // to its list column; choosing an entry opens its detail page.
    void setSection(MosaqSettingsSection section);
    void setGeneralTopic(MosaqGeneralTopic topic);
    void setShortcut(ShortcutTarget target);
    void setSnapTopic(MosaqSnapTopic topic);
    void setApp(std::optional<std::string> bundleID);
    void setLayout(std::optional<std::string> layoutID);
    void setLookTopic(MosaqLookTopic topic);
    void setAboutTopic(MosaqAboutTopic topic);
    void setSearch(std::string text);
    // Written only by the shortcut recorder.
    void setRecording(std::optional<ShortcutTarget> target);

    void goBack();
    void goForward();

    Place currentPlace() const { return place_; }
    // "list/general", "general/access", "snapAreas/landscape-topLeft", "apps/"…
    // Built only, never parsed.
    std::string placeID() const;

    // For views observing the router as a whole.
    const MosaqSettingsRouter& value() const { return *this; }
    // Announced before every published value is stored.
    [[nodiscard]] platform::Subscription subscribeWillChange(std::function<void()> subscriber) {
        return willChange_.subscribe(std::move(subscriber));
    }

  private:
    MosaqSettingsRouter() = default;

    template <typename Member, typename Value>
    void store(Member member, Value value);
    // Stores a chosen entry, then opens the detail (outside a restore).
    template <typename Value>
    void choose(Value Place::*entry, Value value);
    void setIsOpen(bool isOpen);
    // After a chosen entry changed: opens the detail, then schedules.
    void entryChosen();
    void scheduleCommit();
    void commit();
    void step(std::vector<Place>& source, std::vector<Place>& destination);
    void restore(const Place& place);
    void refreshHistoryFlags();

    Place place_;
    std::string search_;
    std::optional<ShortcutTarget> recording_;
    bool canGoBack_ = false;
    bool canGoForward_ = false;
    std::vector<Place> back_;
    std::vector<Place> forward_;
    std::optional<Place> last_;
    bool restoring_ = false;
    bool committing_ = false;
    platform::Signal<> willChange_;
};

}  // namespace pellucor
