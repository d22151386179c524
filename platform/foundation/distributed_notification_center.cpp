/*
 * Carries posts between processes as single datagrams over Unix sockets that share one folder. A
 * post is encoded and sent to each other socket found there, then queued separately for the
 * poster's own observers. On the receiving side a dedicated thread waits on the socket, checks the
 * sender's user id, decodes the bytes and queues the result the same way, so both routes end in
 * one observer list on the main loop. When any setup step fails, the centre drops its socket and
 * keeps working within the process.
 */
#include "platform/foundation/distributed_notification_center.h"

#include "platform/foundation/files.h"
#include "platform/foundation/logger.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/thread_name.h"
#include "platform/foundation/thread_start.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace pellucor::platform {
namespace {

constexpr std::string_view datagramMagic = "PMN1";
// Applies to the name and the object separately, both when posting and when decoding.
constexpr size_t maxTextSize = 16 * 1024;
constexpr std::string_view socketSuffix = ".sock";
const char* const objectKey = "object";

// Least significant byte first, whatever the machine's byte order: 300 is written as 2C 01 00 00.
void putLength(std::string& out, uint32_t n) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((n >> (8 * i)) & 0xFF));
}

std::optional<uint32_t> takeLength(std::string_view& in) {
    if (in.size() < 4) return std::nullopt;
    uint32_t n = 0;
    // The cast through unsigned char stops bytes of 0x80 and above from being sign-extended into
    // the higher bits.
    for (int i = 0; i < 4; ++i)
        n |= static_cast<uint32_t>(static_cast<unsigned char>(in[i])) << (8 * i);
    in.remove_prefix(4);
    return n;
}

std::optional<std::string> takeText(std::string_view& in) {
    const auto n = takeLength(in);
    // The length comes from the sender, so it is compared with what is left before use;
    // remove_prefix beyond the end is undefined.
    if (!n || *n > maxTextSize || *n > in.size()) return std::nullopt;
    std::string text(in.substr(0, *n));
    in.remove_prefix(*n);
    return text;
}

const Logger& notificationsLog() {
    static const Logger logger("app.ostermere.mosaq", "notifications");
    return logger;
}

// A folder only this user can enter: made with mode 0700 when missing, and
// refused when it is a link, belongs to someone else or lets others in. The
// checks are made on a descriptor opened without following a link, so what
// is checked is what is there. Its parent must be ours (or root's) and
// writable by no one else unless sticky: whoever can write there could swap
// our folder for one of theirs after these checks. None when it is fit,
// else why not.
std::optional<std::string> unfitFolder(const std::string& path) {
    // An existing entry is accepted here because the checks below decide whether it is fit.
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return "cannot make " + path + ": " + std::strerror(errno);
    const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return path + " is not a folder of its own (" + std::strerror(errno) + ")";
    struct stat st {};
    const bool looked = fstat(fd, &st) == 0;
    // The descriptor is closed before the results are judged, so none of the returns below can
    // leak it.
    close(fd);
    if (!looked) return "cannot look at " + path;
    if (st.st_uid != getuid()) return path + " belongs to another user";
    if ((st.st_mode & 077) != 0) return path + " lets other users in";
    std::string parent = ".";
    if (const auto slash = path.rfind('/'); slash != std::string::npos) {
        // Skips repeated slashes before the last name: "/a//b" gives "/a", "/b" gives "/", and a
        // path without a slash keeps ".".
        const auto end = path.find_last_not_of('/', slash);
        parent = end == std::string::npos ? "/" : path.substr(0, end + 1);
    }
    struct stat up {};
    if (stat(parent.c_str(), &up) != 0 || !S_ISDIR(up.st_mode)) return parent + " is not a folder";
    if (up.st_uid != getuid() && up.st_uid != 0) return parent + " belongs to another user";
    if ((up.st_mode & 022) != 0 && (up.st_mode & S_ISVTX) == 0) return "others can write in " + parent;
    return std::nullopt;
}

