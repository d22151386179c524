#pragma once

// The shared "shelf" document: files the user keeps at hand, each remembered
// by a bookmark and by its canonical path, plus a keep-after-restart setting,
// the boot it recorded last and the siblings whose earlier shelves have been
// merged. Every change is one of these value operations run inside the
// document's update, so it applies to the newest stored shelf under the lock.
// Examining files (`locate`) takes no lock; its results come back as a patch
// that applies only while an entry still has the bookmark examined.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "kit/shared/shared_document.h"
#include "kit/shared/shared_json.h"
#include "platform/foundation/date.h"
#include "platform/foundation/file_bookmark.h"
#include "platform/foundation/uuid.h"

namespace pellucor::kit {

class SharedShelf {
  public:
    static constexpr std::string_view documentName = "shelf";
    static constexpr std::int64_t currentVersion = 1;

    struct Item {
        platform::UUID id;
        std::string bookmark;  // bytes
        std::string name;
        platform::Date added;
        bool made = false;
        std::optional<std::string> path;

        // The path when there is one, else the id's text.
        std::string key() const;
        static platform::UUID stableID(std::string_view bytes);
        // None for an entry with neither a bookmark nor a path.
        static std::optional<Item> fromJson(const Json& json);
        Json toJson() const;
        // An entry for a file URL ("file://…" or an absolute path); none for
        // other URLs or when the bookmark cannot be made.
        static std::optional<Item> forFile(std::string_view url, bool made, platform::Date added);
        friend bool operator==(const Item& a, const Item& b);
    };

    struct Boot {
        platform::Date time;
        std::optional<std::string> session;
        static Boot current();
        friend bool operator==(const Boot&, const Boot&) = default;
    };

    struct Patch {
        struct Found {
            std::string lookedAt;
            std::optional<std::string> bookmark;
            std::string name;
            std::string path;
            friend bool operator==(const Found&, const Found&) = default;
        };
        std::map<platform::UUID, std::string> gone;
        std::map<platform::UUID, Found> found;
        bool isEmpty() const { return gone.empty() && found.empty(); }
        friend bool operator==(const Patch&, const Patch&) = default;
    };

    struct Earlier {
        std::vector<Item> items;
        std::optional<bool> keepsAfterRestart;
    };

    struct Source {
        static constexpr std::string_view vesk = "vesk";
        static constexpr std::string_view talmir = "talmir";
    };

    struct EarlierEntry {
        std::optional<platform::UUID> id;
        std::string bookmark;
        std::optional<std::string> name;
        std::optional<bool> made;
        std::optional<platform::Date> added;
        std::optional<bool> scoped;
    };

    struct Location {
        enum class Kind { found, waiting, unseen, gone };
        Kind kind = Kind::gone;
        std::string url;
        std::optional<std::string> refreshed;
        friend bool operator==(const Location&, const Location&) = default;
    };

    std::int64_t version = currentVersion;
    std::vector<Item> items;
    bool keepsAfterRestart = true;
    std::optional<platform::Date> bootTime;
    std::optional<std::string> bootSession;
    std::vector<std::string> merged;

    SharedShelf() = default;
    SharedShelf(std::vector<Item> items, bool keepsAfterRestart, std::optional<platform::Date> bootTime,
                std::optional<std::string> bootSession, std::vector<std::string> merged)
        : items(std::move(items)),
          keepsAfterRestart(keepsAfterRestart),
          bootTime(bootTime),
          bootSession(std::move(bootSession)),
          merged(std::move(merged)) {}

    static std::optional<SharedShelf> fromJson(const Json& json);
    Json toJson() const;
    friend bool operator==(const SharedShelf&, const SharedShelf&);

    std::vector<Item> add(const std::vector<Item>& entries);
    void remove(const std::set<platform::UUID>& ids);
    void clear() { items.clear(); }
    void apply(const Patch& patch);
    std::vector<Item> merge(const std::vector<Item>& entries, std::optional<bool> keepsAfterRestart,
                            std::string_view source);
    // True when a new boot emptied the shelf.
    bool noteBoot(const Boot& boot, double tolerance);
    std::set<std::string> knownPaths() const;
    static std::vector<Item> droppedMadeItems(const SharedShelf& before, const SharedShelf& after);

    // One update that merges the source's earlier shelf once and applies the
    // restart rule. `merged` holds the merged entries that are stored after
    // it (none when the boot rule emptied them or the write failed).
    struct Prepared {
        std::vector<Item> merged;
        bool written = false;
    };
    static Prepared prepare(SharedDocument<SharedShelf>& document, std::string_view source, const Boot& boot,
                            const std::function<std::optional<Earlier>()>& earlier);

    static std::string withoutPrivatePrefix(std::string_view path);
    static std::string canonicalPath(std::string_view path);
    static std::optional<std::string> bookmarkPath(std::string_view bookmark);

    // Where an entry's file is now.
    static Location locate(const Item& entry);
    static bool isInTrash(std::string_view path);
    static bool isOnUnmountedVolume(const Item& entry);
    static bool isPermissionError(const platform::FileError& error);
    // The folder below which volumes are mounted ("/Volumes/"); tests move it.
    static std::string volumesRoot();
    static void setVolumesRoot(std::optional<std::string> root);

    // Earlier shelves of the siblings.
    static std::vector<EarlierEntry> earlierEntries(std::string_view bytes);
    static std::vector<Item> earlierItems(std::string_view bytes, platform::Date now);
    static std::map<platform::UUID, std::string> scopedBookmarks(std::string_view bytes);
};

}  // namespace pellucor::kit
