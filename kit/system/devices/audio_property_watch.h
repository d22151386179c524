#pragma once

// One listener on the audio system's device list turned into a plain
// callback on a run loop of the owner's choosing. The audio system calls
// back on a thread of its own into a context the watch owns; stopping
// removes the listener and frees the context two seconds later, so a call
// already on its way still finds it.

#include <functional>
#include <memory>
#include <optional>

#include "platform/desktop/audio_hardware.h"
#include "platform/foundation/run_loop.h"

namespace pellucor::kit {

class AudioPropertyWatch {
  public:
    using Handler = std::function<void()>;
    static constexpr double contextGrace = 2.0;

    // None when the audio system refuses the listener.
    static std::unique_ptr<AudioPropertyWatch> make(platform::AudioHardware& audio, platform::RunLoop& queue,
                                                    Handler handler);
    // The owner stops the watch first; releasing it does not.
    ~AudioPropertyWatch() = default;
    AudioPropertyWatch(const AudioPropertyWatch&) = delete;
    AudioPropertyWatch& operator=(const AudioPropertyWatch&) = delete;

    void stop();
    bool isRegistered() const { return isRegistered_; }

  private:
    struct Target {
        platform::RunLoop& queue;
        Handler handler;
    };
    AudioPropertyWatch(platform::AudioHardware& audio, platform::RunLoop& queue, Target* context)
        : audio_(audio), queue_(queue), context_(context) {}
    static void listener(void* clientData);

    platform::AudioHardware& audio_;
    platform::RunLoop& queue_;
    Target* context_;
    bool isRegistered_ = false;
};

}  // namespace pellucor::kit
