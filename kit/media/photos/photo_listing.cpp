/*
 * Lists a folder's photos from two remembered layers: the folder's stamp with its sorted names,
 * and an answer per file with that file's stamp. A call rereads the names if the folder's stamp
 * moved, then walks them and asks the probe about files whose own stamp is new. Both stamps are
 * taken before the reading they vouch for, so a change made meanwhile shows as a mismatch on the
 * next call.
 */
#include "kit/media/photos/photo_listing.h"

#include <sys/stat.h>

#include <filesystem>

#include "kit/media/photos/photo_folder.h"

namespace pellucor::kit {

PhotoListing::PhotoListing(Probe canShow)
    : canShow_(canShow ? std::move(canShow)
                       : Probe([](const std::string& path) { return PhotoFolder::canShow(path); })) {}

std::optional<PhotoListing::Stamp> PhotoListing::stampOf(const std::string& path, bool follow, bool& regular) {
    struct stat status {};
    if ((follow ? ::stat(path.c_str(), &status) : ::lstat(path.c_str(), &status)) != 0) return std::nullopt;
    regular = S_ISREG(status.st_mode);
    return Stamp{status.st_dev, status.st_ino, status.st_size, status.st_mtim, status.st_ctim};
}

bool PhotoListing::showable(const std::string& path) {
    bool regular = false;
    const auto stamp = stampOf(path, false, regular);
    // The path was examined without following links, so a symbolic link fails here as a folder
    // does, and its old answer goes too.
    if (!stamp || !regular) {
        probed_.erase(path);
        return false;
    }
    auto found = probed_.find(path);
    if (found != probed_.end() && found->second.stamp == *stamp) return found->second.showable;
    const bool answer = canShow_(path);
    probed_[path] = Probed{*stamp, answer};
    return answer;
}

std::vector<std::string> PhotoListing::photos(const std::string& folder) {
    bool isFile = false;
    // Links are followed here, so the chosen folder may be one. A folder without a stamp is read
    // again on every call.
    const auto stamp = stampOf(folder, true, isFile);
    // A folder's time moves with every entry added, removed or renamed in it.
    if (folder != folder_ || !stamp || stamp != folderStamp_) {
        if (folder != folder_) probed_.clear();
        folder_ = folder;
        folderStamp_ = stamp;
        entries_ = PhotoFolder::entries(folder);
        std::erase_if(entries_, [](const std::string& path) {
            return !PhotoFolder::isPhoto(std::filesystem::path(path).filename().string());
        });
        entries_ = PhotoFolder::inNameOrder(std::move(entries_));
        // Answers for names no longer listed are dropped, or the map would grow with every rename.
        std::unordered_map<std::string, Probed> kept;
        for (const auto& entry : entries_)
            if (auto found = probed_.find(entry); found != probed_.end()) kept.insert(*found);
        probed_ = std::move(kept);
    }
    // As `PhotoFolder::filter` walks, over names already known to be photos'.
    std::vector<std::string> result;
    for (const auto& path : entries_) {
        // The limit counts files that passed the probe, not names looked at.
        if (result.size() >= PhotoFolder::limit) break;
        if (showable(path)) result.push_back(path);
    }
    return result;
}

}  // namespace pellucor::kit
