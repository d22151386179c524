#include "kit/tool/tool_session.h"

#include <ostream>

#include "platform/foundation/run_loop.h"

namespace pellucor::kit {

void ToolSession::print(const nlohmann::json& json, const std::string& text) {
    if (options.json)
        out_ << json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
    else
        out_ << text;
    out_.flush();
}

void ToolSession::printText(const std::string& text) {
    out_ << text;
    out_.flush();
}

int ToolSession::fail(const std::string& message, int status) {
    errors_ << "pellucor: " << message << "\n";
    return status;
}

bool ToolSession::runUntil(const std::function<bool()>& done, double seconds) {
    return platform::RunLoop::main().runUntil(done, std::chrono::milliseconds(static_cast<long long>(seconds * 1000)));
}

void ToolSession::watch() { platform::RunLoop::main().run(); }

void ToolSession::interrupt() {
    platform::RunLoop::main().async([] { platform::RunLoop::main().stop(); });
}

}  // namespace pellucor::kit