bool fillAddress(const std::string& path, sockaddr_un& address) {
    // Equality is refused too, because the terminating zero must also fit in sun_path.
    if (path.size() >= sizeof address.sun_path) return false;
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

std::string randomHex() {
    unsigned char bytes[6] = {};
    if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
        for (auto& b : bytes)
            b = static_cast<unsigned char>(std::rand());
    }
    // Six bytes make twelve digits plus a terminator. Each snprintf ends its pair with a zero that
    // the next pair overwrites.
    char text[13];
    for (size_t i = 0; i < sizeof bytes; ++i)
        std::snprintf(text + 2 * i, 3, "%02x", bytes[i]);
    return text;
}

}  // namespace

// Held by the centre through a shared_ptr, so that blocks queued on the main loop can keep a weak
// reference and find out whether the centre still exists. A socket of -1 means the centre is off
// the bus.
struct DistributedNotificationCenter::State {
    std::string folder;
    std::string socketName;
    std::string socketPath;
    int socket = -1;
    // An event descriptor, written once by the destructor to get the receiver thread out of poll.
    int wake = -1;
    std::thread receiver;
    NotificationCenter observers;

    // Hands a post to the observers on the main loop.
    static void deliver(const std::weak_ptr<State>& weak, DistributedNotification notification) {
        RunLoop::main().async([weak, notification = std::move(notification)] {
            auto state = weak.lock();
            // The centre may have been destroyed between queueing and running; the post is then
            // dropped.
            if (!state) return;
            UserInfo info;
            // The key is left out when there is no object, which lets observers tell a missing
            // object from an empty one.
            if (notification.object) info.emplace(objectKey, *notification.object);
            state->observers.post(Notification{notification.name, nullptr, std::move(info)});
        });
    }

    // Body of the receiver thread. It runs until the wake descriptor fires or poll fails for a
    // reason other than an interrupting signal; a bad datagram is skipped without ending the loop.
    void receive(const std::weak_ptr<State>& weak) {
        setCurrentThreadName("pellucor.distributed-notifications");
        // The largest valid datagram is 4 + 4 + 16384 + 1 + 4 + 16384 = 32781 bytes, and this
        // holds 32832, so anything truncated cannot be a valid post.
        std::vector<char> buffer(2 * maxTextSize + 64);
        for (;;) {
            pollfd fds[2] = {{socket, POLLIN, 0}, {wake, POLLIN, 0}};
            if (poll(fds, 2, -1) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            // Tested before the socket, so shutdown wins over datagrams still waiting, which are
            // then discarded.
            if (fds[1].revents != 0) return;
            if ((fds[0].revents & POLLIN) == 0) continue;

            iovec io{buffer.data(), buffer.size()};
            alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred))];
            msghdr message{};
            message.msg_iov = &io;
            message.msg_iovlen = 1;
            message.msg_control = control;
            message.msg_controllen = sizeof control;
            // Non-blocking even after poll reported data: a blocking read that found nothing would
            // leave the thread deaf to the wake descriptor.
            const ssize_t n = recvmsg(socket, &message, MSG_DONTWAIT);
            if (n < 0) continue;
            // A cut-off body cannot be decoded, and cut-off control data may have lost the
            // credentials.
            if (message.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) continue;

