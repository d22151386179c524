#pragma once

// Camera use shared between the maker's applications: the "camera-use"
// document holds one short-lived claim per claimant. A holder renews its
// claim every 4 s; a claim lapses 12 s after it was written, so one left by
// a process that died goes away by itself, and a release keeps it at most
// 3 s more. A claim further ahead than that was written by a clock that ran
// ahead (or has since been set back); the first reader that finds it writes
// it down to the lease from its own now, so it lapses at most 12 s later
// for every process. Read strictly: a claim of the wrong shape makes the
// whole file unreadable, which the store sets aside.

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "kit/shared/shared_document.h"
#include "platform/foundation/date.h"
#include "platform/foundation/published.h"
#include "platform/foundation/run_loop.h"

namespace pellucor::kit {

class FamilyCameraUse {
  public:
    static constexpr std::string_view documentName = "camera-use";
    static constexpr std::string_view orvikClaimant = "orvik";
    static constexpr double leaseLength = 12;
    static constexpr double releaseGrace = 3;
    // A claimant identifier is a short word an application picks for itself.
    static constexpr std::size_t longestClaimant = 64;

    // Whether `claimant` can name a claim: not blank, at most
    // `longestClaimant` bytes.
    static bool isClaimant(std::string_view claimant);

    struct Claim {
        platform::Date until;
        bool released = false;
        friend bool operator==(const Claim&, const Claim&) = default;
    };
    using Settled = std::map<std::string, platform::Date>;

    std::map<std::string, Claim> claims;

    static std::optional<FamilyCameraUse> fromJson(const Json& json);
    Json toJson() const;
    friend bool operator==(const FamilyCameraUse&, const FamilyCameraUse&) = default;

    void claim(const std::string& claimant, platform::Date now);
    void release(const std::string& claimant, platform::Date now);
    void prune(platform::Date now);
    // Holds each claim to the lease from now (a released one to its
    // grace); true when any was further ahead.
    bool boundToLease(platform::Date now);
    std::set<std::string> activeClaimants(const std::set<std::string>& respected, platform::Date now,
                                          const Settled& settled) const;
    std::optional<platform::Date> nextExpiry(const std::set<std::string>& respected, platform::Date now) const;
};

// One process's arbiter: counts its own holds per claimant, writes and
// renews their claims, and publishes which respected claimants hold the
// camera now. Lives on the main thread; its timers hold it weakly.
class FamilyCamera : public std::enable_shared_from_this<FamilyCamera> {
  public:
    static constexpr double renewalInterval = 4;
    static constexpr double renewalTolerance = 0.5;
    static constexpr double expiryDelay = 0.05;
    static constexpr double expiryTolerance = 0.2;

    using Clock = std::function<platform::Date()>;
    static std::shared_ptr<FamilyCamera> make(Clock now = [] { return platform::Date::now(); });
    static FamilyCamera& shared();
    ~FamilyCamera();
    FamilyCamera(const FamilyCamera&) = delete;
    FamilyCamera& operator=(const FamilyCamera&) = delete;

    platform::Published<std::set<std::string>>& claimants() { return claimants_; }
    const std::set<std::string>& respected() const { return respected_; }
    void setRespected(std::set<std::string> respected);

    // What the store made of the claim's first write.
    SharedDocumentOutcome claim(const std::string& claimant);
    void release(const std::string& claimant);
    void releaseAll();
    void renew();
    void refresh();
    bool isClaimed();
    void settleReleased();

    std::int64_t holds(const std::string& claimant) const;
    bool isRenewing() const { return renewal_.isValid(); }
    const platform::Timer& expiryTimer() const { return expiry_; }
    SharedDocument<FamilyCameraUse>& document();

  private:
    explicit FamilyCamera(Clock now) : now_(std::move(now)) {}
    void startRenewal();
    void claimHeld(platform::Date now);

    platform::Published<std::set<std::string>> claimants_;
    std::set<std::string> respected_{std::string(FamilyCameraUse::orvikClaimant)};
    Clock now_;
    std::shared_ptr<SharedDocument<FamilyCameraUse>> document_;
    std::map<std::string, std::int64_t> holders_;
    platform::Timer renewal_;
    platform::Timer expiry_;
    FamilyCameraUse::Settled settled_;
};

}  // namespace pellucor::kit
