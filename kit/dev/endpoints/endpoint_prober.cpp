/*
 * Runs health probes with libcurl on a small pool of detached threads and reports the result on
 * the main loop. A check queues a probe, may ask again with GET or after a delay, then calls its
 * completion. The blocking probe follows redirects itself under one deadline, while libcurl's
 * callbacks fill a Head that decides the outcome ahead of the transfer's own code. The queue, the
 * thread count and the ending flag sit in one shared ProbeThreads, through which endProbes cuts
 * transfers short and waits for the threads.
 */
#include "kit/dev/endpoints/endpoint_prober.h"

#include <curl/curl.h>
#include <sys/socket.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "kit/dev/endpoints/url_components.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/thread_start.h"

namespace pellucor::kit {

namespace {

using SteadyClock = std::chrono::steady_clock;

// The probes waiting and the threads that run them, at most
// `EndpointProber::threadLimit`, each ending once nothing waits; for
// `endProbes` too. Never destroyed, as a thread may end after main.
struct ProbeThreads {
    // Guards waiting and running; ending is atomic because transfers read it without this lock.
    std::mutex mutex;
    std::condition_variable ended;
    std::deque<std::function<void()>> waiting;
    int running = 0;
    std::atomic<bool> ending{false};

    static ProbeThreads& shared() {
        static auto* threads = new ProbeThreads;
        return *threads;
    }

    // Runs `probe` on one of the threads; false when there is none and none
    // could be started, and so nothing will run it.
    bool run(std::function<void()> probe) {
        // One lock spans queueing, the limit check and the thread start: a new thread blocks in
        // serve until running has counted it.
        std::lock_guard lock(mutex);
        waiting.push_back(std::move(probe));
        // With 12 threads under way, a thirteenth probe just waits in the queue.
        if (running >= EndpointProber::threadLimit) return true;
        if (platform::startDetachedThread([this] { serve(); })) {
            ++running;
            return true;
        }
        // A thread under way takes it in turn.
        if (running > 0) return true;
        // The lock has been held since the push, so the last entry is still this probe.
        waiting.pop_back();
        return false;
    }

