#include "kit/usage/engine/ai_usage_folder_watch.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <utility>

#include "kit/usage/engine/ai_usage_inotify.h"

namespace pellucor::kit {

using platform::RunLoop;

namespace {

constexpr std::uint32_t folderEvents = IN_CREATE | IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_FROM |
                                       IN_MOVED_TO | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

bool pathExists(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0;
}

}  // namespace

// The part the reader thread touches: which watch is which folder, and
// which roots that went away wait on which folder above them, under a lock;
// and the gathered batch, on the run loop only.
struct AIUsageFolderWatch::Stream {
    struct Await {
        int watch = -1;
        std::string folder;
    };

    std::mutex lock;
    std::map<int, std::string> folders;
    // Roots gone, followed by their path until they are back.
    std::map<std::string, Await> awaiting;
    std::vector<std::string> roots;
    std::unique_ptr<AIUsageInotify> inotify;
    // Main thread.
    std::vector<std::string> pending;
    bool mustRescan = false;
    bool scheduled = false;

    // Watches the folder and every folder below it; gives the files found
    // in newly watched folders, which appeared with them.
    void watchTree(AIUsageInotify& inotify, const std::string& root, std::vector<std::string>& found) {
        std::vector<std::string> folders{root};
        while (!folders.empty()) {
            const std::string folder = std::move(folders.back());
            folders.pop_back();
            const int watch = inotify.add(folder, folderEvents);
            if (watch < 0) continue;
            {
                std::lock_guard guard(lock);
                this->folders[watch] = folder;
            }
            DIR* listing = opendir(folder.c_str());
            if (listing == nullptr) continue;
            while (const dirent* entry = readdir(listing)) {
                const std::string name = entry->d_name;
                if (name == "." || name == "..") continue;
                const std::string path = folder + "/" + name;
                struct stat status {};
                if (lstat(path.c_str(), &status) != 0) continue;
                if (S_ISDIR(status.st_mode)) {
                    folders.push_back(path);
                } else if (folder != root) {
                    found.push_back(path);
                }
            }
            closedir(listing);
        }
    }

    // A root moved away takes its watches along: they are dropped.
    void unwatchTree(AIUsageInotify& inotify, const std::string& root) {
        std::vector<int> gone;
        {
            std::lock_guard guard(lock);
            for (auto folder = folders.begin(); folder != folders.end();) {
                if (folder->second == root || folder->second.starts_with(root + "/")) {
                    gone.push_back(folder->first);
                    folder = folders.erase(folder);
                } else {
                    ++folder;
                }
            }
        }
        for (const int watch : gone) {
            if (!isAwaitWatch(watch)) inotify.remove(watch);
        }
    }

    bool isAwaitWatch(int watch) {
        std::lock_guard guard(lock);
        return std::any_of(awaiting.begin(), awaiting.end(),
                           [&](const auto& entry) { return entry.second.watch == watch; });
    }

    // The roots waiting on this watch.
    std::vector<std::string> awaitedOn(int watch) {
        std::vector<std::string> waiting;
        std::lock_guard guard(lock);
        for (const auto& [root, await] : awaiting) {
            if (await.watch == watch) waiting.push_back(root);
        }
        return waiting;
    }

    void stopAwaiting(AIUsageInotify& inotify, const std::string& root) {
        int watch = -1;
        bool shared = false;
        {
            std::lock_guard guard(lock);
            const auto found = awaiting.find(root);
            if (found == awaiting.end()) return;
            watch = found->second.watch;
            awaiting.erase(found);
            shared = folders.contains(watch) || std::any_of(awaiting.begin(), awaiting.end(), [&](const auto& entry) {
                         return entry.second.watch == watch;
                     });
        }
        if (!shared) inotify.remove(watch);
    }

