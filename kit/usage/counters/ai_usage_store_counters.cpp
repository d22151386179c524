/*
 * Queries two SQLite stores and turns their rows into tokens per minute. Each count opens the
 * database, runs a full or an incremental query, notes the outcome in its progress and sums what
 * it holds, so a failed count still returns the earlier totals, less what has passed the horizon.
 * Full results are gathered aside and swapped in on completion, while incremental ones go straight
 * into the kept state. OpenCode resumes by time and replaces by id; Copilot resumes by row id and
 * adds.
 */
#include "kit/usage/counters/ai_usage_store_counters.h"

#include "kit/usage/counters/ai_usage_database.h"
#include "kit/usage/counters/ai_usage_files.h"

namespace pellucor::kit {

using platform::Date;

namespace {

// Each part needs its own COALESCE: json_extract gives NULL for a missing member, and one NULL
// would make the whole sum NULL.
#define AI_USAGE_TOKEN_SUM                                                                                           \
    "COALESCE(json_extract(data, '$.tokens.input'), 0) + COALESCE(json_extract(data, '$.tokens.output'), 0)\n"       \
    "+ COALESCE(json_extract(data, '$.tokens.reasoning'), 0) + COALESCE(json_extract(data, '$.tokens.cache.read'), " \
    "0)\n"                                                                                                           \
    "+ COALESCE(json_extract(data, '$.tokens.cache.write'), 0)"

constexpr const char* openCodeFull = "SELECT id, time_created, " AI_USAGE_TOKEN_SUM
                                     " FROM message WHERE time_created >= ?1 AND "
                                     "json_extract(data, '$.role') = 'assistant'";
// Narrowed by the session's update time, not the message's creation, so a reply created earlier
// whose numbers have grown since is found again. ?1 is the horizon and ?2 the session bound, both
// in milliseconds.
constexpr const char* openCodeRecent =
    "SELECT id, time_created, " AI_USAGE_TOKEN_SUM
    " FROM message\n"
    "WHERE session_id IN (SELECT id FROM session WHERE time_updated >= ?2) AND time_created >= ?1 AND "
    "json_extract(data, '$.role') = 'assistant'";
// strftime yields text, which SQLite sorts after every integer, so without the CAST the horizon
// would let all dated rows through. A date it cannot parse gives NULL and the row is left out.
constexpr const char* copilotEvents =
    "SELECT id, CAST(strftime('%s', created_at) AS INTEGER), COALESCE(input_tokens, 0) + COALESCE(output_tokens, 0)\n"
    "FROM assistant_usage_events WHERE id > ?1 AND CAST(strftime('%s', created_at) AS INTEGER) >= ?2";

#undef AI_USAGE_TOKEN_SUM

// "/a/b.db" gives "/a", "/b.db" gives "/" and a bare "b.db" gives ".".
std::string folderOf(const std::string& file) {
    const auto slash = file.rfind('/');
    return slash == std::string::npos ? "." : file.substr(0, slash == 0 ? 1 : slash);
}

std::int64_t milliseconds(double seconds) { return static_cast<std::int64_t>(std::trunc(seconds * 1000)); }

// What the code that ended a count's reading says of it: none when it
// completed. A store of another shape (a table or column missing) is
// `otherShape`: Copilot's books nothing before its first event, OpenCode's
// cannot be read.
std::optional<AIUsageUnread> outcomeOf(int code, std::optional<AIUsageUnread> otherShape = std::nullopt) {
    // Extended codes carry the primary one in their low byte: SQLITE_BUSY_SNAPSHOT, 517, becomes
    // 5, SQLITE_BUSY.
    const int primary = code & 0xff;
    if (code == SQLITE_DONE) return std::nullopt;
    if (primary == SQLITE_ERROR) return otherShape;
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) return AIUsageUnread::storeBusy;
    return AIUsageUnread::storeUnreadable;
}

AIUsageUnread outcomeOf(AIUsageDatabase::Refusal refusal) {
    using Refusal = AIUsageDatabase::Refusal;
    // There is no default label, so a compiler can warn when a new Refusal has no case here.
    switch (refusal) {
        case Refusal::notAFile:
            return AIUsageUnread::storeNotAFile;
        case Refusal::walNotAFile:
            return AIUsageUnread::walNotAFile;
        case Refusal::shmNotAFile:
            return AIUsageUnread::shmNotAFile;
        case Refusal::journalNotAFile:
            return AIUsageUnread::journalNotAFile;
        case Refusal::notPermitted:
            return AIUsageUnread::storeNotPermitted;
        case Refusal::walNotPermitted:
            return AIUsageUnread::walNotPermitted;
        case Refusal::shmNotPermitted:
            return AIUsageUnread::shmNotPermitted;
        case Refusal::journalNotPermitted:
            return AIUsageUnread::journalNotPermitted;
        case Refusal::cannotOpen:
            break;
    }
    return AIUsageUnread::storeUnreadable;
}

}  // namespace

// A failure after a completed count does not clear completed_, because the totals of that count
// are still held and remain a figure.
void AIUsageStoreProgress::note(std::optional<AIUsageUnread> outcome) {
    if (outcome) {
        last_ = *outcome;
    } else {
        completed_ = true;
    }
}

std::optional<AIUsageUnread> AIUsageStoreProgress::unread() const {
    if (completed_) return std::nullopt;
    return last_;
}

AIUsageOpenCodeCounter::AIUsageOpenCodeCounter(std::string database)
    : database_(std::move(database)), queue_("app.ostermere.ai-usage.opencode") {}

std::vector<std::string> AIUsageOpenCodeCounter::watchPaths() const { return {folderOf(database_)}; }

