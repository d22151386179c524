#pragma once

// Independent slideshows, one per session id, each over one folder the
// user chose: a photo chosen at random (never the same twice in a row)
// every whole number of minutes, steps forward and back through the last
// 30 shown, and a published frame per session with the photo and the one
// it replaced, or the news that the folder holds nothing to show. Folders
// are listed and photos decoded on a serial queue; a demo mode puts fixed
// images in place of every folder. Rests while the Mac is paused. Main
// thread only.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/dev/activity/pellucor_activity.h"
#include "platform/foundation/date.h"
#include "platform/foundation/published.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/serial_queue.h"
#include "platform/foundation/uuid.h"
#include "platform/ui/view.h"

namespace pellucor::kit {

class PhotoSlideshow : public std::enable_shared_from_this<PhotoSlideshow> {
  public:
    static constexpr int minuteChoices[] = {1, 5, 10, 30, 60};
    static constexpr int defaultMinutes = 10;
    static constexpr std::size_t historyLimit = 30;
    static constexpr int attempts = 4;
    static constexpr double overdueDelay = 4;

    struct Folder {
        std::string path;
        std::optional<std::string> bookmark;
        std::string name() const;
        friend bool operator==(const Folder&, const Folder&) = default;
    };
    struct Photo {
        long long id = 0;
        std::optional<std::string> url;
        platform::ui::Image image;
        friend bool operator==(const Photo& a, const Photo& b) { return a.id == b.id; }
    };
    struct Frame {
        std::optional<Photo> current;
        std::optional<Photo> previous;
        bool isEmpty = false;
        friend bool operator==(const Frame&, const Frame&) = default;
    };
    // An index below the bound.
    using Random = std::function<std::size_t(std::size_t bound)>;

    static PhotoSlideshow& shared();
    static std::shared_ptr<PhotoSlideshow> make(PellucorActivity& activity, Random random = {});
    ~PhotoSlideshow();

    platform::Published<std::map<platform::UUID, Frame>> frames;

    void start(const platform::UUID& id, std::optional<Folder> folder, int minutes, double pixels);
    void stop(const platform::UUID& id);
    void remove(const platform::UUID& id);
    void next(const platform::UUID& id);
    void previous(const platform::UUID& id);
    bool canGoForward(const platform::UUID& id) const;
    bool canGoBack(const platform::UUID& id) const;
    std::optional<std::string> currentURL(const platform::UUID& id) const;
    void setDemo(std::optional<std::vector<platform::ui::Image>> images);

    // Read by tests.
    struct SessionState {
        std::vector<std::string> files, history;
        int position = -1;
        bool running = false, timerArmed = false, holdsScope = false;
        int minutes = 0;
        double pixels = 0;
        std::optional<platform::Date> fireDate;
    };
    std::optional<SessionState> session(const platform::UUID& id) const;
    // Until work handed to the queue has come back.
    int pending() const { return pending_; }

  private:
    struct Session;
    PhotoSlideshow(PellucorActivity& activity, Random random);
    Session* find(const platform::UUID& id);
    const Session* find(const platform::UUID& id) const;
    void changeFolder(const platform::UUID& id, Session& session, std::optional<Folder> folder);
    void schedule(const platform::UUID& id);
    void tick(const platform::UUID& id);
    void refresh(const platform::UUID& id, bool advance);
    void applyListing(const platform::UUID& id, long long generation, bool advance, std::vector<std::string> files,
                      std::optional<std::string> scoped);
    void pickNext(const platform::UUID& id, std::vector<std::string> files, int attempts);
    void showHistory(const platform::UUID& id, int index);
    void show(const platform::UUID& id, Photo photo);
    void markEmpty(const platform::UUID& id);
    void setFrame(const platform::UUID& id, std::optional<Frame> frame);
    void stepDemo(const platform::UUID& id, int step);
    bool hasCurrent(const platform::UUID& id) const;
    // Runs `work` on the queue and `done` with its answer on the main loop.
    template <typename T>
    void onQueue(std::function<T()> work, std::function<void(PhotoSlideshow*, T)> done);

    PellucorActivity& activity_;
    Random random_;
    std::map<platform::UUID, std::unique_ptr<Session>> sessions_;
    long long lastID_ = 0;
    std::optional<std::vector<platform::ui::Image>> demo_;
    long long demoStart_ = 0;
    int pending_ = 0;
    platform::SerialQueue queue_{"app.ostermere.kit.photos"};
};

}  // namespace pellucor::kit
