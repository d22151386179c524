#include "kit/tool/tool_session.h"

#include <cstdio>

#include <ostream>

#include "kit/shared/shared_documents.h"
#include "platform/foundation/run_loop.h"

namespace pellucor::kit {

void ToolSession::print(const nlohmann::json& json, const std::string& text) {
    if (options.json)
        out_ << json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
    else
        out_ << terminalSafe(text);
    out_.flush();
}

void ToolSession::printText(const std::string& text) {
    out_ << terminalSafe(text);
    out_.flush();
}

int ToolSession::fail(const std::string& message, int status) {
    errors_ << "pellucor: " << terminalSafe(message, true) << "\n";
    return status;
}

std::string ToolSession::terminalSafe(std::string_view text, bool oneLine) {
    std::string safe;
    safe.reserve(text.size());
    auto escape = [&](unsigned char byte) {
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
        safe += escaped;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const bool kept = !oneLine && (byte == '\n' || byte == '\t');
        if ((byte < 0x20 && !kept) || byte == 0x7F) {
            escape(byte);
        } else if (byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            // U+0080–U+009F: a terminal may take U+009B as the start of a command.
            escape(byte);
            escape(static_cast<unsigned char>(text[++i]));
        } else {
            safe.push_back(text[i]);
        }
    }
    return safe;
}

bool ToolSession::runUntil(const std::function<bool()>& done, double seconds) {
    return platform::RunLoop::main().runUntil(done, std::chrono::milliseconds(static_cast<long long>(seconds * 1000)));
}

void ToolSession::watch() { platform::RunLoop::main().run(); }

void ToolSession::interrupt() {
    // A change still waiting for a document's lock is given up, not written.
    SharedDocuments::setLockWaitsCancelled(true);
    platform::RunLoop::main().async([] { platform::RunLoop::main().stop(); });
}

}  // namespace pellucor::kit
