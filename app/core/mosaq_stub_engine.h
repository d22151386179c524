#pragma once

// An engine that moves nothing and keeps a short log of every call, so the
// whole core can run and be watched without a window engine.

#include <deque>
#include <string>

#include "app/core/mosaq_window_engine.h"

namespace pellucor {

class MosaqStubEngine : public MosaqWindowEngine {
  public:
    static constexpr std::size_t logLimit = 40;

    void setOnReportChange(std::function<void()> callback) override { onReportChange_ = std::move(callback); }
    const MosaqEngineReport& report() const override { return report_; }
    void start(const std::vector<MosaqDisplay>&, MosaqPreferences&) override {}
    void stop() override;
    void setActive(bool active, std::optional<MosaqPause> pause) override;
    void preferencesChanged(MosaqPreferenceChange change, MosaqPreferences& preferences) override;
    void displaysChanged(const std::vector<MosaqDisplay>& displays) override;
    void perform(WindowAction action) override;
    void todoCommand(TodoCommand command) override;
    void openSizePicker() override;
    void captureLayout(std::optional<std::string> displayUUID,
                       std::function<void(std::optional<LayoutCapture>)> completion) override;
    void restoreLayout(const SavedLayout& layout, std::optional<std::string> displayUUID,
                       const std::string& reason) override;
    void suspendShortcuts(bool suspended) override;
    void remakeEventTap() override;
    const std::function<bool(const ShortcutTarget&)>& shortcutFilter() const { return shortcutFilter_; }
    void setShortcutFilter(std::function<bool(const ShortcutTarget&)> filter) override {
        shortcutFilter_ = std::move(filter);
    }
    void setOnToggleTodo(std::function<void()> callback) override { onToggleTodo_ = std::move(callback); }

    const std::deque<std::string>& log() const override { return log_; }
    void appendLog(const std::string& text) override;
    // Every display's frames, with no strips.
    std::vector<SnapScreen> snapScreens() override;
    bool isActive() const { return isActive_; }
    // Called with each line as it is logged (the program prints them).
    void setOnLog(std::function<void(const std::string&)> onLog) { onLog_ = std::move(onLog); }

    void publishReport(MosaqEngineReport report);

    // "HH:MM:SS.mmm" of the current time of day, UTC, as log lines begin.
    static std::string timeOfDay();
    // A display name list as the log writes it: ["A", "B 2"], each name as
    // it is (the log is escaped where it is printed).
    static std::string quotedList(const std::vector<std::string>& names);

  protected:
    std::function<void()> onReportChange_;
    std::function<bool(const ShortcutTarget&)> shortcutFilter_;
    std::function<void()> onToggleTodo_;
    MosaqEngineReport report_;
    std::deque<std::string> log_;
    bool isActive_ = false;
    std::function<void(const std::string&)> onLog_;
};

}  // namespace pellucor