    // Follows a root that went away from the nearest folder above it that
    // exists, moving down as its parents are made again. True once the root
    // is back and watched again.
    bool awaitRoot(AIUsageInotify& inotify, const std::string& root) {
        // Bounded: each round finds the root or a folder nearer to it, unless
        // folders are made and removed under it all the while.
        for (int round = 0; round < 64; ++round) {
            if (aiUsageIsFolder(root)) {
                stopAwaiting(inotify, root);
                std::vector<std::string> found;
                watchTree(inotify, root, found);
                return true;
            }
            const auto folder = aiUsageNearestFolder(root);
            if (!folder) return false;
            {
                std::lock_guard guard(lock);
                const auto found = awaiting.find(root);
                if (found != awaiting.end() && found->second.folder == *folder) return false;
            }
            stopAwaiting(inotify, root);
            const int watch = inotify.add(*folder, aiUsageAwaitEvents);
            if (watch >= 0) {
                std::lock_guard guard(lock);
                awaiting[root] = Await{watch, *folder};
            }
            // What was made before the watch was added sent it no event.
            if (watch >= 0 && !aiUsageIsFolder(root) && aiUsageNearestFolder(root) == folder) return false;
        }
        return false;
    }
};

AIUsageFolderWatch::AIUsageFolderWatch(std::vector<std::string> paths, double latency, Handler handler, RunLoop& loop)
    : paths_(std::move(paths)), latency_(latency), handler_(std::move(handler)), loop_(loop) {}

AIUsageFolderWatch::~AIUsageFolderWatch() { stop(); }

bool AIUsageFolderWatch::start() {
    if (stream_) return true;
    std::vector<std::string> kept, missing;
    for (const auto& path : paths_)
        (pathExists(path) ? kept : missing).push_back(path);
    auto stream = std::make_shared<Stream>();
    stream->roots = paths_;
    std::weak_ptr<Stream> weak = stream;
    RunLoop* loop = &loop_;
    const double latency = latency_;
    // The handler is looked up when a batch is due, so a stopped watch
    // (whose stream is gone) delivers nothing.
    auto* owner = this;
    // The reader thread reaches the instance through this pointer: it stays
    // valid while the thread runs, since ending the instance joins it first.
    auto watcher = std::make_shared<std::atomic<AIUsageInotify*>>(nullptr);
    stream->inotify =
        AIUsageInotify::make([weak, loop, latency, owner, watcher](const std::vector<AIUsageInotify::Event>& events) {
            auto stream = weak.lock();
            if (!stream) return;
            std::vector<std::string> paths;
            bool rescan = false;
            for (const auto& event : events) {
                if (event.mask & IN_Q_OVERFLOW) {
                    rescan = true;
                    continue;
                }
                // A root that went away is followed by its path: once it is
                // back, its tree is watched again and read anew.
                for (const auto& root : stream->awaitedOn(event.watch)) {
                    if (event.mask & IN_IGNORED) {
                        std::lock_guard guard(stream->lock);
                        stream->awaiting.erase(root);
                    }
                    if (stream->awaitRoot(*watcher->load(), root)) rescan = true;
                }
                std::string folder;
                bool isRoot = false;
                {
                    std::lock_guard guard(stream->lock);
                    const auto found = stream->folders.find(event.watch);
                    if (found == stream->folders.end()) continue;
                    folder = found->second;
                    isRoot = std::find(stream->roots.begin(), stream->roots.end(), folder) != stream->roots.end();
                    if (event.mask & IN_IGNORED) stream->folders.erase(found);
                }
                if (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) {
                    if (!isRoot) continue;
                    rescan = true;
                    // Deleted (its watch is gone) or moved (its watches went with it).
                    if (event.mask & IN_MOVE_SELF) stream->unwatchTree(*watcher->load(), folder);
                    if (event.mask & (IN_MOVE_SELF | IN_IGNORED)) stream->awaitRoot(*watcher->load(), folder);
                    continue;
                }
                const std::string path = event.name.empty() ? folder : folder + "/" + event.name;
                paths.push_back(path);
                if ((event.mask & IN_ISDIR) && (event.mask & (IN_CREATE | IN_MOVED_TO))) {
                    stream->watchTree(*watcher->load(), path, paths);
                }
            }
            loop->async([weak, loop, latency, owner, paths = std::move(paths), rescan] {
                auto stream = weak.lock();
                if (!stream) return;
                stream->pending.insert(stream->pending.end(), paths.begin(), paths.end());
                stream->mustRescan = stream->mustRescan || rescan;
                if (stream->scheduled || (stream->pending.empty() && !stream->mustRescan)) return;
                stream->scheduled = true;
                loop->after(latency, [weak, owner] {
                    auto stream = weak.lock();
                    if (!stream) return;
                    stream->scheduled = false;
                    const auto batch = std::exchange(stream->pending, {});
                    const bool mustRescan = std::exchange(stream->mustRescan, false);
                    // A copy: the handler may end the watch.
                    const auto handler = owner->handler_;
                    handler(batch, mustRescan);
                });
            });
        });
    if (!stream->inotify) return false;
    *watcher = stream->inotify.get();
    std::vector<std::string> ignored;
    for (const auto& root : kept)
        stream->watchTree(*stream->inotify, root, ignored);
    // A root not made yet is waited for as one that went away: once it is
    // there, its tree is watched and read anew.
    for (const auto& root : missing)
        stream->awaitRoot(*stream->inotify, root);
    {
        std::lock_guard guard(stream->lock);
        if (stream->folders.empty() && stream->awaiting.empty()) return false;
    }
    stream_ = std::move(stream);
    return true;
}

void AIUsageFolderWatch::stop() {
    if (!stream_) return;
    // Ends the reader thread before the stream goes; batches already
    // queued find no stream and deliver nothing.
    stream_->inotify.reset();
    stream_.reset();
}

struct AIUsageFileWatch::Sources {
    std::unique_ptr<AIUsageInotify> inotify;
    std::atomic<int> folder{-1};
    std::atomic<int> file{-1};
    // While the folder is gone: the watch on the nearest folder above it.
    std::atomic<int> awaiting{-1};
    // Main thread.
    std::string awaitedFolder;
};

AIUsageFileWatch::AIUsageFileWatch(std::string path, std::function<void()> handler, RunLoop& loop)
    : path_(std::move(path)), handler_(std::move(handler)), loop_(loop) {}

AIUsageFileWatch::~AIUsageFileWatch() { stop(); }

bool AIUsageFileWatch::hasFolderSource() const {
    return sources_ && (sources_->folder >= 0 || sources_->awaiting >= 0);
}
bool AIUsageFileWatch::hasFileSource() const { return sources_ && sources_->file >= 0; }

namespace {

constexpr std::uint32_t fileFolderEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY |
                                           IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

std::optional<AIUsageFileWatch::Stamp> stampOf(const std::string& path) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) return std::nullopt;
    return AIUsageFileWatch::Stamp{status.st_ino, status.st_size, status.st_mtim.tv_sec, status.st_mtim.tv_nsec};
}

