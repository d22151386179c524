#pragma once

// The welcome flow and its window, as much as the launch needs (stand-ins).

namespace pellucor {

class MosaqWelcome {
  public:
    static constexpr double showDelay = 0.6;
    static MosaqWelcome& shared();

    bool isShowing() const { return isShowing_; }
    void setShowing(bool showing) { isShowing_ = showing; }
    // Shows the welcome 0.6 s later when told to and it is not finished;
    // otherwise sets the login item up once.
    void appDidLaunch(bool show);
    void reset() { isShowing_ = false; }

  private:
    bool isShowing_ = false;
};

class MosaqWelcomeWindowController {
  public:
    static MosaqWelcomeWindowController& shared();
    void show();
    int timesShown() const { return timesShown_; }
    void reset() { timesShown_ = 0; }

  private:
    int timesShown_ = 0;
};

}  // namespace pellucor
