#pragma once

// The lyrics feature's entry point: a track's lyrics, fetched from the
// lyrics service at most once at a time per track and remembered for the
// last 64 tracks stored, and no more than 8 MiB of their texts (the oldest
// stored goes first). Errors reach every
// caller that waited and are not remembered. Main thread only; each fetch
// runs on a thread of its own.

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "kit/media/lyrics/lrclib.h"

namespace pellucor::kit::PellucorLyrics {

class Library : public std::enable_shared_from_this<Library> {
  public:
    static constexpr std::size_t capacity = 64;
    static constexpr std::size_t byteCapacity = 8u << 20;
    using Answer = std::variant<Content, std::exception_ptr>;
    using Completion = std::function<void(const Answer&)>;
    // What a lookup runs; the service client unless a test gives another.
    using Fetch = std::function<Content(const Track&, const Session&)>;

    static Library& shared();
    static std::shared_ptr<Library> make(Session session = LRCLIB::makeSession(), Fetch fetch = LRCLIB::lyrics);

    // Answers at once from the cache, else when the lookup ends, on the main loop.
    void lyrics(const Track& track, Completion completion);
    std::optional<Content> cached(const Track& track) const;
    void clear();
    std::size_t count() const { return cache_.size(); }
    std::size_t storedBytes() const { return bytes_; }
    // What one answer's texts take.
    static std::size_t bytes(const Content& content);
    // "title|artist|seconds", lower-cased, "|" and "\" escaped within the fields.
    static std::string key(const Track& track);

    const Session& session() const { return session_; }
    std::size_t lookupsUnderWay() const { return inFlight_.size(); }

  private:
    Library(Session session, Fetch fetch) : session_(std::move(session)), fetch_(std::move(fetch)) {}
    void store(const std::string& key, const Content& content);
    void finish(const std::string& key, const Answer& answer);

    Session session_;
    Fetch fetch_;
    std::map<std::string, Content> cache_;
    std::vector<std::string> order_;
    std::size_t bytes_ = 0;
    std::map<std::string, std::vector<Completion>> inFlight_;
};

}  // namespace pellucor::kit::PellucorLyrics
