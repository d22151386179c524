#pragma once

// The engine the application starts. Until the window engine arrives it
// moves nothing: it answers like the stub engine and carries the global hot
// keys, so the whole keyboard road up to the engine runs.

#include "app/core/mosaq_hot_key_center.h"
#include "app/core/mosaq_stub_engine.h"

namespace pellucor {

class MosaqSnapEngine : public MosaqStubEngine {
  public:
    MosaqSnapEngine() = default;

    void start(const std::vector<MosaqDisplay>& displays, MosaqPreferences& preferences) override;
    void stop() override;
    void setActive(bool active, std::optional<MosaqPause> pause) override;
    void preferencesChanged(MosaqPreferenceChange change, MosaqPreferences& preferences) override;
    void suspendShortcuts(bool suspended) override;

    // Registers the effective hot keys while active and not suspended, else
    // unregisters them; then recomputes the report.
    void registerHotKeys();
    void updateReport();
    // A pressed shortcut, on the main thread.
    void shortcutPressed(const ShortcutTarget& target);

    MosaqHotKeyCenter& hotKeys() { return hotKeys_; }
    bool isStarted() const { return started_; }

  private:
    MosaqHotKeyCenter hotKeys_;
    MosaqPreferences* preferences_ = nullptr;
    bool started_ = false;
    bool suspended_ = false;
};

}  // namespace pellucor
