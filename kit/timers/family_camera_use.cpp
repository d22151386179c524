/*
 * Keeps timed claims on the camera in a shared document and works out from them who holds it now.
 * Claiming and releasing count this process's holds and write to the document. A change of the
 * document, or the timer set for the next expiry, leads to a refresh, which bounds the claims,
 * finds the active claimants and publishes them when they differ. While this process has holds, a
 * repeating timer rewrites their claims before the lease runs out. The value type applies the date
 * rules to a `now` it is given; the arbiter owns the clock, the timers and the counts.
 */
#include "kit/timers/family_camera_use.h"

#include <algorithm>

#include "kit/shared/text_rules.h"

namespace pellucor::kit {

using platform::Date;

bool FamilyCameraUse::isClaimant(std::string_view claimant) {
    return claimant.size() <= longestClaimant && !isBlankText(claimant);
}

std::optional<FamilyCameraUse> FamilyCameraUse::fromJson(const Json& json) {
    const Json& claims = member(json, "claims");
    if (!claims.is_object()) return std::nullopt;
    FamilyCameraUse value;
    for (const auto& [claimant, claim] : claims.items()) {
        auto until = dateFromJson(member(claim, "until"));
        auto released = booleanFromJson(member(claim, "released"));
        if (!until || !released) return std::nullopt;
        value.claims[claimant] = Claim{*until, *released};
    }
    return value;
}

Json FamilyCameraUse::toJson() const {
    Json claimsJson = Json::object();
    for (const auto& [claimant, claim] : claims)
        claimsJson[claimant] = Json{{"until", dateJson(claim.until)}, {"released", claim.released}};
    return Json{{"claims", std::move(claimsJson)}};
}

// A claim that ends exactly at `now` is dropped, in step with activeClaimants and nextExpiry,
// which count only later ends.
void FamilyCameraUse::prune(Date now) {
    std::erase_if(claims, [&](const auto& entry) { return !(entry.second.until > now); });
}

bool FamilyCameraUse::boundToLease(Date now) {
    bool bounded = false;
    for (auto& [claimant, claim] : claims) {
        // With now at 100, a live claim until 500 is cut to 112 and a released one to 103; a live
        // claim until 110 stays as it is.
        const Date latest = now + (claim.released ? releaseGrace : leaseLength);
        if (!(claim.until > latest)) continue;
        claim.until = latest;
        bounded = true;
    }
    return bounded;
}

void FamilyCameraUse::claim(const std::string& claimant, Date now) {
    // Replaces the whole entry, so claiming again after a release clears the released mark and
    // starts a full lease.
    claims[claimant] = Claim{now + leaseLength, false};
    prune(now);
}

void FamilyCameraUse::release(const std::string& claimant, Date now) {
    auto found = claims.find(claimant);
    if (found == claims.end()) return;
    // The smaller end wins, so a release never lengthens a claim: 9 s left become 3, but 1 s left
    // stays 1.
    found->second.until = std::min(found->second.until, now + releaseGrace);
    found->second.released = true;
    prune(now);
}

std::set<std::string> FamilyCameraUse::activeClaimants(const std::set<std::string>& respected, Date now,
                                                       const Settled& settled) const {
    std::set<std::string> active;
    for (const auto& [claimant, claim] : claims) {
        if (!respected.contains(claimant) || !(claim.until > now)) continue;
        auto done = settled.find(claimant);
        // A released claim still counts during its grace unless it was settled with this very end.
        // Comparing the end, not just the name, lets a later claim by the same claimant count
        // again.
        if (!claim.released || done == settled.end() || done->second != claim.until) active.insert(claimant);
    }
    return active;
}

std::optional<Date> FamilyCameraUse::nextExpiry(const std::set<std::string>& respected, Date now) const {
    std::optional<Date> earliest;
    for (const auto& [claimant, claim] : claims)
        if (respected.contains(claimant) && claim.until > now && (!earliest || claim.until < *earliest))
            earliest = claim.until;
    return earliest;
}

std::shared_ptr<FamilyCamera> FamilyCamera::make(Clock now) {
    // The constructor is private, so make_shared cannot reach it. The object has to live in a
    // shared_ptr, or weak_from_this would hand the timers an empty pointer.
    return std::shared_ptr<FamilyCamera>(new FamilyCamera(std::move(now)));
}

// Releases nothing: a claim left behind lapses on its own.
FamilyCamera::~FamilyCamera() {
    renewal_.invalidate();
    expiry_.invalidate();
}

FamilyCamera& FamilyCamera::shared() {
    static const std::shared_ptr<FamilyCamera> camera = make();
    return *camera;
}

SharedDocument<FamilyCameraUse>& FamilyCamera::document() {
    // Created on first use, not in the constructor, where weak_from_this would still be empty. The
    // handler holds the camera weakly because the camera owns the document, and a strong pointer
    // would keep both alive for good.
    if (!document_) {
        document_ = SharedDocument<FamilyCameraUse>::create(std::string(FamilyCameraUse::documentName), {});
        std::weak_ptr<FamilyCamera> weak = weak_from_this();
        document_->onChange = [weak](const FamilyCameraUse&, const FamilyCameraUse&) {
            if (auto camera = weak.lock()) camera->refresh();
        };
    }
    return *document_;
}

void FamilyCamera::setRespected(std::set<std::string> respected) {
    respected_ = std::move(respected);
    refresh();
}

std::int64_t FamilyCamera::holds(const std::string& claimant) const {
    auto found = holders_.find(claimant);
    return found == holders_.end() ? 0 : found->second;
}

SharedDocumentOutcome FamilyCamera::claim(const std::string& claimant) {
    // The hold is counted before the write and whatever its outcome, so each renewal writes the
    // claim again until the release.
    ++holders_[claimant];
    const Date now = now_();
    auto outcome = document().update([&](FamilyCameraUse& value) { value.claim(claimant, now); });
    startRenewal();
    return outcome;
}

void FamilyCamera::startRenewal() {
    // One timer serves all the claimants. A tick every 4 s against a lease of 12 s means a single
    // missed tick does not let a claim lapse.
    if (renewal_.isValid()) return;
    std::weak_ptr<FamilyCamera> weak = weak_from_this();
    renewal_ = platform::RunLoop::main().every(renewalInterval, renewalTolerance, [weak] {
        auto camera = weak.lock();
        if (!camera) return;  // its timer went with it
        camera->renew();
    });
}

void FamilyCamera::claimHeld(Date now) {
    document().update([&](FamilyCameraUse& value) {
        for (const auto& [claimant, count] : holders_)
            value.claim(claimant, now);
    });
}

void FamilyCamera::renew() {
    if (!holders_.empty()) claimHeld(now_());
}

void FamilyCamera::release(const std::string& claimant) {
    auto found = holders_.find(claimant);
    // A release without a hold in this process leaves the document alone. With two holds, the
    // first release only lowers the count to 1; the second one writes.
    if (found == holders_.end() || found->second < 1) return;
    if (--found->second > 0) return;
    holders_.erase(found);
    const Date now = now_();
    document().update([&](FamilyCameraUse& value) { value.release(claimant, now); });
    if (holders_.empty()) renewal_.invalidate();
}

void FamilyCamera::releaseAll() {
    // Walks a copy, because release erases from holders_. Setting the count to 1 makes one release
    // the last, so three holds end in a single write.
    const auto snapshot = holders_;
    for (const auto& [claimant, count] : snapshot) {
        holders_[claimant] = 1;
        release(claimant);
    }
}

void FamilyCamera::refresh() {
    const Date now = now_();
    // Tries the bound on a copy and writes only when a claim is too far ahead. This method also
    // runs from the document's change handler, so it must not write on every pass.
    if (FamilyCameraUse probe = document().value(); probe.boundToLease(now))
        document().update([&](FamilyCameraUse& value) { value.boundToLease(now); });
    const FamilyCameraUse& value = document().value();
    // A settled mark is of no use once its end has passed, as the claim it matches has lapsed by
    // then too.
    std::erase_if(settled_, [&](const auto& entry) { return !(entry.second > now); });
    auto active = value.activeClaimants(respected_, now, settled_);
    if (active != claimants_.value()) claimants_.set(std::move(active));
    expiry_.invalidate();
    if (auto next = value.nextExpiry(respected_, now)) {
        std::weak_ptr<FamilyCamera> weak = weak_from_this();
        // Fires slightly after the earliest end, so that the comparison with `now` finds that
        // claim lapsed. Each refresh replaces the timer, since the earliest end may have moved.
        expiry_ = platform::RunLoop::main().at(*next + expiryDelay, expiryTolerance, [weak] {
            if (auto camera = weak.lock()) camera->refresh();
        });
    }
}

bool FamilyCamera::isClaimed() {
    // Reads the document afresh, so the answer does not wait for the change handler to report
    // another process's write.
    document().reload();
    refresh();
    return !claimants_.value().empty();
}

void FamilyCamera::settleReleased() {
    // Notes the ends of released claims in this process only, so activeClaimants here can stop
    // counting their grace while other processes go on respecting it.
    for (const auto& [claimant, claim] : document().value().claims)
        if (claim.released) settled_[claimant] = claim.until;
    refresh();
}

}  // namespace pellucor::kit
