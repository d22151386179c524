// A `mosaq` script is text from a file or a terminal: every line must read
// into words or give its one error, and each word must parse or fail as the
// command that takes it would parse it, with the echo on one line.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/program/script/key_combination.h"
#include "app/program/script/script_command.h"
#include "app/program/script/script_duration.h"
#include "app/program/script/script_line.h"
#include "platform/foundation/logger.h"

using namespace pellucor;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view script(reinterpret_cast<const char*>(data), size);
    while (!script.empty()) {
        const std::size_t end = script.find('\n');
        const std::string_view line = script.substr(0, end);
        script.remove_prefix(end == std::string_view::npos ? script.size() : end + 1);

        const std::string echo = platform::escapedForOneLine(line);
        if (echo.find('\n') != std::string::npos || echo.find('\0') != std::string::npos) __builtin_trap();
        auto read = ScriptLine::read(line);
        if (!read.ok() || read->words.empty()) continue;
        const ScriptCommand* command = findScriptCommand(read->words.front());
        if (command) (void)command->arguments.admits(read->words.size() - 1);
        for (const auto& word : read->words) {
            (void)KeyCombination::parse(word);
            (void)KeyCombination::parseModifiers(word);
            if (auto seconds = parseDuration(word); seconds && !(*seconds >= 0)) __builtin_trap();
        }
    }
    return 0;
}