bool AIUsageOpenCodeCounter::isRelevant(const std::string& path) const {
    // In WAL mode a commit lands in the "-wal" file first, so watching the database file alone
    // would notice it only at a checkpoint.
    return aiUsageEndsWith(path, "/opencode.db") || aiUsageEndsWith(path, "/opencode.db-wal");
}

// Without lastAsked_ the next count is a full one, even when it is given changed paths.
void AIUsageOpenCodeCounter::reset() {
    replies_.replies.clear();
    lastAsked_.reset();
    progress_.reset();
}

AIUsageTokenUse AIUsageOpenCodeCounter::count(const std::optional<Paths>& changed, Date now) {
    const double horizon = AIUsageTokenUse::countingHorizon(now);
    const std::int64_t nowMilliseconds = milliseconds(now.unixTime());
    AIUsageDatabase::Refusal refusal{};
    if (auto database = AIUsageDatabase::open(database_, &refusal)) {
        const bool full = !changed || !lastAsked_;
        // A full count is built aside and adopted only once its query ran to
        // its end: a writer's lock past the busy time-out keeps the last totals.
        AIUsageReplies fresh;
        // An incremental query that stops midway may leave some rows booked. That is harmless:
        // lastAsked_ stays put, the next query covers them again, and book replaces by id.
        AIUsageReplies& into = full ? fresh : replies_;
        std::vector<std::int64_t> parameters{milliseconds(horizon)};
        // Reaches ten minutes (600000 ms) back before the last completed count, so sessions
        // updated around that moment are asked for again.
        if (!full) parameters.push_back(*lastAsked_ - 600000);
        const auto code =
            database->query(full ? openCodeFull : openCodeRecent, parameters, [&](const AIUsageDatabase::Row& row) {
                if (row.isNull(0)) return;
                const std::int64_t tokens = row.integer(2);
                if (tokens <= 0) return;
                // time_created is in milliseconds, so 1767225600000 / 60000 gives minute 29453760.
                into.book(row.text(0), row.integer(1) / 60000, tokens);
            });
        if (code == SQLITE_DONE) {
            if (full) replies_ = std::move(fresh);
            // The time given to the count, not the time its query ended, so updates made during
            // the query fall within the next one's range.
            lastAsked_ = nowMilliseconds;
        }
        progress_.note(outcomeOf(code, AIUsageUnread::storeOtherShape));
    } else {
        progress_.note(outcomeOf(refusal));
    }
    return AIUsageTokenUse::fromMinutes(replies_.minutes(aiUsageUnixMinute(horizon)), AIUsageTokenUse::startOfWeek(now),
                                        now);
}

AIUsageCopilotCounter::AIUsageCopilotCounter(std::string database)
    : database_(std::move(database)), queue_("app.ostermere.ai-usage.copilot") {}

std::vector<std::string> AIUsageCopilotCounter::watchPaths() const { return {folderOf(database_)}; }

bool AIUsageCopilotCounter::isRelevant(const std::string& path) const {
    return aiUsageEndsWith(path, "/session-store.db") || aiUsageEndsWith(path, "/session-store.db-wal");
}

// Totals and row id must be cleared together: with only lastRow_ at 0, the next incremental count
// would add every event a second time.
void AIUsageCopilotCounter::reset() {
    minutes_.clear();
    lastRow_ = 0;
    progress_.reset();
}

AIUsageTokenUse AIUsageCopilotCounter::count(const std::optional<Paths>& changed, Date now) {
    const double horizon = AIUsageTokenUse::countingHorizon(now);
    AIUsageDatabase::Refusal refusal{};
    auto database = AIUsageDatabase::open(database_, &refusal);
    // Stays SQLITE_DONE unless hasTable or the query puts another code here.
    int code = SQLITE_DONE;
    const auto hasEvents = database ? database->hasTable("assistant_usage_events", &code) : std::nullopt;
    // Without the table the count completes with nothing booked.
    if (hasEvents.value_or(false)) {
        // As for OpenCode: a full count replaces the totals only once complete.
        const bool full = !changed;
        AIUsageMinutes fresh;
        std::int64_t freshRow = 0;
        AIUsageMinutes& into = full ? fresh : minutes_;
        // Total and row id are picked as a pair, so an incremental count moves both in the same
        // callback and a query that stops early does not add its booked rows again.
        std::int64_t& row = full ? freshRow : lastRow_;
        code = database->query(copilotEvents, {row, static_cast<std::int64_t>(std::trunc(horizon))},
                               [&](const AIUsageDatabase::Row& event) {
                                   const std::int64_t tokens = event.integer(2);
                                   if (tokens > 0) {
                                       auto& bucket = into[aiUsageUnixMinute(static_cast<double>(event.integer(1)))];
                                       bucket = aiUsageSaturatingAdd(bucket, tokens);
                                   }
                                   // Outside the token test, so that events without tokens are
                                   // passed over for good too.
                                   row = std::max(row, event.integer(0));
                               });
        if (full && code == SQLITE_DONE) {
            minutes_ = std::move(fresh);
            lastRow_ = freshRow;
        }
    }
    // If the database did not open, code still says done, so the refusal has to be reported
    // instead or the count would pass for completed.
    progress_.note(database ? outcomeOf(code) : outcomeOf(refusal));
    // Runs after failed counts too, so old minutes leave the totals even while the store cannot be
    // read.
    minutes_.erase(minutes_.begin(), minutes_.lower_bound(aiUsageUnixMinute(horizon)));
    return AIUsageTokenUse::fromMinutes(minutes_, AIUsageTokenUse::startOfWeek(now), now);
}

}  // namespace pellucor::kit
