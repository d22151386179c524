/*
 * Caches lyrics in memory and lets callers who want the same track share one background fetch.
 * lyrics() answers at once from the cache, or queues the completion under the track's key and
 * starts a read for the first caller only; finish() stores a success and then answers the whole
 * queue. Failures are passed on but not cached, so a later call asks again. No lock guards this
 * state, so lyrics() and finish() must not overlap.
 */
#include "kit/media/lyrics/lyrics_library.h"

#include <algorithm>
#include <thread>

#include "kit/dev/activity/background_read.h"
#include "kit/dev/activity/dev_text.h"
#include "platform/foundation/run_loop.h"

namespace pellucor::kit::PellucorLyrics {

namespace {

// So that ("A|B", no artist) and ("A", "B") stay two tracks.
std::string escaped(const std::string& field) {
    std::string out;
    for (char c : field) {
        if (c == '|' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

}  // namespace

Library& Library::shared() {
    static std::shared_ptr<Library> library = make();
    return *library;
}

std::shared_ptr<Library> Library::make(Session session, Fetch fetch) {
    return std::shared_ptr<Library>(new Library(std::move(session), std::move(fetch)));
}

std::string Library::key(const Track& track) {
    // "Song" by "Band" at 214.6 s gives "song|band|215", the same entry as at 215.2 s. A missing
    // artist and an empty one also share a key.
    return escaped(lowercased(track.title)) + "|" + escaped(lowercased(track.artist.value_or(""))) + "|" +
           (track.duration ? wholeSeconds(*track.duration) : "");
}

std::optional<Content> Library::cached(const Track& track) const {
    auto found = cache_.find(key(track));
    if (found == cache_.end()) return std::nullopt;
    return found->second;
}

void Library::clear() {
    cache_.clear();
    order_.clear();
    bytes_ = 0;
}

// Contents without text count as 0 and are limited only by the number of entries.
std::size_t Library::bytes(const Content& content) {
    if (const auto* plain = std::get_if<Content::Plain>(&content.value)) return plain->text.size();
    std::size_t total = 0;
    if (const auto* synced = std::get_if<Content::Synced>(&content.value))
        for (const auto& line : synced->lines)
            total += sizeof line + line.text.size();
    return total;
}

void Library::lyrics(const Track& track, Completion completion) {
    const std::string trackKey = key(track);
    if (auto found = cache_.find(trackKey); found != cache_.end()) {
        completion(found->second);
        return;
    }
    auto [entry, first] = inFlight_.try_emplace(trackKey);
    entry->second.push_back(std::move(completion));
    if (!first) return;
    // A running read does not keep the library alive; if it is gone by then, the answer is dropped
    // and no completion is called.
    std::weak_ptr<Library> weak = weak_from_this();
    readInBackground<Answer>(
        [track, session = session_, fetch = fetch_]() -> Answer {
            try {
                return fetch(track, session);
            } catch (...) {
                return std::current_exception();
            }
        },
        [weak, trackKey](Answer answer) {
            if (auto library = weak.lock()) library->finish(trackKey, answer);
        },
        [](const std::string& why) -> Answer { return std::make_exception_ptr(std::runtime_error(why)); });
}

void Library::finish(const std::string& key, const Answer& answer) {
    if (const auto* content = std::get_if<Content>(&answer)) store(key, *content);
    // The queue is taken out before any completion runs, so one that calls lyrics() again cannot
    // change the list being walked.
    auto waiting = std::move(inFlight_[key]);
    inFlight_.erase(key);
    for (auto& completion : waiting)
        completion(answer);
}

void Library::store(const std::string& key, const Content& content) {
    if (auto found = cache_.find(key); found != cache_.end()) {
        bytes_ -= bytes(found->second);
        found->second = content;
    } else {
        order_.push_back(key);
        cache_.emplace(key, content);
    }
    bytes_ += bytes(content);
    // Drops the entries stored first, however recently they were read. Content larger than
    // byteCapacity empties the cache, itself included, yet its callers still get it.
    while (order_.size() > capacity || (bytes_ > byteCapacity && !order_.empty())) {
        auto oldest = cache_.find(order_.front());
        bytes_ -= bytes(oldest->second);
        cache_.erase(oldest);
        order_.erase(order_.begin());
    }
}

}  // namespace pellucor::kit::PellucorLyrics
