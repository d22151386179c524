/*
 * Finds lyrics for a track by asking a web service up to three questions and ranking the records
 * that come back. lyrics() searches with the track as given, then with its cleaned form if there
 * is one, and last asks for a single record by artist and length; best() judges each answer. The
 * questions go through request(), which checks the address, runs one blocking libcurl transfer
 * into a capped buffer, and returns a body, returns nothing or throws. Bodies are parsed and pass
 * through record() before best() sees them.
 */
#include "kit/media/lyrics/lrclib.h"

#include <curl/curl.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <mutex>

#include "layout/stored_json.h"
#include "platform/desktop/main_bundle.h"

namespace pellucor::kit::PellucorLyrics {

namespace {

using Json = nlohmann::json;

constexpr const char* makerAddress = "https://ostermere.app";

// The sink of one transfer. It lives on request()'s stack and reaches collect() as a bare pointer,
// so it must outlive curl_easy_perform.
struct Body {
    std::string bytes;
    // Lets request() tell a stop at the cap from other failures, since libcurl reports a short
    // write only as a write error.
    bool overLong = false;
};

// Taking less than was given ends the transfer, so an endless answer stops at the cap.
std::size_t collect(char* data, std::size_t size, std::size_t count, void* sink) {
    auto& body = *static_cast<Body*>(sink);
    const std::size_t length = size * count;
    // The subtraction cannot wrap, as bytes never grows past the cap. With 2,097,000 of 2,097,152
    // bytes held, a piece of 152 still fits and one of 153 does not.
    if (length > LRCLIB::bodyLimit - body.bytes.size()) {
        body.overLong = true;
        return 0;
    }
    body.bytes.append(data, length);
    return length;
}

struct CheckedAddress {
    std::string url;
    // With its port when it names one.
    std::string host;
};

// The address when it parses as an http or https address.
std::optional<CheckedAddress> checkedAddress(const std::string& url) {
    CURLU* parsed = curl_url();
    if (!parsed) return std::nullopt;
    std::optional<CheckedAddress> result;
    char *scheme = nullptr, *host = nullptr, *port = nullptr;
    // With no flags set libcurl guesses no scheme, so an address without one fails here. The chain
    // stops at the first failure and leaves the later pointers null, which curl_free accepts.
    if (curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
        curl_url_get(parsed, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        (std::string_view(scheme) == "http" || std::string_view(scheme) == "https") &&
        curl_url_get(parsed, CURLUPART_HOST, &host, 0) == CURLUE_OK) {
        result = CheckedAddress{url, host};
        // Only a port written in the address is found, so a missing one is no error:
        // "localhost:8080" keeps its port, while a plain host stays bare.
        if (curl_url_get(parsed, CURLUPART_PORT, &port, 0) == CURLUE_OK) result->host += std::string(":") + port;
    }
    curl_free(scheme);
    curl_free(host);
    curl_free(port);
    curl_url_cleanup(parsed);
    return result;
}

// What failed, in words, for a transfer that did not complete.
// `secure`: the service was asked over https, whose redirects stay on https.
std::string transportProblem(CURLcode result, const std::string& host, bool secure) {
    // The host is the one first asked, even when a redirect led to another.
    const std::string service = "the lyrics service at " + host;
    switch (result) {
        case CURLE_TOO_MANY_REDIRECTS:
            return service + " redirected too many times";
        // checkedAddress() has already limited the first address to http and https, so this code
        // is read as a redirect to a barred scheme.
        case CURLE_UNSUPPORTED_PROTOCOL:
            return service + (secure ? " redirected from https to an address that is not https"
                                     : " redirected to an address that is not http or https");
        case CURLE_OPERATION_TIMEDOUT:
            return service + " did not answer in time";
        case CURLE_COULDNT_RESOLVE_HOST:
            return "no address was found for the lyrics service at " + host;
        case CURLE_COULDNT_CONNECT:
            return service + " could not be reached";
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CONNECT_ERROR:
            return service + " failed its secure connection (" + curl_easy_strerror(result) + ")";
        case CURLE_GOT_NOTHING:
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
        case CURLE_PARTIAL_FILE:
            return service + " broke off its answer";
        default:
            return service + " could not be asked (" + curl_easy_strerror(result) + ")";
    }
}

// A missing or null member succeeds and leaves `out` empty; only a value of the wrong type returns
// false. That is how record() tells an incomplete record from a malformed one.
template <typename T>
bool field(const Json& json, const char* key, std::optional<T>& out) {
    auto found = json.find(key);
    if (found == json.end() || found->is_null()) return true;
    if constexpr (std::is_same_v<T, std::string>) {
        if (!found->is_string()) return false;
        out = found->get<std::string>();
    } else if constexpr (std::is_same_v<T, bool>) {
        if (!found->is_boolean()) return false;
        out = found->get<bool>();
    } else {
        if (!found->is_number()) return false;
        out = found->get<double>();
    }
    return true;
}

// An unknown length on either side counts as 0, so such a record ranks level with an exact match.
double difference(const std::optional<double>& track, const std::optional<double>& record) {
    if (!track || !record) return 0;
    return std::fabs(*track - *record);
}

}  // namespace

std::string wholeSeconds(double seconds) {
    // Halves away from zero; printed, not converted, so no length overflows.
    char text[400];
    // Rounding comes first because "%.0f" alone takes halves to even: 214.5 gives "215" here, not
    // "214". The largest double prints 309 digits, which fit the buffer.
    std::snprintf(text, sizeof text, "%.0f", std::round(seconds));
    return text;
}

LRCLIB::OverLongAnswer::OverLongAnswer()
    : TransportFailure("the lyrics service's answer is longer than " + std::to_string(bodyLimit >> 20) + " MiB") {}

LRCLIB::Failure::Failure(long status)
    : std::runtime_error("lyrics service answered " + std::to_string(status)), status(status) {}

bool LRCLIB::isServiceAddress(const std::string& baseURL) { return checkedAddress(baseURL).has_value(); }

std::string LRCLIB::userAgent() {
    const auto& bundle = platform::MainBundle::current();
    return bundle.infoValue("CFBundleName").value_or("Pellucor") + " " +
           bundle.infoValue("CFBundleShortVersionString").value_or("0") + " (" + makerAddress + ")";
}

Session LRCLIB::makeSession(std::string baseURL) {
    Session session;
    session.baseURL = std::move(baseURL);
    session.userAgent = userAgent();
    return session;
}

std::string LRCLIB::percentEncoded(std::string_view text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    // Unsigned, because a negative char would index before the start of `hex`. Encoding goes byte
    // by byte, so a UTF-8 "é" becomes %C3%A9 and a space %20.
    for (unsigned char c : text) {
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string LRCLIB::address(const Session& session, const std::string& path, const Query& query) {
    std::string url = session.baseURL;
    // The path is appended as it is, without encoding, so it should bring no leading slash. A base
    // ending in "/api" with "search" and a title "A&B" ends in "/api/search?track_name=A%26B".
    if (!url.ends_with('/')) url += '/';
    url += path;
    for (std::size_t i = 0; i < query.size(); ++i)
        url += (i ? "&" : "?") + percentEncoded(query[i].first) + "=" + percentEncoded(query[i].second);
    return url;
}

std::optional<std::string> LRCLIB::request(const std::string& path, const Query& query, const Session& session) {
    static std::once_flag started;
    // Lookups may run on several threads, and libcurl's global set-up has to be finished before a
    // handle is made.
    std::call_once(started, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    // No address can be formed: nothing is sent.
    const auto url = checkedAddress(address(session, path, query));
    if (!url) return std::nullopt;
    CURL* curl = curl_easy_init();
    if (!curl) throw TransportFailure("no HTTP session");
    Body body;
    curl_easy_setopt(curl, CURLOPT_URL, url->url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // A moved service is followed, never from https down to http.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, static_cast<long>(redirectLimit));
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, url->url.starts_with("https:") ? "https" : "http,https");
    // Refuses an answer whose announced length is over the cap before its body is read; collect()
    // catches those that announce none.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(bodyLimit));
    // Keeps libcurl from using signals for its time-outs, which is unsafe in a program with
    // several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, session.userAgent.c_str());
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(session.totalTimeout * 1000));
    // Under one byte a second for idleTimeout seconds ends the transfer. The time is in whole
    // seconds, so it is rounded up: 0.5 cut to 0 would switch the check off.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(std::ceil(session.idleTimeout)));
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(session.idleTimeout * 1000));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    const CURLcode result = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    // Released before the throws below, so none of them leaks the handle; the status has been read
    // by now.
    curl_easy_cleanup(curl);
    // Must precede the general check, or a stop made by collect() would be reported as a service
    // that could not be asked.
    if (body.overLong || result == CURLE_FILESIZE_EXCEEDED) throw OverLongAnswer();
    if (result != CURLE_OK) throw TransportFailure(transportProblem(result, url->host, url->url.starts_with("https:")));
    if (status == 200) return std::move(body.bytes);
    if (status == 404) return std::nullopt;
    throw Failure(status);
}

std::optional<LRCLIB::Record> LRCLIB::record(const Json& json) {
    if (!json.is_object()) return std::nullopt;
    Record record;
    if (!field(json, "trackName", record.trackName) || !field(json, "artistName", record.artistName) ||
        !field(json, "duration", record.duration) || !field(json, "instrumental", record.instrumental) ||
        !field(json, "plainLyrics", record.plainLyrics) || !field(json, "syncedLyrics", record.syncedLyrics))
        return std::nullopt;
    // A length that is not finite becomes unknown; kept, its difference from a known length would
    // pass none of the bounds in best().
    if (record.duration && !std::isfinite(*record.duration)) record.duration.reset();
    return record;
}

std::vector<LRCLIB::Record> LRCLIB::search(const std::string& title, const std::optional<std::string>& artist,
                                           const Session& session) {
    Query query{{"track_name", title}};
    if (artist) query.emplace_back("artist_name", *artist);
    auto body = request("search", query, session);
    // A 404, unreadable JSON and an empty array all give an empty list, and lyrics() moves on to
    // its next question. Transfer failures pass through as exceptions.
    if (!body) return {};
    auto json = parseStoredJson(*body);
    if (!json || !json->is_array()) return {};
    std::vector<Record> records;
    for (const auto& element : *json) {
        auto decoded = record(element);
        // One malformed element discards the whole answer, including the records already decoded.
        if (!decoded) return {};
        records.push_back(std::move(*decoded));
    }
    return records;
}

std::optional<Content> LRCLIB::best(const std::vector<Record>& records, const Track& track) {
    struct Candidate {
        std::vector<Line> lines;
        double difference;
    };
    std::vector<Candidate> candidates;
    for (const auto& record : records) {
        if (!record.syncedLyrics || record.syncedLyrics->empty()) continue;
        auto lines = Parser::parse(*record.syncedLyrics);
        // Also skips a text that parses to no lines, since none_of holds for an empty range. Such
        // a record can still be chosen below for its plain text.
        if (std::none_of(lines.begin(), lines.end(), [](const Line& line) { return !line.isBlank(); })) continue;
        candidates.push_back({std::move(lines), difference(track.duration, record.duration)});
    }
    // The smallest difference wins, up to 6 seconds, and the strict comparison keeps the earlier
    // record on a tie. For a track of 200 s, records of 205 and 202 s give the second; one of 207
    // s alone gives nothing.
    for (double within : {3.0, 6.0}) {
        const Candidate* chosen = nullptr;
        for (const auto& candidate : candidates)
            if (candidate.difference <= within && (!chosen || candidate.difference < chosen->difference))
                chosen = &candidate;
        if (chosen) return Content::synced(chosen->lines);
    }
    for (const auto& record : records) {
        if (record.instrumental == true &&
            (!track.duration || !record.duration || difference(track.duration, record.duration) <= 3))
            return Content::instrumental();
    }
    // The first record that fits wins, not the nearest: for 200 s, records of 212 and then 201 s
    // give the one of 212. One of 216 s is passed over.
    for (const auto& record : records) {
        const bool close = !track.duration || !record.duration || difference(track.duration, record.duration) <= 15;
        if (close && record.plainLyrics && !record.plainLyrics->empty()) return Content::plain(*record.plainLyrics);
    }
    return std::nullopt;
}

Content LRCLIB::lyrics(const Track& track, const Session& session) {
    if (auto found = best(search(track.title, track.artist, session), track)) return *found;
    const auto cleaned = track.cleaned();
    if (cleaned) {
        // The records are judged against the cleaned track, the one that was searched for.
        if (auto found = best(search(cleaned->title, cleaned->artist, session), *cleaned)) return *found;
    }
    // The last question needs an artist and a length. The track's own artist goes first, the
    // cleaned one's is the fallback, and the check below guards both dereferences in the query.
    const Track* chosen = track.artist ? &track : cleaned && cleaned->artist ? &*cleaned : nullptr;
    if (!chosen || !chosen->duration) return Content::none();
    try {
        auto body = request("get",
                            {{"track_name", chosen->title},
                             {"artist_name", *chosen->artist},
                             {"duration", wholeSeconds(*chosen->duration)}},
                            session);
        if (!body) return Content::none();
        auto json = parseStoredJson(*body);
        if (!json) return Content::none();
        auto decoded = record(*json);
        if (!decoded) return Content::none();
        // Even a single record goes through best(), so the same length bounds apply to it.
        return best({*decoded}, *chosen).value_or(Content::none());
    } catch (const OverLongAnswer&) {
        // Not an answer to remember: the lookup fails.
        throw;
    } catch (const std::exception&) {
        return Content::none();
    }
}

}  // namespace pellucor::kit::PellucorLyrics
