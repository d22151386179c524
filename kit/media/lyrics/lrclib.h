#pragma once

// The public lyrics service's client: a GET of its "search" and "get"
// answers over HTTP (libcurl; the base address is a setting, https by
// default), the decoding of its records, and the choice among them: timed
// lyrics that fit the track's length, else instrumental, else plain, else
// none. Blocking calls; any thread but the main one.

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "kit/media/lyrics/lyrics_track.h"
#include "kit/media/lyrics/pellucor_lyrics.h"

namespace pellucor::kit::PellucorLyrics {

struct Session {
    std::string baseURL = defaultBaseURL;
    std::string userAgent;
    double idleTimeout = 10;
    double totalTimeout = 20;

    static constexpr const char* defaultBaseURL = "https://lrclib.net/api";
};

struct LRCLIB {
    LRCLIB() = delete;

    struct Record {
        std::optional<std::string> trackName, artistName;
        std::optional<double> duration;
        std::optional<bool> instrumental;
        std::optional<std::string> plainLyrics, syncedLyrics;
    };
    // An answer other than 200 and 404 (status 0: not HTTP).
    struct Failure : std::runtime_error {
        explicit Failure(long status);
        long status;
    };
    // The request did not complete (no network, time-out), in words that
    // name the service's host and what failed.
    struct TransportFailure : std::runtime_error {
        using std::runtime_error::runtime_error;
    };
    // An answer past this many bytes is refused: lyrics are kilobytes.
    struct OverLongAnswer : TransportFailure {
        OverLongAnswer();
    };
    using Query = std::vector<std::pair<std::string, std::string>>;

    static constexpr std::size_t bodyLimit = 2u << 20;
    static constexpr int redirectLimit = 5;

    static std::string userAgent();
    // An http or https address with a host: one a request can be sent to.
    static bool isServiceAddress(const std::string& baseURL);
    static Session makeSession(std::string baseURL = Session::defaultBaseURL);
    // Every byte outside the unreserved set as %XX.
    static std::string percentEncoded(std::string_view text);
    static std::string address(const Session& session, const std::string& path, const Query& query);
    // The body of a 200, none for a 404 or an address that does not parse
    // (then nothing is sent); throws otherwise. Redirects are followed.
    static std::optional<std::string> request(const std::string& path, const Query& query, const Session& session);
    // None when the JSON is no record (a value of the wrong type included).
    static std::optional<Record> record(const nlohmann::json& json);
    static std::vector<Record> search(const std::string& title, const std::optional<std::string>& artist,
                                      const Session& session);
    static std::optional<Content> best(const std::vector<Record>& records, const Track& track);
    // Content always; throws only what the searches throw, and an over-long answer.
    static Content lyrics(const Track& track, const Session& session);
};

// Seconds rounded to the nearest whole number, halves away from zero.
std::string wholeSeconds(double seconds);

}  // namespace pellucor::kit::PellucorLyrics
