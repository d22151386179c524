/*
 * Carries device-list notices from the audio system's thread to a handler on the owner's run loop.
 * make() registers a heap context, listener() queues a copy of its handler, and stop() deregisters
 * before scheduling the context's deletion.
 */
#include "kit/system/devices/audio_property_watch.h"

#include <utility>

namespace pellucor::kit {

std::unique_ptr<AudioPropertyWatch> AudioPropertyWatch::make(platform::AudioHardware& audio, platform::RunLoop& queue,
                                                             Handler handler) {
    auto* context = new Target{queue, std::move(handler)};
    // On refusal nothing else holds the context, so it is deleted here.
    if (!audio.addDevicesListener(&AudioPropertyWatch::listener, context)) {
        delete context;
        return nullptr;
    }
    std::unique_ptr<AudioPropertyWatch> watch(new AudioPropertyWatch(audio, queue, context));
    watch->isRegistered_ = true;
    return watch;
}

void AudioPropertyWatch::listener(void* clientData) {
    if (!clientData) return;
    auto* target = static_cast<Target*>(clientData);
    // The task takes a copy of the handler: the context may be freed before
    // it runs.
    target->queue.async([handler = target->handler] { handler(); });
}

void AudioPropertyWatch::stop() {
    // Makes a second stop() do nothing; otherwise it would deregister a null context.
    if (!isRegistered_) return;
    isRegistered_ = false;
    audio_.removeDevicesListener(&AudioPropertyWatch::listener, context_);
    auto* context = std::exchange(context_, nullptr);
    queue_.after(contextGrace, [context] { delete context; });
}

}  // namespace pellucor::kit