            // Only this user's processes take part, whatever the folder allows.
            bool sameUser = false;
            // A datagram that carries no credentials leaves `sameUser` false and is dropped.
            for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
                if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_CREDENTIALS) {
                    ucred credentials{};
                    std::memcpy(&credentials, CMSG_DATA(c), sizeof credentials);
                    sameUser = credentials.uid == getuid();
                }
            }
            if (!sameUser) continue;
            if (auto notification = decode(std::string_view(buffer.data(), static_cast<size_t>(n))))
                deliver(weak, std::move(*notification));
        }
    }

    // None when on the bus, else why not.
    std::optional<std::string> connect() {
        if (auto unfit = unfitFolder(folder)) return unfit;
        // The process id alone would not do: one process may hold several centres, and ids are
        // reused after a process ends.
        socketName = std::to_string(getpid()) + "-" + randomHex() + std::string(socketSuffix);
        socketPath = folder + "/" + socketName;
        sockaddr_un address{};
        if (!fillAddress(socketPath, address)) return "the path " + socketPath + " is too long for a socket";
        socket = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (socket < 0) return std::string("cannot make a socket: ") + std::strerror(errno);
        const int on = 1;
        // Credentials are switched on before the bind gives the socket an address, so no datagram
        // can arrive ahead of the setting.
        if (setsockopt(socket, SOL_SOCKET, SO_PASSCRED, &on, sizeof on) != 0 ||
            bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            // The reason is built before close, which may change errno.
            std::string reason = "cannot bind " + socketPath + ": " + std::strerror(errno);
            close(socket);
            socket = -1;
            return reason;
        }
        return std::nullopt;
    }

    void send(const std::string& bytes) {
        DIR* dir = opendir(folder.c_str());
        if (!dir) return;
        while (dirent* entry = readdir(dir)) {
            const std::string_view name = entry->d_name;
            // Our own socket is skipped because post delivers to this process directly; sending
            // here as well would make observers hear it twice.
            if (name == socketName || name.size() <= socketSuffix.size() ||
                name.substr(name.size() - socketSuffix.size()) != socketSuffix)
                continue;
            const std::string path = folder + "/" + std::string(name);
            sockaddr_un address{};
            if (!fillAddress(path, address)) continue;
            // Does not wait for a receiver whose queue is full; that receiver misses the post.
            // ECONNREFUSED means the socket file exists but nothing is bound to it any more.
            if (sendto(socket, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL,
                       reinterpret_cast<sockaddr*>(&address), sizeof address) < 0 &&
                errno == ECONNREFUSED) {
                unlink(path.c_str());  // left behind by a process that ended without cleaning up
            }
        }
        closedir(dir);
    }
};

DistributedNotificationCenter& DistributedNotificationCenter::shared() {
    static auto* center = [] {
        // Never deleted, so the destructor does not run for this centre and its socket file has to
        // be removed by the exit handler below.
        auto* c = new DistributedNotificationCenter(defaultFolder());
        // Constructed before the handler is registered. Exit works in reverse order, so the string
        // is still alive when the handler reads it.
        static std::string path = c->state_->socketPath;
        std::atexit([] {
            if (!path.empty()) unlink(path.c_str());
        });
        return c;
    }();
    return *center;
}

std::string DistributedNotificationCenter::defaultFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // A relative value is ignored, since it would name a different folder in each working
    // directory.
    if (runtime && runtime[0] == '/') return std::string(runtime) + "/pellucor-notifications";
    // Not a shared folder such as /tmp: another user could make our folder
    // there first. The cache folder is made as the platform would (0700).
    const std::string home = userHomeFolder().value_or("");
    if (home.empty()) return "";
    const std::string cache = pathBelow(home, ".cache");
    if (mkdir(cache.c_str(), 0700) != 0 && errno != EEXIST) return "";
    const std::string base = cache + "/pellucor";
    // This call also creates the folder, which is needed because mkdir makes one level at a time.
    if (unfitFolder(base)) return base;  // the centre finds it unfit again, and says why
    return base + "/notifications";
}

// Joins the bus in three steps: socket, wake descriptor, receiver thread. A failure undoes the
// earlier steps, including the socket file, so isConnected is true only when all three succeeded.
DistributedNotificationCenter::DistributedNotificationCenter(std::string folder) : state_(std::make_shared<State>()) {
    state_->folder = std::move(folder);
    auto unfit = state_->folder.empty() ? std::optional<std::string>("there is no home folder") : state_->connect();
    if (unfit) {
        notificationsLog().error("distributed notifications reach only this process: " + *unfit);
        return;
    }
    state_->wake = eventfd(0, EFD_CLOEXEC);
    if (state_->wake < 0) {
        notificationsLog().error("distributed notifications reach only this process: no event descriptor");
        close(state_->socket);
        state_->socket = -1;
        unlink(state_->socketPath.c_str());
        return;
    }
    std::weak_ptr<State> weak = state_;
    // The thread can use a plain pointer because the destructor joins it before the state is
    // released. The weak pointer is for the blocks it queues, which may outlive the centre.
    auto receiver = startThread([state = state_.get(), weak] { state->receive(weak); });
    if (!receiver) {
        notificationsLog().error("distributed notifications reach only this process: " + receiver.error().message);
        close(state_->wake);
        state_->wake = -1;
        close(state_->socket);
        state_->socket = -1;
        unlink(state_->socketPath.c_str());
        return;
    }
    state_->receiver = std::move(*receiver);
}

