#pragma once

// A titled document-style window: it can be zoomed and centred on its
// screen, and remembers its frame in the defaults under an autosave name
// ("NSWindow Frame " and the name, as "x y width height").

#include <optional>
#include <string>
#include <vector>

#include "platform/desktop/screen.h"
#include "platform/render/window.h"

namespace pellucor::platform::render {

class DocumentWindow : public Window {
  public:
    using Window::Window;

    static std::string frameDefaultsKey(const std::string& name) { return "NSWindow Frame " + name; }

    // Fills the main screen's visible frame, or goes back to the frame from
    // before.
    void zoom();
    // Centres the window on the main screen's visible frame (the first
    // screen's without a main one); with no screen it stays.
    void center();

    // Takes the frame saved under `name`; false (frame unchanged) when none
    // was saved or the saved text is not a usable frame. It is held to the
    // minimum size and to the connected screens, as `restorableFrame` says.
    bool setFrameUsingName(const std::string& name);
    // A saved frame as it can be used now, held to the visible frame of the
    // screen holding most of it as the platform's own constraint does: cut
    // to it where larger, raised to `minimum` within it, and moved so that
    // its title bar lies whole on it. One on no screen's visible frame (its
    // display disconnected since) comes wholly onto the first screen's.
    static Rect restorableFrame(Rect saved, std::optional<Size> minimum, const std::vector<Screen>& screens);
    // From now on the frame is saved under `name` whenever it changes; saves
    // it at once.
    void setFrameAutosaveName(std::string name);
    const std::optional<std::string>& frameAutosaveName() const { return autosaveName_; }
    // The saved frame text parsed; none when it is not four finite numbers
    // with a positive size.
    static std::optional<Rect> parseSavedFrame(const std::string& text);

    // "performZoom:" (when its button is enabled) and "arrangeInFront:"
    // besides the window's own.
    bool performAction(const std::string& action) override;

  protected:
    void frameDidChange() override;

  private:
    void saveFrame() const;

    std::optional<Rect> unzoomedFrame_;
    std::optional<std::string> autosaveName_;
};

}  // namespace pellucor::platform::render
