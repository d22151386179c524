#pragma once

// Software updates (a stand-in: no update feed is configured in this build,
// so starting does nothing but note it, and there is no update controller to
// ask for a check).

namespace pellucor {

class MosaqUpdater {
  public:
    static MosaqUpdater& shared();
    // Whether this build carries an update feed and its signing key.
    static bool isConfigured() { return false; }
    void start();
    bool isStarted() const { return started_; }
    // Whether the update framework's controller exists to run a user's check.
    bool hasController() const { return false; }
    void checkForUpdates() {}

  private:
    bool started_ = false;
};

}  // namespace pellucor