  private:
    void serve() {
        std::unique_lock lock(mutex);
        // Emptiness is tested and running lowered under the same hold of the lock, so run never
        // relies on a thread that has already decided to leave.
        while (!waiting.empty()) {
            std::function<void()> probe = std::move(waiting.front());
            waiting.pop_front();
            lock.unlock();
            probe();
            // Releases what the probe captured before the lock is taken again, so that no
            // destructor runs under the mutex.
            probe = nullptr;
            lock.lock();
        }
        --running;
        ended.notify_all();
    }
};

// libcurl asks this through every transfer, waiting too; non-zero aborts it.
int onProgress(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return ProbeThreads::shared().ending.load() ? 1 : 0;
}

// libcurl's global set-up must be finished before a handle is made. Probes may start on several
// threads, so the first does it while the others wait in call_once.
void initialiseCurl() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// What the header callback learns of one response.
struct Head {
    long status = 0;
    std::optional<std::string> location;
    // A status line came, of any form.
    bool begun = false;
    // Set at the blank line that ends a final head; status, location and at count only once it is
    // true.
    bool complete = false;
    SteadyClock::time_point at;
    // Whether any socket opened, and why the last one did not: a process
    // out of descriptors was refused by nobody.
    bool socketOpened = false;
    int socketError = 0;
};

// Opens the socket in libcurl's place so that errno can be kept. libcurl may try several
// addresses, so probe lets one success outweigh a failed attempt.
curl_socket_t openSocket(void* context, curlsocktype, curl_sockaddr* address) {
    auto& head = *static_cast<Head*>(context);
    const int opened = ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
    if (opened < 0) {
        head.socketError = errno;
        return CURL_SOCKET_BAD;
    }
    head.socketOpened = true;
    return opened;
}

size_t onHeader(char* data, size_t size, size_t count, void* context) {
    auto& head = *static_cast<Head*>(context);
    const std::string_view line(data, size * count);
    if (line.starts_with("HTTP/")) {
        // Starting afresh at each status line keeps the headers of an interim answer out of the
        // final head.
        head = Head{};
        head.begun = true;
        // In "HTTP/1.1 204 No Content" the space is at 8, and the three characters from 9 give
        // 204. Without a number there, status stays 0.
        const size_t space = line.find(' ');
        if (space != std::string_view::npos)
            head.status = std::strtol(std::string(line.substr(space + 1, 3)).c_str(), nullptr, 10);
        return size * count;
    }
    if (line == "\r\n" || line == "\n") {
        // An interim answer (100 Continue) is not the response head.
        if (head.status >= 200 || head.status < 100) {
            // A status below 100 completes the head too, so that probe can reject it at once.
            head.complete = true;
            head.at = SteadyClock::now();
            return 0;  // the head is all we want: stop before the body
        }
        // After a 103 head, say, the transfer goes on until the next status line resets the Head.
        return size * count;
    }
    const size_t colon = line.find(':');
    if (colon != std::string_view::npos) {
        std::string name(line.substr(0, colon));
        for (char& c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (name == "location") {
            std::string value(line.substr(colon + 1));
            const size_t first = value.find_first_not_of(" \t");
            const size_t last = value.find_last_not_of(" \t\r\n");
            head.location = first == std::string::npos ? "" : value.substr(first, last - first + 1);
        }
    }
    return size * count;
}

// Accepting 0 bytes makes libcurl abort the transfer as soon as body data arrives.
size_t onBody(char*, size_t, size_t, void*) { return 0; }

// Why a transfer ended before the head of its answer did; `begun` when a
// status line had come.
EndpointCheckFailure failureOf(CURLcode code, long osError, bool begun) {
    switch (code) {
        // The answer ended before its head did, or was no HTTP (we ask
        // nothing else), or its head was past what libcurl keeps.
        case CURLE_OK:
        case CURLE_UNSUPPORTED_PROTOCOL:
            return EndpointCheckFailure::badResponse;
        case CURLE_OUT_OF_MEMORY:
            return begun ? EndpointCheckFailure::badResponse : EndpointCheckFailure::other;
        case CURLE_OPERATION_TIMEDOUT:
            return EndpointCheckFailure::timedOut;
        case CURLE_COULDNT_RESOLVE_HOST:
            return EndpointCheckFailure::noHost;
        case CURLE_COULDNT_CONNECT:
            // These errors mean this machine has no route out, which EndpointHealth::record keeps
            // apart from a verdict on the address.
            if (osError == ENETUNREACH || osError == ENETDOWN) return EndpointCheckFailure::offline;
            return EndpointCheckFailure::refused;
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
        case CURLE_GOT_NOTHING:
        case CURLE_PARTIAL_FILE:
            return EndpointCheckFailure::lost;
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
            return EndpointCheckFailure::insecure;
        case CURLE_WEIRD_SERVER_REPLY:
        case CURLE_BAD_CONTENT_ENCODING:
        case CURLE_HTTP2:
        case CURLE_HTTP2_STREAM:
            return EndpointCheckFailure::badResponse;
        default:
            return EndpointCheckFailure::other;
    }
}

// The address as it may be asked: http or https, with any user name and
// password taken out, so that no credential can ever go out with it.
std::optional<std::string> requestable(const std::string& text) {
    auto url = UrlComponents::parse(text);
    if (!url) return std::nullopt;
    std::string scheme = url->scheme;
    for (char& c : scheme)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if ((scheme != "http" && scheme != "https") || url->host.empty()) return std::nullopt;
    url->user.reset();
    url->password.reset();
    url->fragment.reset();
    return url->string();
}

// `location` resolved against `base`, as the redirect asks.
std::optional<std::string> resolved(const std::string& base, const std::string& location) {
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> handle(curl_url(), curl_url_cleanup);
    if (!handle || curl_url_set(handle.get(), CURLUPART_URL, base.c_str(), 0) != CURLUE_OK) return std::nullopt;
    // Unknown schemes may pass at this step, because requestable turns them away afterwards.
    if (curl_url_set(handle.get(), CURLUPART_URL, location.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
        return std::nullopt;
    char* text = nullptr;
    if (curl_url_get(handle.get(), CURLUPART_URL, &text, 0) != CURLUE_OK || !text) return std::nullopt;
    // The text is libcurl's allocation, so it is copied and handed back with curl_free.
    std::string out = text;
    curl_free(text);
    return out;
}

}  // namespace

EndpointProber::Outcome EndpointProber::probe(const std::string& url, const std::string& method, double limit) {
    initialiseCurl();
    const auto start = SteadyClock::now();
    // One deadline covers all redirects: if the first answer took 4 of 10 seconds, the next
    // request gets at most 6000 ms.
    const auto deadline =
        start + std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(limit));
    std::optional<std::string> target = requestable(url);
    if (!target) return {std::nullopt, std::nullopt, EndpointCheckFailure::other};
    int redirects = 0;
    while (true) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
        // Zero must not reach CURLOPT_TIMEOUT_MS, where it means no limit.
        if (left <= 0) return {std::nullopt, std::nullopt, EndpointCheckFailure::timedOut};
        // Stops probes still queued when endProbes began, and those between two requests, where
        // onProgress is not asked.
        if (ProbeThreads::shared().ending.load()) return {std::nullopt, std::nullopt, EndpointCheckFailure::other};
        std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
        if (!curl) return {std::nullopt, std::nullopt, EndpointCheckFailure::other};
        Head head;
        CURL* handle = curl.get();
        curl_easy_setopt(handle, CURLOPT_URL, target->c_str());
        curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
        // Keeps libcurl from using signals for its timeouts, which is unsuitable with several
        // threads.
        curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(left));
        // The loop follows redirects instead, so that requestable checks each target first.
        curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
        // No credential of any kind: no netrc, no authentication scheme, and
        // the certificate checks on.
        curl_easy_setopt(handle, CURLOPT_NETRC, static_cast<long>(CURL_NETRC_IGNORED));
        curl_easy_setopt(handle, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_NONE));
        curl_easy_setopt(handle, CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_NONE));
        curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(handle, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
        curl_easy_setopt(handle, CURLOPT_FRESH_CONNECT, 1L);
        curl_easy_setopt(handle, CURLOPT_FORBID_REUSE, 1L);
        if (method == "HEAD")
            curl_easy_setopt(handle, CURLOPT_NOBODY, 1L);
        else
            curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
        curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, onHeader);
        curl_easy_setopt(handle, CURLOPT_HEADERDATA, &head);
        curl_easy_setopt(handle, CURLOPT_OPENSOCKETFUNCTION, openSocket);
        curl_easy_setopt(handle, CURLOPT_OPENSOCKETDATA, &head);
        curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, onBody);
        curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, onProgress);
        // libcurl calls onProgress only while this option is 0.
        curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
        const CURLcode code = curl_easy_perform(handle);
        // The deliberate stop in onHeader makes curl_easy_perform return an error, so the head
        // tells success, not code.
        if (!head.complete) {
            // Tested before failureOf, which would turn the resulting failed connection into
            // refused.
            if (!head.socketOpened && head.socketError != 0)
                return {std::nullopt, std::nullopt, EndpointCheckFailure::other};
            long osError = 0;
            curl_easy_getinfo(handle, CURLINFO_OS_ERRNO, &osError);
            return {std::nullopt, std::nullopt, failureOf(code, osError, head.begun)};
        }
        if (head.status < 100 || head.status > 999)
            return {std::nullopt, std::nullopt, EndpointCheckFailure::badResponse};
        const bool redirect = head.status >= 300 && head.status <= 399 && head.location && !head.location->empty();
        // A sixth redirect is not followed: its own 3xx becomes the result, as does a redirect
        // whose target cannot be resolved or asked.
        if (redirect && ++redirects <= redirectLimit) {
            auto next = resolved(*target, *head.location);
            if (next) next = requestable(*next);
            if (next) {
                target = std::move(next);
                continue;
            }
        }
        // Counted from the start of the whole probe, so time spent on earlier redirects is
        // included.
        const double latency = std::chrono::duration<double>(head.at - start).count();
        return {static_cast<int>(head.status), latency, std::nullopt};
    }
}

