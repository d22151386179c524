/*
 * Works out why the process started from three clues: a date left in the user defaults, the
 * current Apple event and the system's login records. `detect` gathers them and hands plain values
 * to `resolve`, which touches no system state and so can be run on made-up input. A relaunch is
 * recognised only if `markRelaunch` stored its date before the new process calls `detect`, which
 * uses the mark up. `LaunchWindow::choose` then turns the reason into the first window.
 */
#include "kit/lifecycle/launch_reason.h"

#include <pwd.h>
#include <unistd.h>
#include <utmpx.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "platform/foundation/utf8.h"

namespace pellucor {

namespace {

using platform::Date;
using platform::fourCharCode;

// A fixed-size text field up to its first zero byte, as UTF-8 with each
// byte of an invalid sequence replaced.
std::string decodedField(const char* field, std::size_t size) {
    // A field filled to its last byte has no terminating zero, so the length is bounded by the
    // field's size.
    std::string raw(field, strnlen(field, size));
    if (platform::isWellFormedUtf8(raw)) return raw;
    std::string decoded;
    // Once the field as a whole is malformed, every byte from 0x80 up is replaced, even those of a
    // valid sequence beside the bad one.
    for (unsigned char byte : raw) {
        if (byte < 0x80)
            decoded += static_cast<char>(byte);
        else
            platform::appendUtf8(decoded, 0xFFFD);
    }
    return decoded;
}

std::vector<LoginRecord> systemLoginRecords() {
    std::vector<LoginRecord> records;
    // The database is read through one cursor for the whole process: rewind first, or reading goes
    // on from wherever an earlier walk stopped.
    setutxent();
    while (const utmpx* entry = getutxent()) {
        // `getutxent` may reuse its storage on the next call, so everything is copied out here.
        records.push_back({entry->ut_type, decodedField(entry->ut_line, sizeof entry->ut_line),
                           decodedField(entry->ut_user, sizeof entry->ut_user), entry->ut_tv.tv_sec,
                           entry->ut_tv.tv_usec});
    }
    endutxent();
    return records;
}

std::string systemUserName() {
    // Goes by the effective user; `USER` is only the fallback when the password database has no
    // entry.
    if (const passwd* entry = getpwuid(geteuid()); entry && entry->pw_name) return entry->pw_name;
    const char* user = std::getenv("USER");
    return user ? user : "";
}

struct LoginRecordSourceSlot {
    LaunchReason::LoginRecordSource source;
    std::optional<std::string> userName;
};

// Built on first use. An empty source or name in the slot stands for the system's own.
LoginRecordSourceSlot& loginRecordSource() {
    static LoginRecordSourceSlot slot;
    return slot;
}

}  // namespace

LaunchReason LaunchReason::detect(bool loginItemEnabled, platform::UserDefaults& defaults, Date now) {
    std::optional<Date> mark;
    if (auto stored = defaults.object(relaunchMarkKey); stored && stored->asDate()) mark = *stored->asDate();
    // Removed before anything is decided, so one mark explains at most one launch and a quick
    // second start is not taken for a relaunch too.
    defaults.remove(relaunchMarkKey);
    const bool loginEvent = isLoginItemLaunch(platform::AppleEventManager::currentEvent());
    const std::optional<Date> consoleLogin = latestConsoleLogin();
    return resolve(loginEvent, mark, loginItemEnabled, consoleLogin, now);
}

LaunchReason LaunchReason::resolve(bool loginEvent, std::optional<Date> mark, bool loginItemEnabled,
                                   std::optional<Date> consoleLogin, Date now) {
    // The mark outranks the login clues. Marked 119 seconds ago it counts, 120 seconds ago it does
    // not; a stale mark falls through to the checks below.
    if (mark) {
        const double age = now - *mark;
        if (age >= -futureMarkAllowance && age < relaunchValidity) return relaunch;
    }
    if (loginEvent) return login;
    // For a login start that came without the event. 89 seconds after the login still reads as
    // `login`, 90 as `opened`, and a login dated after `now` is ignored.
    if (loginItemEnabled && consoleLogin) {
        const double age = now - *consoleLogin;
        if (age >= 0 && age < consoleLoginValidity) return login;
    }
    return opened;
}

bool LaunchReason::isLoginItemLaunch(const std::optional<platform::AppleEventDescriptor>& event) {
    if (!event) return false;
    // An ordinary opening sends this event as well; only the login item code in its property data
    // tells the two apart.
    if (event->eventClass != fourCharCode("aevt") || event->eventID != fourCharCode("oapp")) return false;
    return event->enumCodeParameter(fourCharCode("prdt")) == fourCharCode("lgit");
}

std::optional<Date> LaunchReason::latestConsoleLogin(const std::vector<LoginRecord>& records,
                                                     std::string_view userName) {
    std::optional<Date> latest;
    for (const LoginRecord& record : records) {
        // Terminal sessions are user processes too, but on other lines than the console.
        if (record.type != LoginRecord::userProcess || record.line != "console" || record.user != userName) continue;
        const Date time =
            Date::fromUnixTime(static_cast<double>(record.seconds) + static_cast<double>(record.microseconds) / 1e6);
        // Compares times, so the records may come in any order.
        if (!latest || time > *latest) latest = time;
    }
    return latest;
}

std::optional<Date> LaunchReason::latestConsoleLogin() {
    const LoginRecordSourceSlot& slot = loginRecordSource();
    const std::string user = slot.userName.value_or(systemUserName());
    // Source and name fall back separately: a replaced name is also looked up in the system's
    // records.
    return latestConsoleLogin(slot.source ? slot.source() : systemLoginRecords(), user);
}

void LaunchReason::setLoginRecordSource(LoginRecordSource source, std::optional<std::string> userName) {
    // Both halves are overwritten, so leaving out the name also drops one set earlier.
    loginRecordSource() = {std::move(source), std::move(userName)};
}

void LaunchReason::markRelaunch(platform::UserDefaults& defaults, Date date) {
    defaults.set(relaunchMarkKey, platform::PropertyValue(date));
}

bool LaunchReason::argumentFlag(std::string_view key) {
    const platform::PropertyDictionary arguments = platform::UserDefaults::launchArguments();
    auto found = arguments.find(std::string(key));
    if (found == arguments.end()) return false;
    const platform::PropertyValue& value = found->second;
    // Text and numbers differ: the text "2" is false, while the number 2 is true.
    if (const std::string* text = value.asString()) {
        std::string lower = *text;
        // Takes `unsigned char` because `tolower` is undefined for negative values other than EOF.
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
        return lower == "yes" || lower == "true" || lower == "1";
    }
    if (const bool* flag = value.asBool()) return *flag;
    if (const std::int64_t* number = value.asInteger()) return *number != 0;
    if (const double* number = value.asReal()) return *number != 0;
    return false;
}

LaunchWindow LaunchWindow::choose(bool welcomeFinished, bool wantsWindow, LaunchReason reason) {
    // Login and relaunch starts stay without a window even if the welcome was never finished.
    if (reason != LaunchReason::opened) return nothing;
    if (!wantsWindow) return nothing;
    return welcomeFinished ? settings : welcome;
}

}  // namespace pellucor
