#pragma once

// The command language of `mosaq`: one command a line, driving the simulated
// desktop the application runs on, with the program's clock. The commands
// are the table of script_command.h; `help` lists them.

#include <iosfwd>
#include <string>

#include "app/program/script/display_size.h"
#include "app/program/script/script_session.h"
#include "platform/desktop/desktop.h"
#include "platform/foundation/virtual_main_loop.h"

namespace pellucor {

class MosaqScript {
  public:
    // Lines may carry any bytes; the printers make them safe to show.
    using Print = ScriptSession::Print;

    MosaqScript(platform::VirtualMainLoop& loop, Print out, Print error);

    // Two displays and a few applications, the first of them in front. The
    // built-in display holds the menu bar; a second, larger one stands right of it.
    static void buildDefaultWorld(platform::Desktop& world, Size builtIn = DisplaySize::builtInDefault);

    // Runs one line (numbered from 1 for errors). False once the script
    // asked to quit.
    bool run(const std::string& line, int lineNumber);
    // Every line until the end or `quit`. False when the input could not be
    // read to its end.
    bool runAll(std::istream& in);
    bool hasQuit() const { return session_.hasQuit(); }

  private:
    void fail(int lineNumber, const std::string& message);

    ScriptSession session_;
    Print error_;
};

}  // namespace pellucor
