/*
 * Keeps a session per id and moves its picture along: `start` and the timer's `tick` lead to
 * `refresh`, which lists the folder on the queue; `applyListing` then hands the files to
 * `pickNext`, which decodes one and publishes it through `show`. Steps within the history go
 * through `showHistory` instead. Work on the queue gets copies, and its answer looks the session
 * up again by id and compares the generation, since the session may be gone or have another folder
 * by then. Security-scoped access started on the queue must end up in the session or be stopped on
 * the way back.
 */
#include "kit/media/photos/photo_slideshow.h"

#include <algorithm>
#include <random>

#include "kit/media/photos/photo_folder.h"
#include "kit/media/photos/photo_listing.h"
#include "platform/desktop/application_bundle.h"
#include "platform/foundation/security_scope.h"

namespace pellucor::kit {

struct PhotoSlideshow::Session {
    std::optional<Folder> folder;
    int minutes = 1;
    // The largest size asked for so far, so a smaller request does not lower the quality.
    double pixels = 0;
    bool running = false;
    // What the last listing gave, less the files that have since failed to decode.
    std::vector<std::string> files;
    // Used on the queue only; a folder change starts a new one.
    std::shared_ptr<PhotoListing> listing = std::make_shared<PhotoListing>();
    platform::Timer timer;
    std::optional<platform::Date> shownAt;
    // Oldest first; `position` is the index in it of the photo last shown from the folder, -1
    // before the first.
    std::vector<std::string> history;
    int position = -1;
    // The path whose security-scoped access this session holds and has to stop.
    std::optional<std::string> scoped;
    // Raised by a folder change; an answer that comes back with another number is dropped.
    long long generation = 0;
    // -1 until the first demo step gives the session its starting image.
    long long demoIndex = -1;
};

namespace {

// The bound must be at least 1: at 0, `bound - 1` would wrap round to the largest value.
// `pickNext` returns before it gets here with no candidates.
std::size_t systemRandom(std::size_t bound) {
    static thread_local std::mt19937_64 engine{std::random_device{}()};
    return std::uniform_int_distribution<std::size_t>(0, bound - 1)(engine);
}

}  // namespace

std::string PhotoSlideshow::Folder::name() const { return platform::fileDisplayName(path); }

PhotoSlideshow& PhotoSlideshow::shared() {
    static std::shared_ptr<PhotoSlideshow> slideshow = make(PellucorActivity::shared());
    return *slideshow;
}

std::shared_ptr<PhotoSlideshow> PhotoSlideshow::make(PellucorActivity& activity, Random random) {
    return std::shared_ptr<PhotoSlideshow>(new PhotoSlideshow(activity, std::move(random)));
}

PhotoSlideshow::PhotoSlideshow(PellucorActivity& activity, Random random)
    : activity_(activity), random_(random ? std::move(random) : Random(systemRandom)) {}

// An answer still on its way finds the weak pointer empty and gets no slideshow, so what the
// sessions hold by now is released here.
PhotoSlideshow::~PhotoSlideshow() {
    for (auto& [id, session] : sessions_) {
        session->timer.invalidate();
        if (session->scoped) platform::SecurityScope::stopAccessing(*session->scoped);
    }
}

// `done` runs even when the slideshow is gone, with a null pointer, so that it can release what
// `work` acquired. The slideshow is held weakly while the work waits and strongly while `done`
// runs, which keeps it alive to the end of that call. `pending_` goes up before the work is queued
// and down just before `done`, so work that `done` queues in turn is counted anew.
template <typename T>
void PhotoSlideshow::onQueue(std::function<T()> work, std::function<void(PhotoSlideshow*, T)> done) {
    ++pending_;
    std::weak_ptr<PhotoSlideshow> weak = weak_from_this();
    queue_.async([weak, work = std::move(work), done = std::move(done)]() mutable {
        T answer = work();
        platform::RunLoop::main().async([weak, done = std::move(done), answer = std::move(answer)]() mutable {
            auto slideshow = weak.lock();
            if (slideshow) --slideshow->pending_;
            done(slideshow.get(), std::move(answer));
        });
    });
}

PhotoSlideshow::Session* PhotoSlideshow::find(const platform::UUID& id) {
    auto found = sessions_.find(id);
    return found == sessions_.end() ? nullptr : found->second.get();
}

const PhotoSlideshow::Session* PhotoSlideshow::find(const platform::UUID& id) const {
    auto found = sessions_.find(id);
    return found == sessions_.end() ? nullptr : found->second.get();
}

bool PhotoSlideshow::hasCurrent(const platform::UUID& id) const {
    auto found = frames->find(id);
    return found != frames->end() && found->second.current.has_value();
}

// Without a frame the id's entry is taken out, and nothing is published if there was none. The map
// is changed as a copy and set once.
void PhotoSlideshow::setFrame(const platform::UUID& id, std::optional<Frame> frame) {
    auto all = frames.value();
    if (frame)
        all[id] = std::move(*frame);
    else if (!all.erase(id))
        return;
    frames.set(std::move(all));
}

// May be called again for a session already going: with the same folder it keeps the files,
// history and photo, takes the new interval and arms the timer again from when the photo was
// shown.
void PhotoSlideshow::start(const platform::UUID& id, std::optional<Folder> folder, int minutes, double pixels) {
    auto& slot = sessions_[id];
    if (!slot) {
        slot = std::make_unique<Session>();
        slot->minutes = minutes;
    }
    Session& session = *slot;
    session.pixels = std::max(session.pixels, pixels);
    session.minutes = minutes < 2 ? 1 : minutes;
    // A new session without a folder compares equal here and skips the change, which is why the
    // frame without a folder is also set below.
    if (folder != session.folder) changeFolder(id, session, std::move(folder));
    session.running = true;
    if (demo_) {
        if (!hasCurrent(id)) stepDemo(id, 1);
    } else if (session.folder) {
        // The folder is listed again in any case, but a photo already showing stays.
        refresh(id, !hasCurrent(id));
    } else {
        // A frame with no photo and `isEmpty` false stands for no folder; `markEmpty` sets it true
        // for a folder with nothing to show. The comparison saves publishing the same frame again.
        const Frame noFolder{};
        auto found = frames->find(id);
        if (found == frames->end() || !(found->second == noFolder)) setFrame(id, noFolder);
    }
    schedule(id);
}

// Forgets all that belonged to the old folder. Its access is stopped while the path is still
// known, and the higher generation turns away listings and photos still on the queue.
void PhotoSlideshow::changeFolder(const platform::UUID& id, Session& session, std::optional<Folder> folder) {
    if (session.scoped) platform::SecurityScope::stopAccessing(*session.scoped);
    session.scoped.reset();
    session.folder = std::move(folder);
    session.files.clear();
    // Replaced rather than cleared, because work on the queue may still be using the old one
    // through its own pointer.
    session.listing = std::make_shared<PhotoListing>();
    session.history.clear();
    session.position = -1;
    session.shownAt.reset();
    ++session.generation;
    // In a demo the published frame shows a demo image, which does not depend on the folder.
    if (demo_) return;
    if (session.folder)
        setFrame(id, std::nullopt);
    else
        setFrame(id, Frame{});
}

// Arms one timer for the next change, ending the earlier one first so that a session has no two
// running. The delay is what is left of the interval: at 10 minutes, a photo shown 200 s ago
// leaves 400 s, and one shown 700 s ago is overdue and gets `overdueDelay`, 4 s. With nothing
// shown yet it is the whole interval.
void PhotoSlideshow::schedule(const platform::UUID& id) {
    Session* session = find(id);
    if (!session) return;
    session->timer.invalidate();
    if (!session->running || (!session->folder && !demo_)) return;
    const double interval = double(session->minutes) * 60;
    double delay = interval > 0 ? interval : overdueDelay;
    if (session->shownAt) {
        const double elapsed = platform::Date::now() - *session->shownAt;
        delay = elapsed < interval ? interval - elapsed : overdueDelay;
    }
    std::weak_ptr<PhotoSlideshow> weak = weak_from_this();
    session->timer =
        platform::RunLoop::main().at(platform::Date::now() + delay, std::min(0.1 * delay, 5.0), [weak, id] {
            if (auto slideshow = weak.lock()) slideshow->tick(id);
        });
}

void PhotoSlideshow::tick(const platform::UUID& id) {
    Session* session = find(id);
    if (!session || !session->running) return;
    // While paused the photo stays, but the time below still moves on, so the next try comes a
    // whole interval later.
    if (activity_.isActive()) {
        if (demo_)
            stepDemo(id, 1);
        else
            refresh(id, true);
    }
    // Set before the listing and decoding are done, so `schedule` counts a full interval from this
    // tick and does not take the photo for overdue.
    session->shownAt = platform::Date::now();
    schedule(id);
}

// Lists the folder on the queue and passes the result to `applyListing`; with `advance` a new
// photo follows even if one is showing. Everything the work needs is copied out of the session
// first, as the session belongs to the main thread.
void PhotoSlideshow::refresh(const platform::UUID& id, bool advance) {
    Session* session = find(id);
    if (!session || !session->folder) return;
    const Folder folder = *session->folder;
    const bool needsScope = !session->scoped;
    const long long generation = session->generation;
    std::shared_ptr<PhotoListing> folderListing = session->listing;
    struct Listing {
        std::vector<std::string> files;
        std::optional<std::string> scoped;
    };
    onQueue<Listing>(
        [folder, needsScope, folderListing] {
            Listing listing;
            // The stored path serves when there is no bookmark or it does not resolve.
            std::string path = folder.path;
            if (folder.bookmark) {
                if (auto resolved = PhotoFolder::resolve(*folder.bookmark)) {
                    path = resolved->path;
                    if (resolved->scopeStarted) {
                        // Resolving may start an access each time. The first is handed back for
                        // the session to hold; a later one is stopped at once, as the session has
                        // its own.
                        if (needsScope)
                            listing.scoped = path;
                        else
                            platform::SecurityScope::stopAccessing(path);
                    }
                }
            }
            listing.files = folderListing->photos(path);
            return listing;
        },
        [id, generation, advance](PhotoSlideshow* slideshow, Listing listing) {
            // No session is left to take the access over, so it ends here.
            if (!slideshow) {
                if (listing.scoped) platform::SecurityScope::stopAccessing(*listing.scoped);
                return;
            }
            slideshow->applyListing(id, generation, advance, std::move(listing.files), std::move(listing.scoped));
        });
}

void PhotoSlideshow::applyListing(const platform::UUID& id, long long generation, bool advance,
                                  std::vector<std::string> files, std::optional<std::string> scoped) {
    Session* session = find(id);
    // The listing is for a removed session or an earlier folder, and the access that came with it
    // has no holder.
    if (!session || session->generation != generation) {
        if (scoped) platform::SecurityScope::stopAccessing(*scoped);
        return;
    }
    // Two listings queued before either came back both ask for access. The first answer is kept
    // and the second one stopped, so the session owes a single stop. This comes before the demo
    // check, or an access arriving in a demo would be lost.
    if (scoped) {
        if (!session->scoped)
            session->scoped = std::move(scoped);
        else
            platform::SecurityScope::stopAccessing(*scoped);
    }
    if (demo_) return;
    session->files = files;
    if (files.empty()) return markEmpty(id);
    if (advance || !hasCurrent(id)) pickNext(id, std::move(files), attempts);
}

// Decodes one random file other than the one showing, and on failure tries again among the rest
// until `remaining` runs out. From `attempts`, 4, that is at most four decodes, after which a
// photo already showing stays and an empty screen is marked empty.
void PhotoSlideshow::pickNext(const platform::UUID& id, std::vector<std::string> files, int remaining) {
    Session* session = find(id);
    if (!session) return;
    if (remaining < 1) {
        if (!hasCurrent(id)) markEmpty(id);
        return;
    }
    std::optional<std::string> shown;
    if (auto found = frames->find(id); found != frames->end() && found->second.current)
        shown = found->second.current->url;
    std::vector<std::string> candidates;
    // A lone file is kept even if it is the one showing. Of a, b and c with b showing, the choice
    // is between a and c.
    if (files.size() < 2)
        candidates = files;
    else
        std::copy_if(files.begin(), files.end(), std::back_inserter(candidates),
                     [&](const std::string& file) { return file != shown; });
    if (candidates.empty()) return;
    const std::string chosen = candidates[random_(candidates.size())];
    const double pixels = session->pixels;
    const long long generation = session->generation;
    onQueue<std::optional<platform::ui::Image>>(
        [chosen, pixels] { return PhotoFolder::thumbnail(chosen, pixels); },
        [id, generation, chosen, remaining](PhotoSlideshow* owner, std::optional<platform::ui::Image> image) {
            if (!owner) return;
            PhotoSlideshow& slideshow = *owner;
            Session* session = slideshow.find(id);
            // Asked again on return, since the folder may have changed or a demo begun during the
            // decoding.
            if (!session || session->generation != generation || slideshow.demo_) return;
            if (image) {
                slideshow.show(id, Photo{++slideshow.lastID_, chosen, std::move(*image)});
                // A new photo replaces what lay ahead in the history: with five entries and
                // position 2, three are kept, the new one becomes the fourth and the position 3.
                session->history.resize(static_cast<std::size_t>(session->position + 1));
                session->history.push_back(chosen);
                // The 31st entry pushes out the oldest, which leaves 30 and the position at 29.
                if (session->history.size() > historyLimit)
                    session->history.erase(session->history.begin(),
                                           session->history.end() - static_cast<std::ptrdiff_t>(historyLimit));
                session->position = static_cast<int>(session->history.size()) - 1;
                return;
            }
            // Taken out so that the next try cannot choose it; the next listing sets the files
            // afresh.
            std::erase(session->files, chosen);
            if (!session->files.empty())
                slideshow.pickNext(id, session->files, remaining - 1);
            else
                slideshow.markEmpty(id);
        });
}

// Goes forward through the history first and picks a new photo only at its end. The interval then
// starts again from this step, so the timer does not change the photo right after it. With no
// files to pick from, photo and timer are left alone.
void PhotoSlideshow::next(const platform::UUID& id) {
    Session* session = find(id);
    if (!session) return;
    if (demo_) {
        stepDemo(id, 1);
    } else if (session->position + 1 < static_cast<int>(session->history.size())) {
        showHistory(id, session->position + 1);
    } else if (session->files.empty()) {
        return;
    } else {
        pickNext(id, session->files, attempts);
    }
    session->shownAt = platform::Date::now();
    schedule(id);
}

void PhotoSlideshow::previous(const platform::UUID& id) {
    Session* session = find(id);
    if (!session) return;
    if (demo_) {
        // The oldest entry, or an empty history, has nothing before it, and the timer keeps its
        // time.
        stepDemo(id, -1);
    } else if (session->position <= 0) {
        return;
    } else {
        showHistory(id, session->position - 1);
    }
    session->shownAt = platform::Date::now();
    schedule(id);
}

// Decodes the entry at `index` again, as the history keeps paths and not images. The position
// moves once the image is there, not when the step is asked for.
void PhotoSlideshow::showHistory(const platform::UUID& id, int index) {
    Session* session = find(id);
    if (!session || index < 0 || index >= static_cast<int>(session->history.size())) return;
    const std::string url = session->history[static_cast<std::size_t>(index)];
    const double pixels = session->pixels;
    const long long generation = session->generation;
    onQueue<std::optional<platform::ui::Image>>(
        [url, pixels] { return PhotoFolder::thumbnail(url, pixels); },
        [id, generation, url, index](PhotoSlideshow* owner, std::optional<platform::ui::Image> image) {
            if (!owner) return;
            PhotoSlideshow& slideshow = *owner;
            Session* session = slideshow.find(id);
            if (!session || session->generation != generation || slideshow.demo_) return;
            const auto at = static_cast<std::size_t>(index);
            // The history may have been cut or shifted during the decoding, so the index counts
            // only if it still leads to the same file.
            if (at >= session->history.size() || session->history[at] != url) return;
            if (image) {
                session->position = index;
                slideshow.show(id, Photo{++slideshow.lastID_, url, std::move(*image)});
                return;
            }
            session->history.erase(session->history.begin() + index);
            session->position = std::min(session->position, static_cast<int>(session->history.size()) - 1);
        });
}

// The photo showing until now becomes `previous`. Photos compare by id and callers give each a new
// one, so the same file shown again still makes a different frame.
void PhotoSlideshow::show(const platform::UUID& id, Photo photo) {
    std::optional<Photo> before;
    if (auto found = frames->find(id); found != frames->end()) before = found->second.current;
    setFrame(id, Frame{std::move(photo), std::move(before), false});
    if (Session* session = find(id)) session->shownAt = platform::Date::now();
}

// Drops the photo as well, and publishes nothing if the session is already marked.
void PhotoSlideshow::markEmpty(const platform::UUID& id) {
    auto found = frames->find(id);
    if (found != frames->end() && found->second.isEmpty) return;
    setFrame(id, Frame{std::nullopt, std::nullopt, true});
}

void PhotoSlideshow::stepDemo(const platform::UUID& id, int step) {
    Session* session = find(id);
    if (!demo_ || !session) return;
    const auto count = static_cast<long long>(demo_->size());
    // Sessions start one image apart: with three images the first starts at 0, the second at 1,
    // the fourth at 0 again. The direction of this first step does not matter.
    if (session->demoIndex == -1) {
        session->demoIndex = demoStart_ % count;
        ++demoStart_;
    } else {
        // The remainder of a negative number is negative in C++, so the count is added: from 0
        // back by one of three, -1 becomes 2.
        session->demoIndex = ((session->demoIndex + step) % count + count) % count;
    }
    show(id, Photo{++lastID_, std::nullopt, (*demo_)[static_cast<std::size_t>(session->demoIndex)]});
}

void PhotoSlideshow::setDemo(std::optional<std::vector<platform::ui::Image>> images) {
    // An empty list ends the demo, which keeps `stepDemo` from dividing by a count of zero.
    if (images && images->empty()) images.reset();
    demo_ = std::move(images);
    demoStart_ = 0;
    for (auto& [id, session] : sessions_) {
        session->demoIndex = -1;
        if (demo_) {
            stepDemo(id, 1);
        } else {
            // The demo image goes first, so that it is not published as the `previous` of the
            // first photo from the folder.
            setFrame(id, std::nullopt);
            if (session->folder)
                refresh(id, true);
            else
                setFrame(id, Frame{});
        }
    }
}

// The session keeps its folder access, files and history, so `start` can carry on from them;
// `remove` is what gives them up.
void PhotoSlideshow::stop(const platform::UUID& id) {
    Session* session = find(id);
    if (!session) return;
    session->running = false;
    session->timer.invalidate();
}

// Answers still on the queue will not find the id, and `applyListing` stops any access they bring.
void PhotoSlideshow::remove(const platform::UUID& id) {
    auto found = sessions_.find(id);
    if (found == sessions_.end()) return;
    found->second->timer.invalidate();
    if (found->second->scoped) platform::SecurityScope::stopAccessing(*found->second->scoped);
    sessions_.erase(found);
    setFrame(id, std::nullopt);
}

bool PhotoSlideshow::canGoForward(const platform::UUID& id) const {
    if (demo_) return true;
    const Session* session = find(id);
    return session && !session->files.empty();
}

bool PhotoSlideshow::canGoBack(const platform::UUID& id) const {
    if (demo_) return false;
    const Session* session = find(id);
    return session && session->position > 0;
}

// Also none for a demo image, which has no file.
std::optional<std::string> PhotoSlideshow::currentURL(const platform::UUID& id) const {
    auto found = frames->find(id);
    if (found == frames->end() || !found->second.current) return std::nullopt;
    return found->second.current->url;
}

std::optional<PhotoSlideshow::SessionState> PhotoSlideshow::session(const platform::UUID& id) const {
    const Session* session = find(id);
    if (!session) return std::nullopt;
    SessionState state;
    state.files = session->files;
    state.history = session->history;
    state.position = session->position;
    state.running = session->running;
    state.timerArmed = session->timer.isValid();
    state.holdsScope = session->scoped.has_value();
    state.minutes = session->minutes;
    state.pixels = session->pixels;
    // The date is asked for only while the timer is armed.
    if (state.timerArmed) state.fireDate = session->timer.fireDate();
    return state;
}

}  // namespace pellucor::kit