std::string folderOfFile(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
}

}  // namespace

void AIUsageFileWatch::start() {
    if (hasFolderSource()) return;
    auto sources = std::make_shared<Sources>();
    std::weak_ptr<Sources> weak = sources;
    RunLoop* loop = &loop_;
    auto* owner = this;
    sources->inotify = AIUsageInotify::make([weak, loop, owner](const std::vector<AIUsageInotify::Event>& events) {
        auto sources = weak.lock();
        if (!sources) return;
        // The folder deleted or moved, or something made above it while it
        // is gone: the folder is followed again by its path.
        bool folderLost = false;
        bool aboveChanged = false;
        for (const auto& event : events) {
            if (event.watch == sources->folder && (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED))) {
                folderLost = true;
            }
            if (event.watch == sources->awaiting) aboveChanged = true;
        }
        loop->async([weak, owner, folderLost, aboveChanged] {
            if (!weak.lock()) return;
            if (folderLost || aboveChanged) owner->followFolder(folderLost);
            owner->check();
        });
    });
    if (!sources->inotify) return;
    sources->folder = sources->inotify->add(folderOfFile(path_), fileFolderEvents);
    if (sources->folder < 0) return;
    sources_ = std::move(sources);
    stamp_ = stampOf(path_);
    armFileSource();
}

void AIUsageFileWatch::followFolder(bool folderLost) {
    if (!sources_) return;
    auto& sources = *sources_;
    const std::string folder = folderOfFile(path_);
    if (folderLost) sources.inotify->remove(sources.folder.exchange(-1));
    if (sources.folder >= 0) return;
    const auto stopAwaiting = [&] {
        sources.inotify->remove(sources.awaiting.exchange(-1));
        sources.awaitedFolder.clear();
    };
    // Bounded, as a folder watch's wait for its root.
    for (int round = 0; round < 64; ++round) {
        if (aiUsageIsFolder(folder)) {
            sources.folder = sources.inotify->add(folder, fileFolderEvents);
            if (sources.folder >= 0) {
                stopAwaiting();
                return;
            }
            continue;
        }
        const auto above = aiUsageNearestFolder(folder);
        if (!above) return;
        if (sources.awaiting >= 0 && sources.awaitedFolder == *above) return;
        stopAwaiting();
        sources.awaiting = sources.inotify->add(*above, aiUsageAwaitEvents);
        sources.awaitedFolder = *above;
        if (sources.awaiting >= 0 && !aiUsageIsFolder(folder) && aiUsageNearestFolder(folder) == above) return;
    }
}

void AIUsageFileWatch::armFileSource() {
    if (!sources_) return;
    sources_->inotify->remove(sources_->file.exchange(-1));
    sources_->file =
        sources_->inotify->add(path_, IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF);
}

void AIUsageFileWatch::check() {
    const auto stamp = stampOf(path_);
    if (!stamp) {
        if (!stamp_) return;
        armFileSource();
        stamp_.reset();
        const auto handler = handler_;
        handler();
        return;
    }
    if (stamp_ && *stamp_ == *stamp) return;
    if (!(stamp_ && stamp_->inode == stamp->inode && hasFileSource())) armFileSource();
    stamp_ = stamp;
    const auto handler = handler_;
    handler();
}

void AIUsageFileWatch::stop() {
    if (sources_) sources_->inotify.reset();
    sources_.reset();
    stamp_.reset();
}

}  // namespace pellucor::kit