void EndpointProber::check(const std::string& url, bool useGET, bool retry, Completion completion, Probe probe) {
    if (!probe)
        probe = [](const std::string& address, const std::string& method) {
            return EndpointProber::probe(address, method);
        };
    // Shared by the callbacks of one check. Probe threads read only url and probe; usedGET is read
    // and changed on the main thread, so it needs no lock.
    struct State {
        std::string url;
        bool usedGET;
        bool retry;
        Probe probe;
        Completion completion;
    };
    auto state = std::make_shared<State>(State{url, useGET, retry, std::move(probe), std::move(completion)});
    // Runs one probe on a probe thread and hands its outcome to the main
    // loop; a probe no thread could be started for failed.
    auto run = [](std::shared_ptr<State> state, std::string method, std::function<void(Outcome)> then) {
        const bool started = ProbeThreads::shared().run([state, method = std::move(method), then] {
            Outcome outcome = state->probe(state->url, method);
            platform::RunLoop::main().async([then, outcome] { then(outcome); });
        });
        if (!started)
            platform::RunLoop::main().async([then] {
                then({std::nullopt, std::nullopt, EndpointCheckFailure::other});
            });
    };
    auto finish = [](const std::shared_ptr<State>& state, const Outcome& outcome) {
        // The date is taken when the check finishes, after any fallback or retry.
        state->completion({platform::Date::now(), outcome.status, outcome.latency, outcome.failure}, state->usedGET);
    };
    auto secondChance = [run, finish](std::shared_ptr<State> state, Outcome outcome) {
        // A 500 is an answer without a failure, so it finishes here. A transient failure gets one
        // more try, whose outcome goes straight to finish.
        if (!state->retry || !outcome.failure || !isTransient(*outcome.failure)) return finish(state, outcome);
        platform::RunLoop::main().after(retryDelay, [run, finish, state] {
            run(state, state->usedGET ? "GET" : "HEAD", [finish, state](Outcome again) { finish(state, again); });
        });
    };
    run(state, useGET ? "GET" : "HEAD", [run, secondChance, state](Outcome first) {
        // A server may reject HEAD yet serve GET, so a 4xx or 501 to HEAD is not final until GET
        // has been asked.
        const bool fallback =
            !state->usedGET && first.status && ((*first.status >= 400 && *first.status <= 499) || *first.status == 501);
        if (!fallback) return secondChance(state, first);
        run(state, "GET", [secondChance, state](Outcome got) {
            // HEAD 405 then GET 200 reports usedGET as true; HEAD 404 then GET 404 reports false.
            // Either way the GET's outcome replaces the HEAD's.
            state->usedGET =
                got.status && ((*got.status >= 200 && *got.status <= 399) || *got.status == 405 || *got.status == 501);
            secondChance(state, got);
        });
    });
}

bool EndpointProber::endProbes(double seconds) {
    auto& threads = ProbeThreads::shared();
    // Running transfers see this through onProgress, and queued probes return before opening a
    // connection, so the queue drains quickly.
    threads.ending = true;
    std::unique_lock lock(threads.mutex);
    // The wait gives up the mutex, which the threads need in order to empty the queue and lower
    // running.
    const bool ended =
        threads.ended.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return threads.running == 0; });
    threads.ending = false;
    return ended;
}

}  // namespace pellucor::kit
