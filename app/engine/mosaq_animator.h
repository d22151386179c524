#pragma once

// Glides windows of other applications to where the engine sends them: one
// critically damped spring per window, stepped on the display link, one
// position write per window and frame handed to its connection, and a final
// write at the target. Paced to the slowest application's writes; a link
// that never ticks and a glide that outlasts a second end in final writes.
// Main thread only; the connections apply the writes on their own threads.

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>

#include "app/engine/ax_app_connection.h"
#include "app/engine/pending_write.h"
#include "app/engine/window_key.h"
#include "layout/animation_pacing.h"
#include "layout/critical_spring.h"
#include "platform/desktop/display_link.h"
#include "platform/foundation/run_loop.h"
#include "platform/geometry/geometry.h"

namespace pellucor {

class MosaqAnimator : public std::enable_shared_from_this<MosaqAnimator> {
  public:
    // No first tick within this long: every window goes to its target.
    static constexpr double watchdogDelay = 0.25;
    // A glide never runs longer than this from its first move.
    static constexpr double longestGlide = 1.0;
    // Moves of the origin within this on both axes are written at once.
    static constexpr double instantDistance = 2;
    static constexpr double settleEpsilon = 0.5;
    static constexpr double pacingSlack = 0.002;

    struct Move {
        WindowKey key;
        std::shared_ptr<AXAppConnection> connection;
        TopLeftRect from;
        TopLeftRect to;
        std::optional<FinalFit> fit;
    };

    struct Track {
        WindowKey key;
        std::shared_ptr<AXAppConnection> connection;
        // The spring's points are top-left.
        SpringMove move;
        TopLeftRect target;
        std::optional<FinalFit> fit;
        Size size;
        std::optional<Size> pendingSize;
        TopLeftPoint lastOrigin;
        TopLeftRect from;
        double began = 0;
    };

    static std::shared_ptr<MosaqAnimator> make() { return std::shared_ptr<MosaqAnimator>(new MosaqAnimator()); }
    ~MosaqAnimator();
    MosaqAnimator(const MosaqAnimator&) = delete;
    MosaqAnimator& operator=(const MosaqAnimator&) = delete;

    bool enabled = true;
    // When a run ends: the last glide of it has had its final write.
    std::function<void()> onIdle;

    // Where a moving window is going; none when it is not moving.
    std::optional<TopLeftRect> target(const WindowKey& key) const;
    void animate(const Move& move);
    // Every glide ends now at its target, with its final write.
    void finishAll();
    // The window's glide ends now with a final write to `to` instead of its
    // target (the display it went to is gone).
    void cutShort(const WindowKey& key, const TopLeftRect& to, std::optional<FinalFit> fit);
    // Every glide is dropped without a final write.
    void stop();

    const std::unordered_map<WindowKey, Track>& tracks() const { return tracks_; }
    bool isRunning() const { return runOpen_; }
    bool hasLink() const { return link_ != nullptr; }
    const AnimationPacing& pacing() const { return pacing_; }
    // One display frame at `targetTime`; the link's tick (and benchmarks).
    void advance(double targetTime);

  private:
    MosaqAnimator() = default;

    void moveInstantly(const Move& move);
    void beginRun();
    void startLink();
    void checkLinkStarted();
    void stopLink();
    void endRun();
    void finish(const WindowKey& key);

    CriticalSpring spring_ = CriticalSpring::standard();
    bool runOpen_ = false;
    std::unordered_map<WindowKey, Track> tracks_;
    std::unique_ptr<platform::DisplayLink> link_;
    AnimationPacing pacing_{60};
    double lastFrame_ = 0;
    std::optional<double> firstTick_;
    std::optional<platform::WorkItem> watchdog_;
};

}  // namespace pellucor
