#pragma once

// Software updates (a stand-in: no update feed is configured in this build,
// so starting does nothing but note it).

namespace pellucor {

class MosaqUpdater {
  public:
    static MosaqUpdater& shared();
    void start();
    bool isStarted() const { return started_; }

  private:
    bool started_ = false;
};

}  // namespace pellucor