// The order matters: wake the thread, join it, then close. Closing first would leave the thread
// polling descriptor numbers that could already belong to something else.
DistributedNotificationCenter::~DistributedNotificationCenter() {
    if (state_->receiver.joinable()) {
        const uint64_t one = 1;
        [[maybe_unused]] auto written = write(state_->wake, &one, sizeof one);
        state_->receiver.join();
    }
    if (state_->wake >= 0) close(state_->wake);
    if (state_->socket >= 0) {
        close(state_->socket);
        unlink(state_->socketPath.c_str());
    }
}

bool DistributedNotificationCenter::isConnected() const { return state_->socket >= 0; }

const std::string& DistributedNotificationCenter::folder() const { return state_->folder; }

DistributedNotificationCenter::Token DistributedNotificationCenter::addObserver(std::string name,
                                                                                std::optional<std::string> object,
                                                                                Observer block) {
    if (!block) return {};
    // Objects are compared as text inside the wrapper, so null is passed as the object here. An
    // observer that asks for "a" hears neither a post with "b" nor one with no object.
    return state_->observers.addObserver(
        std::move(name), nullptr, [object = std::move(object), block = std::move(block)](const Notification& n) {
            const std::string* text = n.value<std::string>(objectKey);
            if (object && (!text || *text != *object)) return;
            block(DistributedNotification{n.name, text ? std::optional<std::string>(*text) : std::nullopt});
        });
}

void DistributedNotificationCenter::removeObserver(Token token) { state_->observers.removeObserver(token); }

void DistributedNotificationCenter::post(std::string_view name, std::optional<std::string_view> object, bool) {
    // The same limits as in takeText, so a post that gets through here is not refused for its size
    // by the receivers.
    if (name.empty() || name.size() > maxTextSize || (object && object->size() > maxTextSize)) return;
    if (state_->socket >= 0) state_->send(encode(name, object));
    // Runs whether or not the centre is on the bus. It only queues, so observers have not yet been
    // called from inside post, even when posting from the main loop.
    State::deliver(state_, DistributedNotification{std::string(name),
                                                   object ? std::optional<std::string>(*object) : std::nullopt});
}

// Layout: magic, name length, name, a flag byte, then object length and object if the flag is 1.
// The name "a" with no object takes 4 + 4 + 1 + 1 = 10 bytes; with the object "xy" it takes 16.
std::string DistributedNotificationCenter::encode(std::string_view name, std::optional<std::string_view> object) {
    std::string out(datagramMagic);
    putLength(out, static_cast<uint32_t>(name.size()));
    out.append(name);
    out.push_back(object ? 1 : 0);
    if (object) {
        putLength(out, static_cast<uint32_t>(object->size()));
        out.append(*object);
    }
    return out;
}

std::optional<DistributedNotification> DistributedNotificationCenter::decode(std::string_view bytes) {
    // substr shortens itself on short input, so fewer than four bytes fail the comparison and
    // remove_prefix is not reached.
    if (bytes.substr(0, datagramMagic.size()) != datagramMagic) return std::nullopt;
    bytes.remove_prefix(datagramMagic.size());
    auto name = takeText(bytes);
    // The flag byte must still be there, since front on an empty view is undefined.
    if (!name || name->empty() || bytes.empty()) return std::nullopt;
    const char flag = bytes.front();
    bytes.remove_prefix(1);
    DistributedNotification notification{std::move(*name), std::nullopt};
    if (flag == 1) {
        notification.object = takeText(bytes);
        if (!notification.object) return std::nullopt;
    } else if (flag != 0) {
        return std::nullopt;
    }
    // Leftover bytes make the whole datagram malformed.
    if (!bytes.empty()) return std::nullopt;
    return notification;
}

}  // namespace pellucor::platform
