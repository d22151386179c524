/*
 * Turns the demands that clients set by key into file watches, queued reads and one snapshot. A
 * demand or a wake or pause event leads to update, which starts or stops watching, then brings the
 * token slots and the Codex timer into line. File changes schedule a limits read or a token count.
 * That work runs on the queue of the reader, a counter or Codex and hands its result to the main
 * loop, where an apply method edits a copy of the snapshot and publishes it. Closures carry a weak
 * engine pointer across, and generation_ tells results begun before a reset from current ones.
 */
#include "kit/usage/engine/ai_usage_engine.h"

#include <algorithm>

#include "kit/usage/counters/ai_usage_claude_counter.h"
#include "kit/usage/counters/ai_usage_droid_counter.h"
#include "kit/usage/counters/ai_usage_gemini_counter.h"
#include "kit/usage/counters/ai_usage_store_counters.h"
#include "kit/usage/limits/ai_usage_codex_app_server.h"
#include "kit/usage/limits/ai_usage_status_line.h"

namespace pellucor::kit {

using platform::Date;
using Tokens = AIUsageEngine::Demand::Tokens;

namespace {

const char* boolean(bool value) { return value ? "true" : "false"; }

// Queued work may hold the last reference to a reader or counter; it is let
// go on the main loop, since a queue cannot end itself.
template <typename T>
void releaseOnMain(platform::RunLoop& loop, std::shared_ptr<T> held) {
    // The capture does all the work: the reference goes when the loop lets go of the closure, so
    // the body stays empty.
    loop.async([held = std::move(held)] {});
}

}  // namespace

// The bounds follow the enumerators 0 to 2, so -1 and 3 give nullopt. A new enumerator needs the
// upper bound raised with it.
std::optional<Tokens> AIUsageEngine::Demand::tokensFromRawValue(int raw) {
    if (raw < 0 || raw > 2) return std::nullopt;
    return static_cast<Tokens>(raw);
}

std::string_view AIUsageEngine::Demand::caseName(Tokens tokens) {
    switch (tokens) {
        case Tokens::never:
            return "never";
        case Tokens::whenLimitsUnknown:
            return "whenLimitsUnknown";
        case Tokens::always:
            return "always";
    }
    // Reached only by a value that matches no enumerator, such as one made by a cast.
    return "never";
}

// Codex gets no counter, so with this factory it has no token slot; its figures come from the
// reader and the app-server instead.
std::shared_ptr<AIUsageTokenCounter> AIUsageEngine::makeCounter(AIUsageTool tool, const AIUsageHome& home) {
    switch (tool.value()) {
        case AIUsageTool::claude:
            return std::make_shared<AIUsageClaudeCounter>(home / ".claude/projects");
        case AIUsageTool::codex:
            return nullptr;
        case AIUsageTool::gemini:
            return std::make_shared<AIUsageGeminiCounter>(home / ".gemini/tmp");
        case AIUsageTool::opencode:
            return std::make_shared<AIUsageOpenCodeCounter>(home / ".local/share/opencode/opencode.db");
        case AIUsageTool::copilot:
            return std::make_shared<AIUsageCopilotCounter>(home / ".copilot/session-store.db");
        case AIUsageTool::droid:
            return std::make_shared<AIUsageDroidCounter>(home / ".factory/sessions");
    }
    return nullptr;
}

std::shared_ptr<AIUsageEngine> AIUsageEngine::make(Configuration configuration) {
    return make(std::move(configuration), Services{});
}

// Registration waits until the shared_ptr owns the engine. Inside the constructor weak_from_this
// would still be empty, and the activity callbacks would never find the engine.
std::shared_ptr<AIUsageEngine> AIUsageEngine::make(Configuration configuration, Services services) {
    std::shared_ptr<AIUsageEngine> engine(new AIUsageEngine(std::move(configuration), std::move(services)));
    engine->registerActivity();
    return engine;
}

// The initialisers for activity_ and reader_ read services_, so services_ must stay declared
// before them in the class.
AIUsageEngine::AIUsageEngine(Configuration configuration, Services services)
    : configuration_(std::move(configuration)),
      services_(std::move(services)),
      activity_(services_.activity ? *services_.activity : PellucorActivity::shared()),
      loop_(platform::RunLoop::main()),
      reader_(std::make_shared<AIUsageReader>(services_.home)),
      codexQueue_(std::make_unique<platform::SerialQueue>("app.ostermere.ai-usage.codex")) {
    // The defaults have to be in place before the loop below, which calls makeCounter for each
    // configured tool.
    if (!services_.makeCounter) services_.makeCounter = &AIUsageEngine::makeCounter;
    if (!services_.codexExecutable) services_.codexExecutable = &AIUsageCodex::executable;
    if (!services_.askAppServer) {
        services_.askAppServer = [](const std::string& executable, const std::string& name, const std::string& title,
                                    const AIUsageHome& home) {
            return AIUsageCodex::askAppServer(executable, name, title, home);
        };
    }
    for (const auto tool : configuration_.tools) {
        // A tool whose factory returns null gets no slot. Code that looks in slots_ takes a
        // missing entry to mean that the tool has no token counts.
        if (auto counter = services_.makeCounter(tool, services_.home)) {
            TokenSlot slot;
            slot.counter = std::move(counter);
            slots_[tool] = std::move(slot);
        }
    }
}

// Work already on a queue is not cancelled here. It holds its own reader or counter and a weak
// engine pointer, so its result finds no engine on the main loop and is dropped.
AIUsageEngine::~AIUsageEngine() {
    tokensCheck_.invalidate();
    codexReset_.invalidate();
    limitsWork_.cancel();
    for (auto& [tool, slot] : slots_)
        slot.work.cancel();
}

// Both events call the same update, which compares isAwake with watching_ and so works out for
// itself whether to start or stop.
void AIUsageEngine::registerActivity() {
    std::weak_ptr<AIUsageEngine> engine = weak();
    activity_.onWake([engine] {
        if (auto strong = engine.lock()) strong->update();
    });
    activity_.onPause([engine] {
        if (auto strong = engine.lock()) strong->update();
    });
}

bool AIUsageEngine::isAwake() const { return activity_.isActive(); }

bool AIUsageEngine::configured(AIUsageTool tool) const {
    return std::find(configuration_.tools.begin(), configuration_.tools.end(), tool) != configuration_.tools.end();
}

void AIUsageEngine::publish(const AIUsageSnapshot& next) {
    if (!(next == *snapshot)) snapshot.set(next);
}

// Takes the strongest token wish and asks Codex if one client wants it. For example {never, true}
// and {whenLimitsUnknown, false} combine to {whenLimitsUnknown, true}. std::max relies on the
// enumerators being numbered from weakest to strongest. With no demands the result is never and
// false.
AIUsageEngine::Demand AIUsageEngine::demand() const {
    Demand combined;
    for (const auto& [key, demand] : demands_) {
        combined.tokens = std::max(combined.tokens, demand.tokens);
        combined.asksCodex = combined.asksCodex || demand.asksCodex;
    }
    return combined;
}

bool AIUsageEngine::isRunning() const { return !demands_.empty() && isAwake(); }

// False until a limits read has been applied. A tool enters counted even when its count could not
// complete, so a store that cannot be read does not hold this back; a tool whose tokens no demand
// wants does, until it has been counted.
bool AIUsageEngine::hasLookedEverywhere() const {
    const auto& shown = *snapshot;
    if (!shown.looked) return false;
    for (const auto tool : shown.installed) {
        if (slots_.contains(tool) && !shown.counted.contains(tool)) return false;
    }
    const bool codex =
        std::find(shown.installed.begin(), shown.installed.end(), AIUsageTool::codex) != shown.installed.end();
    return !codex || shown.codexChecked;
}

// An empty demand removes the key. Codex is asked at once only when this key goes from not asking
// to asking, so setting the same demand again does not trigger another ask.
void AIUsageEngine::setDemand(std::optional<Demand> demand, const std::string& key) {
    const auto previous = demands_.find(key);
    // Read before the assignment below, which overwrites the entry that `previous` points at.
    const bool askedBefore = previous != demands_.end() && previous->second.asksCodex;
    if (demand) {
        demands_[key] = *demand;
    } else if (previous != demands_.end()) {
        demands_.erase(previous);
    }
    update();
    if (demand && demand->asksCodex && !askedBefore) askCodex();
}

// With no demands left, update stops the watches, makes the slots inactive and clears the timers.
// The last snapshot stays published.
void AIUsageEngine::removeAllDemands() {
    if (demands_.empty()) return;
    demands_.clear();
    update();
}

// Clearing codexAsked_ lifts the one-minute limit for the ask below, though an ask still in flight
// blocks a second one.
void AIUsageEngine::refresh() {
    codexAsked_.reset();
    auto reader = reader_;
    // Queued ahead of the read that scheduleLimits starts, since that read reaches the reader's
    // queue only after a turn of the main loop.
    reader->queue().async([reader, loop = &loop_]() mutable {
        reader->forgetStamps();
        releaseOnMain(*loop, std::move(reader));
    });
    scheduleLimits(0);
    if (demand().asksCodex) askCodex();
    for (auto& [tool, slot] : slots_) {
        if (!slot.active) continue;
        // No set at all differs from an empty one: it tells the counter that the changed paths are
        // not known, as after a rescan notice.
        slot.changed.reset();
        scheduleCount(tool, 0);
    }
}

// The limits part of refresh alone: it neither asks Codex nor schedules the token counts itself.
void AIUsageEngine::reloadLimits() {
    auto reader = reader_;
    reader->queue().async([reader, loop = &loop_]() mutable {
        reader->forgetStamps();
        releaseOnMain(*loop, std::move(reader));
    });
    scheduleLimits(0);
}

void AIUsageEngine::reset() {
    // Reads, counts and asks in flight carry the old number, so their apply methods drop the
    // figures but still clear their in-flight flags.
    ++generation_;
    codexAsked_.reset();
    for (auto& [tool, slot] : slots_) {
        // The slot's figures must go along with the snapshot. Otherwise the next limits read would
        // copy the old ones into a new report through showTokens.
        slot.use.reset();
        slot.unread.reset();
        slot.changed.reset();
        auto counter = slot.counter;
        // Done on the counter's own queue, where count also runs, so the counter's state is not
        // changed from the main thread under a running count.
        counter->queue().async([counter, loop = &loop_]() mutable {
            counter->reset();
            releaseOnMain(*loop, std::move(counter));
        });
    }
    publish(AIUsageSnapshot{});
    auto reader = reader_;
    reader->queue().async([reader, loop = &loop_]() mutable {
        reader->forgetAll();
        releaseOnMain(*loop, std::move(reader));
    });
}

// Can be called at any time: watching starts or stops only on a change of state. The two calls at
// the end run regardless, because a demand may change its token or Codex wish while watching goes
// on.
void AIUsageEngine::update() {
    const bool wanted = !demands_.empty() && isAwake();
    if (wanted && !watching_) {
        startWatching();
        scheduleLimits(0);
    } else if (!wanted && watching_) {
        stopWatching();
    }
    syncTokenSlots();
    scheduleCodexReset();
}

void AIUsageEngine::startWatching() {
    watching_ = true;
    std::weak_ptr<AIUsageEngine> engine = weak();
    const auto changed = [engine] {
        if (auto strong = engine.lock()) strong->limitsFileChanged();
    };
    // Both watches are built first but started and kept only when Claude is configured; otherwise
    // they end with this scope.
    auto config = std::make_unique<AIUsageFileWatch>(services_.home / ".claude.json", changed, loop_);
    auto settings = std::make_unique<AIUsageFileWatch>(services_.home / ".claude/settings.json", changed, loop_);
    if (configured(AIUsageTool::claude)) {
        config->start();
        settings->start();
        configWatch_ = std::move(config);
        settingsWatch_ = std::move(settings);
        claudeFolderWatch_ = std::make_unique<AIUsageFileWatch>(services_.home / ".claude", changed, loop_);
        claudeFolderWatch_->start();
    }
    startCodexWatch();
}

// codexWatch_ is set only after a successful start, so null also means "try again". applyLimits
// calls this after each applied read that finds Codex installed, which covers a first start that
// failed.
void AIUsageEngine::startCodexWatch() {
    if (codexWatch_ || !configured(AIUsageTool::codex)) return;
    std::weak_ptr<AIUsageEngine> engine = weak();
    auto watch = std::make_unique<AIUsageFolderWatch>(
        std::vector<std::string>{services_.home / ".codex/sessions"}, 3,
        [engine](const std::vector<std::string>& paths, bool mustRescan) {
            if (auto strong = engine.lock()) strong->codexFolderChanged(paths, mustRescan);
        },
        loop_);
    if (watch->start()) codexWatch_ = std::move(watch);
}

// Leaves the token slots to syncTokenSlots, which update calls next. A limits read already on the
// queue runs on, and its result is still applied if a demand remains.
void AIUsageEngine::stopWatching() {
    watching_ = false;
    configWatch_.reset();
    settingsWatch_.reset();
    claudeFolderWatch_.reset();
    bridgeWatch_.reset();
    seenWatch_.reset();
    bridgeState_.reset();
    codexWatch_.reset();
    limitsWork_.cancel();
}

// Runs after each applied limits read, so working watches are kept and not rebuilt every time.
// Both are made anew if either has no folder source or scriptMissing has changed. No state, a
// state that is not connected or a stopped engine drops them.
void AIUsageEngine::updateBridgeWatches(const std::optional<AIUsageStatusLineState>& state) {
    if (state && state->connected && watching_) {
        const bool keep = bridgeWatch_ && seenWatch_ && bridgeWatch_->hasFolderSource() &&
                          seenWatch_->hasFolderSource() && bridgeState_ &&
                          state->scriptMissing == bridgeState_->scriptMissing;
        if (!keep) {
            std::weak_ptr<AIUsageEngine> engine = weak();
            const auto changed = [engine] {
                if (auto strong = engine.lock()) strong->limitsFileChanged();
            };
            bridgeWatch_ =
                std::make_unique<AIUsageFileWatch>(AIUsageStatusLine::limitsURL(services_.home), changed, loop_);
            seenWatch_ = std::make_unique<AIUsageFileWatch>(AIUsageStatusLine::seenURL(services_.home), changed, loop_);
            bridgeWatch_->start();
            seenWatch_->start();
        }
        bridgeState_ = state;
        return;
    }
    bridgeWatch_.reset();
    seenWatch_.reset();
    bridgeState_.reset();
}

// Every call replaces the pending read, so a burst of changes leads to one read a second after the
// last of them.
void AIUsageEngine::limitsFileChanged() { scheduleLimits(1); }

// Keeps the last .jsonl path of the batch as a hint for the next read: from a.jsonl, b.jsonl,
// c.tmp it takes b.jsonl. On a rescan notice the paths are passed over and an earlier hint stays.
void AIUsageEngine::codexFolderChanged(const std::vector<std::string>& paths, bool mustRescan) {
    if (!mustRescan) {
        for (auto path = paths.rbegin(); path != paths.rend(); ++path) {
            // The size test comes first because size() - 6 would wrap round for a shorter path.
            if (path->size() >= 6 && path->compare(path->size() - 6, 6, ".jsonl") == 0) {
                codexHint_ = *path;
                break;
            }
        }
    }
    scheduleLimits(1);
}

// At most one read is pending. The newest call decides its time, so a delay of 0 brings a waiting
// read forward.
void AIUsageEngine::scheduleLimits(double delay) {
    if (demands_.empty() || !isAwake()) return;
    limitsWork_.cancel();
    std::weak_ptr<AIUsageEngine> engine = weak();
    limitsWork_ = loop_.after(delay, [engine] {
        if (auto strong = engine.lock()) strong->readLimitsNow();
    });
}

void AIUsageEngine::readLimitsNow() {
    // Checked again because the demands may have gone, or the Mac may have paused, since the read
    // was scheduled.
    if (demands_.empty() || !isAwake()) return;
    // One read at a time. Requests that come during it, however many, fold into a single further
    // read that applyLimits starts.
    if (readingLimits_) {
        limitsAgain_ = true;
        return;
    }
    readingLimits_ = true;
    ++counts_.limits;
    // Taking the hint out means it serves one read; a change that arrives during the read leaves a
    // new one for the next.
    const auto hint = std::exchange(codexHint_, std::nullopt);
    const long generation = generation_;
    auto reader = reader_;
    std::weak_ptr<AIUsageEngine> engine = weak();
    reader->queue().async([reader, engine, hint, generation, tools = configuration_.tools, loop = &loop_]() mutable {
        auto limits = reader->readLimits(tools, hint);
        // The reader moves into the closure for the main loop, so that a last reference to it ends
        // there and not on its own queue.
        loop->async([engine, limits = std::move(limits), generation, reader = std::move(reader)] {
            if (auto strong = engine.lock()) strong->applyLimits(limits, generation);
        });
    });
}

void AIUsageEngine::applyLimits(const AIUsageReader::Limits& limits, long generation) {
    // Cleared before the generation test. If a reset came during the read and the flag stayed set,
    // no later read could begin.
    readingLimits_ = false;
    if (generation == generation_ && !demands_.empty()) {
        AIUsageSnapshot next = *snapshot;
        next.looked = true;
        next.installed.clear();
        // Going through the configured tools gives installed their order, whatever order the read
        // found them in.
        for (const auto tool : configuration_.tools) {
            if (limits.installed.contains(tool)) next.installed.push_back(tool);
        }
        next.claudeStatusLine = limits.statusLine;
        const bool claudeInstalled = limits.installed.contains(AIUsageTool::claude);
        if (claudeInstalled && limits.claude) {
            AIUsageReport claude = *limits.claude;
            const auto slot = slots_.find(AIUsageTool::claude);
            // The new report replaces the old one whole, so the slot's token figures are put in
            // again; without this a limits read would wipe them.
            if (slot != slots_.end()) showTokens(slot->second, claude);
            next.reports.insert_or_assign(AIUsageTool::claude, std::move(claude));
        } else {
            next.reports.erase(AIUsageTool::claude);
        }
        if (limits.installed.contains(AIUsageTool::codex)) {
            next.codexChecked = true;
            const auto existing = next.reports.find(AIUsageTool::codex);
            // When the read has no Codex report, an earlier one stays and only its lastActive is
            // renewed below.
            if (limits.codex) {
                std::optional<AIUsageReport> before;
                if (existing != next.reports.end()) before = existing->second;
                next.reports.insert_or_assign(AIUsageTool::codex, mergeCodex(before, *limits.codex));
            }
            if (auto codex = next.reports.find(AIUsageTool::codex); codex != next.reports.end()) {
                codex->second.lastActive = limits.codexLastActive;
            }
        } else {
            next.reports.erase(AIUsageTool::codex);
        }
        for (const auto tool : AIUsageTool::tokenTools()) {
            if (!configured(tool)) continue;
            if (!limits.installed.contains(tool)) {
                next.reports.erase(tool);
            } else if (!next.reports.contains(tool)) {
                // Gives an installed tool an entry before its first count has ended. A report that
                // is already there is left alone, since applyCount keeps its figures current.
                AIUsageReport placeholder = AIUsageReport::placeholder(tool);
                if (const auto slot = slots_.find(tool); slot != slots_.end()) showTokens(slot->second, placeholder);
                next.reports.emplace(tool, std::move(placeholder));
            }
        }
        // Must come before the calls below: syncTokenSlots and scheduleCodexReset read the
        // published snapshot, not `next`.
        publish(next);
        updateBridgeWatches(claudeInstalled ? std::optional(limits.statusLine) : std::nullopt);
        if (limits.installed.contains(AIUsageTool::codex) && watching_) startCodexWatch();
        syncTokenSlots();
        scheduleCodexReset();
    }
    // Runs even when the result was dropped, so a change noticed during a read that a reset
    // outdated still gets its own read.
    if (limitsAgain_) {
        limitsAgain_ = false;
        scheduleLimits(0);
    }
}

// whenLimitsUnknown holds back Claude alone; other installed tools are counted as under always.
// Claude is counted when it has no report or when its short or long limit is missing at `now`, so
// one known limit of the two is not enough to stop the count.
bool AIUsageEngine::wantsTokens(AIUsageTool tool, Date now) const {
    if (demands_.empty() || !isAwake() || !snapshot->looked) return false;
    if (std::find(snapshot->installed.begin(), snapshot->installed.end(), tool) == snapshot->installed.end()) {
        return false;
    }
    const Tokens tokens = demand().tokens;
    if (tokens == Tokens::never) return false;
    if (tokens == Tokens::always || tool != AIUsageTool::claude) return true;
    const auto claude = snapshot->reports.find(AIUsageTool::claude);
    return claude == snapshot->reports.end() || !claude->second.shortLimit(now) || !claude->second.longLimit(now);
}

// Brings each slot's active state into line with wantsTokens. It also sets a timer for the case
// where Claude's limits are known and so hold its count back: once a limit resets the answer may
// change with no file touched.
void AIUsageEngine::syncTokenSlots() {
    const Date now = Date::now();
    tokensCheck_.invalidate();
    tokensCheck_ = {};
    const auto claudeSlot = slots_.find(AIUsageTool::claude);
    if (!demands_.empty() && isAwake() && demand().tokens == Tokens::whenLimitsUnknown && claudeSlot != slots_.end() &&
        !wantsTokens(AIUsageTool::claude, now)) {
        if (const auto claude = snapshot->reports.find(AIUsageTool::claude); claude != snapshot->reports.end()) {
            std::optional<Date> earliest;
            for (const auto& limit : claude->second.limits) {
                if (limit.resetsAt && *limit.resetsAt > now && (!earliest || *limit.resetsAt < *earliest)) {
                    earliest = limit.resetsAt;
                }
            }
            if (earliest) {
                std::weak_ptr<AIUsageEngine> engine = weak();
                // One second past the reset, so the check sees it as over: a reset 30 seconds
                // ahead gives 31 seconds.
                tokensCheck_ = loop_.at(now + std::max(*earliest - now + 1, 1.0), 0, [engine] {
                    if (auto strong = engine.lock()) strong->syncTokenSlots();
                });
            }
        }
    }
    for (auto& [tool, slot] : slots_) {
        const bool want = wantsTokens(tool, now);
        if (want && !slot.active) {
            slot.active = true;
            std::weak_ptr<AIUsageEngine> engine = weak();
            const AIUsageTool counted = tool;
            auto watch = std::make_unique<AIUsageFolderWatch>(
                slot.counter->watchPaths(), slot.counter->latency(),
                [engine, counted](const std::vector<std::string>& paths, bool mustRescan) {
                    if (auto strong = engine.lock()) strong->tokenFolderChanged(counted, paths, mustRescan);
                },
                loop_);
            // If the watch cannot start, slot.watch stays null, yet the slot is active and the
            // count below still runs.
            if (watch->start()) slot.watch = std::move(watch);
            // Changes made while the slot was not watched are unknown, so the first count gets no
            // set of paths.
            slot.changed.reset();
            scheduleCount(tool, 0);
        } else if (!want && slot.active) {
            // The figures and the reading flag stay: a count already on the queue still ends in
            // applyCount, which clears the flag.
            slot.active = false;
            slot.watch.reset();
            slot.work.cancel();
        }
    }
}

// Gathers paths for the next count, half a second after the last relevant change. A batch with no
// relevant path schedules nothing.
void AIUsageEngine::tokenFolderChanged(AIUsageTool tool, const std::vector<std::string>& paths, bool mustRescan) {
    const auto found = slots_.find(tool);
    if (found == slots_.end()) return;
    auto& slot = found->second;
    if (mustRescan) {
        slot.changed.reset();
        scheduleCount(tool, 0.5);
        return;
    }
    bool relevant = false;
    for (const auto& path : paths) {
        if (!slot.counter->isRelevant(path)) continue;
        relevant = true;
        // Without a set the next count already goes without a list of paths; starting one here
        // would narrow it to these few.
        if (slot.changed) slot.changed->insert(path);
    }
    if (relevant) scheduleCount(tool, 0.5);
}

// Refuses inactive slots, so the follow-up counts that applyCount asks for stop by themselves once
// the tokens are no longer wanted.
void AIUsageEngine::scheduleCount(AIUsageTool tool, double delay) {
    const auto found = slots_.find(tool);
    if (found == slots_.end() || !found->second.active) return;
    found->second.work.cancel();
    std::weak_ptr<AIUsageEngine> engine = weak();
    found->second.work = loop_.after(delay, [engine, tool] {
        if (auto strong = engine.lock()) strong->countTokens(tool);
    });
}

void AIUsageEngine::countTokens(AIUsageTool tool) {
    const auto found = slots_.find(tool);
    if (found == slots_.end() || !found->second.active) return;
    auto& slot = found->second;
    // slot.changed is left untouched here, so the paths gathered so far go to the count that
    // `again` brings.
    if (slot.reading) {
        slot.again = true;
        return;
    }
    slot.reading = true;
    ++counts_.tokens;
    // Leaves an empty set behind, in which changes that arrive during this count collect for the
    // next one.
    auto changed = std::exchange(slot.changed, AIUsageTokenCounter::Paths{});
    // counting marks a first count only. Later counts run without it while the earlier figures
    // stay on show.
    if (!snapshot->counted.contains(tool) && !snapshot->counting.contains(tool)) {
        AIUsageSnapshot next = *snapshot;
        next.counting.insert(tool);
        publish(next);
    }
    const long generation = generation_;
    auto counter = slot.counter;
    std::weak_ptr<AIUsageEngine> engine = weak();
    counter->queue().async([counter, engine, tool, generation, changed = std::move(changed), loop = &loop_]() mutable {
        const auto use = counter->count(changed, Date::now());
        // Asked in the same queue task as count, so the reason belongs to this count and not to a
        // later one.
        const auto unread = counter->unread();
        loop->async([engine, tool, use, unread, generation, counter = std::move(counter)] {
            if (auto strong = engine.lock()) strong->applyCount(tool, use, unread, generation);
        });
    });
}

// A report never has both: the reason is passed on only when there are no figures. Before a first
// count both are empty.
void AIUsageEngine::showTokens(const TokenSlot& slot, AIUsageReport& report) {
    report.tokens = slot.use;
    report.tokensUnread = slot.use ? std::nullopt : slot.unread;
}

void AIUsageEngine::applyCount(AIUsageTool tool, const AIUsageTokenUse& use, std::optional<AIUsageUnread> unread,
                               long generation) {
    const auto found = slots_.find(tool);
    if (found == slots_.end()) return;
    auto& slot = found->second;
    // Cleared before the tests below, as in applyLimits; a dropped result would otherwise block
    // this tool's counts for good.
    slot.reading = false;
    if (generation == generation_ && !demands_.empty()) {
        // What a count that did not complete gives is no figure.
        slot.use = unread ? std::nullopt : std::optional(use);
        slot.unread = unread;
        AIUsageSnapshot next = *snapshot;
        next.counting.erase(tool);
        next.counted.insert(tool);
        // A tool that is no longer installed leaves counting but gets no report, so a late count
        // cannot bring it back into view.
        if (std::find(next.installed.begin(), next.installed.end(), tool) != next.installed.end()) {
            auto report = next.reports.find(tool);
            if (report == next.reports.end()) {
                report = next.reports.emplace(tool, AIUsageReport::placeholder(tool)).first;
            }
            showTokens(slot, report->second);
        }
        publish(next);
    }
    // The order matters, as scheduleCount keeps one pending count: known changes come before the
    // wait for a busy store, and that before a held reply.
    if (slot.again) {
        slot.again = false;
        scheduleCount(tool, 0);
    } else if (unread == AIUsageUnread::storeBusy) {
        // A lock may go without a change to watch: asked again after the
        // watch's own gathering time.
        scheduleCount(tool, slot.counter->latency());
    } else if (use.nextHeld) {
        // A reply stamped ahead counts once its minute comes, with no change
        // to watch; one a day or more ahead waits for the next count.
        const double wait = *use.nextHeld - AIUsageTokenUse::clockSkew - Date::now();
        // A wait of 40 seconds gives a count in 41; one already past, such as -5, is raised to 0
        // and gives 1.
        if (wait < 86400) scheduleCount(tool, std::max(0.0, wait) + 1);
    }
}

void AIUsageEngine::askCodex() {
    if (demands_.empty() || !isAwake() || !demand().asksCodex || askingCodex_ || !configured(AIUsageTool::codex)) {
        return;
    }
    const Date now = Date::now();
    // After an ask at second 0, a call at second 59 is turned away and one at second 60 goes
    // through.
    if (codexAsked_ && now - *codexAsked_ < codexAskInterval) return;
    const auto executable = services_.codexExecutable(services_.home);
    // Returns before the time is noted, so a call made just after the executable appears is not
    // held back.
    if (!executable) return;
    askingCodex_ = true;
    // Noted at the start, so an ask that brings no answer also counts towards the interval.
    codexAsked_ = now;
    ++counts_.codexAsks;
    const long generation = generation_;
    std::weak_ptr<AIUsageEngine> engine = weak();
    // `ask` returns its answer directly and so holds its thread until then; a queue of its own
    // keeps that wait off the main loop and the limits reads. It works on copies because the
    // engine may end meanwhile.
    codexQueue_->async([engine, generation, executable = *executable, name = configuration_.clientName,
                        title = configuration_.clientTitle, ask = services_.askAppServer, home = services_.home,
                        loop = &loop_] {
        auto report = ask(executable, name, title, home);
        loop->async([engine, report = std::move(report), generation] {
            if (auto strong = engine.lock()) strong->applyCodexAnswer(report, generation);
        });
    });
}

// An answer with no report or no limits leaves the shown report as it was but still sets
// codexChecked, so a failed ask does not keep hasLookedEverywhere false.
void AIUsageEngine::applyCodexAnswer(const std::optional<AIUsageReport>& report, long generation) {
    askingCodex_ = false;
    if (generation != generation_ || demands_.empty()) return;
    AIUsageSnapshot next = *snapshot;
    next.codexChecked = true;
    if (report && !report->limits.empty()) {
        const auto existing = next.reports.find(AIUsageTool::codex);
        std::optional<AIUsageReport> before;
        if (existing != next.reports.end()) before = existing->second;
        AIUsageReport merged = mergeCodex(before, *report);
        // Carried over from the earlier report, since lastActive is taken from the limits reads
        // and not from this answer.
        merged.lastActive = before ? before->lastActive : std::nullopt;
        next.reports.insert_or_assign(AIUsageTool::codex, std::move(merged));
    }
    publish(next);
    scheduleCodexReset();
}

// The newer report wins whole; limits are not mixed. Existing figures from 10:00 beat incoming
// ones from 09:50, while equal times favour the incoming. A missing time counts as the distant
// past, and an existing report without limits always gives way.
AIUsageReport AIUsageEngine::mergeCodex(const std::optional<AIUsageReport>& existing, const AIUsageReport& incoming) {
    if (existing && !existing->limits.empty()) {
        const Date old = existing->asOf.value_or(Date::distantPast());
        const Date fresh = incoming.asOf.value_or(Date::distantPast());
        return old > fresh ? *existing : incoming;
    }
    return incoming;
}

void AIUsageEngine::scheduleCodexReset() {
    codexReset_.invalidate();
    codexReset_ = {};
    if (demands_.empty() || !isAwake() || !demand().asksCodex) return;
    const auto codex = snapshot->reports.find(AIUsageTool::codex);
    if (codex == snapshot->reports.end()) return;
    const Date now = Date::now();
    std::optional<Date> earliest;
    for (const auto& limit : codex->second.limits) {
        // A reset that has passed since Codex was last asked still wants its
        // re-ask: a read landing between the reset and the re-ask keeps it.
        if (limit.notStarted || !limit.resetsAt) continue;
        // Say Codex was asked at 10:00, a limit reset at 10:05:00 and it is now 10:05:03. The
        // reset is past but later than the ask, so it is due, and the timer below gets -3 + 5 = 2
        // seconds. Once the re-ask is noted the reset lies before it and no longer counts, which
        // ends the repetition.
        const bool due = *limit.resetsAt > now || (codexAsked_ && *limit.resetsAt > *codexAsked_);
        if (!due) continue;
        if (!earliest || *limit.resetsAt < *earliest) earliest = limit.resetsAt;
    }
    if (!earliest) return;
    std::weak_ptr<AIUsageEngine> engine = weak();
    codexReset_ = loop_.at(now + std::max(*earliest - now + codexReAskDelay, 1.0), 0, [engine] {
        if (auto strong = engine.lock()) strong->codexResetDue();
    });
}

void AIUsageEngine::codexResetDue() {
    // The last ask may be under a minute old, and the interval would then turn this one away.
    codexAsked_.reset();
    askCodex();
}

std::vector<std::string> AIUsageEngine::debugLines() const {
    const Demand combined = demand();
    std::vector<std::string> lines;
    lines.push_back("engine demands " + std::to_string(demands_.size()) + " tokens " +
                    std::string(Demand::caseName(combined.tokens)) + " asksCodex " + boolean(combined.asksCodex) +
                    " awake " + boolean(isAwake()) + " running " + boolean(isRunning()) + " tokensCheck " +
                    boolean(tokensCheck_.isValid()) + " codexReset " + boolean(codexReset_.isValid()));
    const auto source = [](const std::unique_ptr<AIUsageFileWatch>& watch) {
        return boolean(watch && watch->hasFolderSource());
    };
    lines.push_back("watching config " + std::string(source(configWatch_)) + " settings " + source(settingsWatch_) +
                    " bridge " + source(bridgeWatch_) + " codex " + boolean(codexWatch_ && codexWatch_->hasStream()));
    std::vector<AIUsageTool> tools;
    for (const auto& [tool, slot] : slots_)
        tools.push_back(tool);
    // The map's order follows the tool type's own comparison; sorting by raw value gives the line
    // alphabetical order.
    std::sort(tools.begin(), tools.end(), [](AIUsageTool a, AIUsageTool b) { return a.rawValue() < b.rawValue(); });
    std::string tokens = "tokens ";
    const Date now = Date::now();
    for (std::size_t index = 0; index < tools.size(); ++index) {
        const auto& slot = slots_.at(tools[index]);
        if (index) tokens += ", ";
        // The word comes from wantsTokens at this moment, not from slot.active or a count in
        // flight, so it can differ from what the slot is doing.
        tokens += std::string(tools[index].rawValue()) + " " + (wantsTokens(tools[index], now) ? "counting" : "idle") +
                  " watch " + boolean(slot.watch && slot.watch->hasStream());
    }
    lines.push_back(tokens);
    lines.push_back("reads limits " + std::to_string(counts_.limits) + " tokens " + std::to_string(counts_.tokens) +
                    " codexAsks " + std::to_string(counts_.codexAsks) + " askingCodex " + boolean(askingCodex_) +
                    " demo " + boolean(demo->has_value()));
    return lines;
}

}  // namespace pellucor::kit
