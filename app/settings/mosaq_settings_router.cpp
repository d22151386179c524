/*
 * Keeps the current place and turns changes to it into back and forward history. A setter
 * announces the change, writes place_ and asks for a commit; the commit runs later on the main run
 * loop, compares place_ with last_, the place most recently recorded, and pushes last_ onto the
 * back stack if they differ. A history step commits first, then replays a stored place through the
 * same setters with restoring_ raised. No lock guards this state, so callers belong on the main
 * thread.
 */
#include "app/settings/mosaq_settings_router.h"

#include "platform/foundation/run_loop.h"

namespace pellucor {

const MosaqSettingsRouter::Place& MosaqSettingsRouter::defaultPlace() {
    static const Place place;
    return place;
}

MosaqSettingsRouter& MosaqSettingsRouter::shared() { return *sharedPointer(); }

const std::shared_ptr<MosaqSettingsRouter>& MosaqSettingsRouter::sharedPointer() {
    // Never destroyed: deferred commits may still look for it at exit.
    static auto* const router = new std::shared_ptr<MosaqSettingsRouter>(make());
    return *router;
}

// The constructor is private, which std::make_shared cannot reach, hence the plain new.
std::shared_ptr<MosaqSettingsRouter> MosaqSettingsRouter::make() {
    return std::shared_ptr<MosaqSettingsRouter>(new MosaqSettingsRouter());
}

// Subscribers called by the signal still read the old value. This serves direct members only; a
// pointer to member cannot name a field inside place_, which is why choose exists beside it.
template <typename Member, typename Value>
void MosaqSettingsRouter::store(Member member, Value value) {
    willChange_.send();
    this->*member = std::move(value);
}

void MosaqSettingsRouter::setSection(MosaqSettingsSection section) {
    willChange_.send();
    place_.section = section;
    setIsOpen(false);
    scheduleCommit();
}

void MosaqSettingsRouter::setRecording(std::optional<ShortcutTarget> target) {
    // Unlike the place setters, setting the same target again announces nothing.
    if (recording_ == target) return;
    store(&MosaqSettingsRouter::recording_, std::move(target));
}

void MosaqSettingsRouter::setIsOpen(bool isOpen) {
    willChange_.send();
    place_.isOpen = isOpen;
    scheduleCommit();
}

void MosaqSettingsRouter::entryChosen() {
    if (restoring_) return;
    // Opening goes through the setter, so the change is announced a second time; a page already
    // open skips that and only needs the commit below.
    if (!place_.isOpen) setIsOpen(true);
    scheduleCommit();
}

template <typename Value>
void MosaqSettingsRouter::choose(Value Place::*entry, Value value) {
    willChange_.send();
    place_.*entry = std::move(value);
    entryChosen();
}

void MosaqSettingsRouter::setGeneralTopic(MosaqGeneralTopic topic) { choose(&Place::generalTopic, topic); }
void MosaqSettingsRouter::setShortcut(ShortcutTarget target) { choose(&Place::shortcut, std::move(target)); }
void MosaqSettingsRouter::setSnapTopic(MosaqSnapTopic topic) { choose(&Place::snapTopic, topic); }
void MosaqSettingsRouter::setApp(std::optional<std::string> bundleID) { choose(&Place::app, std::move(bundleID)); }
void MosaqSettingsRouter::setLayout(std::optional<std::string> layoutID) {
    choose(&Place::layout, std::move(layoutID));
}
void MosaqSettingsRouter::setLookTopic(MosaqLookTopic topic) { choose(&Place::lookTopic, topic); }
void MosaqSettingsRouter::setAboutTopic(MosaqAboutTopic topic) { choose(&Place::aboutTopic, topic); }

void MosaqSettingsRouter::setSearch(std::string text) { store(&MosaqSettingsRouter::search_, std::move(text)); }

void MosaqSettingsRouter::scheduleCommit() {
    if (restoring_) return;
    // The very first change of the process has the initial page to go back to.
    if (!last_) last_ = defaultPlace();
    // One queued commit covers all changes made before it runs: setSection followed by setApp
    // gives one history entry, not two.
    if (committing_) return;
    committing_ = true;
    // weak_from_this works only while a shared pointer owns the router. Without one the lock would
    // fail, the commit would not run and committing_ would stay raised.
    platform::RunLoop::main().async([weak = weak_from_this()] {
        if (auto router = weak.lock()) router->commit();
    });
}

// Also called directly by step. The block still queued then finds nothing new to record and
// returns at the equality test.
void MosaqSettingsRouter::commit() {
    committing_ = false;
    Place current = currentPlace();
    // Reached when a step comes before any change: the place becomes the baseline and no history
    // is made.
    if (!last_) {
        last_ = std::move(current);
        return;
    }
    // Changes that cancel out within one pass leave no entry and keep the forward stack.
    if (current == *last_) return;
    back_.push_back(std::move(*last_));
    forward_.clear();
    last_ = std::move(current);
    refreshHistoryFlags();
}

void MosaqSettingsRouter::goBack() { step(back_, forward_); }

void MosaqSettingsRouter::goForward() { step(forward_, back_); }

// Visiting A, B, then C leaves back {A, B} and last_ C. Going back moves B out and C across: back
// {A}, forward {C}, last_ B.
void MosaqSettingsRouter::step(std::vector<Place>& source, std::vector<Place>& destination) {
    // A burst still queued is recorded before the step.
    commit();
    // Tested after the commit, which may itself have cleared the forward stack by recording a new
    // place.
    if (source.empty()) return;
    Place place = std::move(source.back());
    source.pop_back();
    // `last` is set: the commit above set it if nothing had.
    destination.push_back(*last_);
    restore(place);
}

void MosaqSettingsRouter::restore(const Place& place) {
    restoring_ = true;
    setSection(place.section);
    setGeneralTopic(place.generalTopic);
    setShortcut(place.shortcut);
    setSnapTopic(place.snapTopic);
    setApp(place.app);
    setLayout(place.layout);
    setLookTopic(place.lookTopic);
    setAboutTopic(place.aboutTopic);
    // Must follow setSection, which closes the detail page; the entry setters do not reopen it
    // while restoring_ is raised.
    setIsOpen(place.isOpen);
    restoring_ = false;
    // Makes the restored place the baseline, so a later commit does not record the step as a new
    // visit.
    last_ = place;
    refreshHistoryFlags();
}

// Each flag is stored only when it differs, which spares observers needless announcements.
void MosaqSettingsRouter::refreshHistoryFlags() {
    if (canGoBack_ != !back_.empty()) store(&MosaqSettingsRouter::canGoBack_, !back_.empty());
    if (canGoForward_ != !forward_.empty()) store(&MosaqSettingsRouter::canGoForward_, !forward_.empty());
}

// A closed place is named by its section alone, so the default gives "list/general". An open one
// adds the entry, and an unset app or layout leaves nothing after the slash, as in "apps/".
std::string MosaqSettingsRouter::placeID() const {
    const MosaqSettingsSection section = place_.section;
    if (!place_.isOpen) return "list/" + std::string(section.rawValue());
    std::string id = std::string(section.rawValue()) + "/";
    switch (section.value()) {
        case MosaqSettingsSection::general:
            return id + std::string(place_.generalTopic.rawValue());
        case MosaqSettingsSection::shortcuts:
            return id + place_.shortcut.rawValue();
        case MosaqSettingsSection::snapAreas:
            return id + place_.snapTopic.id();
        case MosaqSettingsSection::layouts:
            return id + place_.layout.value_or("");
        case MosaqSettingsSection::apps:
            return id + place_.app.value_or("");
        case MosaqSettingsSection::look:
            return id + std::string(place_.lookTopic.rawValue());
        case MosaqSettingsSection::about:
            return id + std::string(place_.aboutTopic.rawValue());
    }
    return id;
}

}  // namespace pellucor
