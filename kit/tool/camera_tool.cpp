// `pellucor camera [claim NAME | release NAME]`: the camera claims of the
// maker's applications. A claim is held, and renewed, while the process
// watches (--watch) and released when it is interrupted; without --watch
// it lapses on its own 12 s later. A release marks NAME's claim released
// whoever holds it. A watch prints again whenever a claim it shows lapses.

#include <algorithm>
#include <cmath>

#include "kit/timers/family_camera_use.h"
#include "kit/tool/document_tool.h"
#include "kit/tool/outside_field.h"
#include "kit/tool/tool_command.h"
#include "kit/tool/tool_session.h"
#include "platform/foundation/run_loop.h"

namespace pellucor::kit {

namespace {

using platform::Date;

constexpr const char* cameraUsage = "usage: pellucor camera [claim NAME | release NAME]";

void print(ToolSession& session, const FamilyCameraUse& use) {
    const Date now = Date::now();
    nlohmann::json claims = nlohmann::json::array();
    std::string text;
    for (const auto& [claimant, claim] : use.claims) {
        if (!(claim.until > now)) continue;
        const std::string state = claim.released ? "released" : "claimed";
        const auto left = static_cast<long long>(std::ceil(std::min(claim.until - now, FamilyCameraUse::leaseLength)));
        claims.push_back({{"claimant", claimant}, {"state", state}, {"seconds", left}});
        text += outsideField(claimant) + "\t" + state + "\t" + std::to_string(left) + " s\n";
    }
    session.print({{"claims", claims}}, text.empty() ? "no claims\n" : text);
}

// When the next claim that `print` shows lapses.
std::optional<Date> nextLapse(const FamilyCameraUse& use, Date now) {
    std::optional<Date> earliest;
    for (const auto& [claimant, claim] : use.claims)
        if (claim.until > now && (!earliest || claim.until < *earliest)) earliest = claim.until;
    return earliest;
}

}  // namespace

int cameraCommand(ToolSession& session, const ToolCommand::Arguments& arguments) {
    const bool claiming = arguments.size() == 2 && arguments[0] == "claim";
    const bool releasing = arguments.size() == 2 && arguments[0] == "release";
    if (!arguments.empty() && !claiming && !releasing) return session.fail(cameraUsage, exitUsage);
    if (!arguments.empty() && !FamilyCameraUse::isClaimant(arguments[1]))
        return session.fail("a claimant is a short word: 1 to " + std::to_string(FamilyCameraUse::longestClaimant) +
                                " bytes, not only white space",
                            exitUsage);
    auto camera = FamilyCamera::make();
    std::set<std::string> respected = camera->respected();
    if (!arguments.empty()) respected.insert(arguments[1]);
    camera->setRespected(respected);
    tellSetAside(session, camera->document());
    if (claiming) {
        const auto outcome = camera->claim(arguments[1]);
        tellSetAside(session, camera->document());
        if (auto failed = refusedToolChange(session, outcome)) return *failed;
    }
    if (releasing) {
        bool claimed = false;
        const auto failed = changeToolDocument<FamilyCameraUse>(session, camera->document(), [&](FamilyCameraUse& use) {
            const Date now = Date::now();
            const auto found = use.claims.find(arguments[1]);
            claimed = found != use.claims.end() && found->second.until > now;
            use.release(arguments[1], now);
        });
        if (failed) return *failed;
        if (!claimed) return session.fail("no claim by " + arguments[1], exitFailure);
    }
    if (auto failed = unreadableToolDocument(session, camera->document())) return *failed;
    if (!session.options.watch) {
        print(session, camera->document().value());
        return 0;
    }
    // Another process's write, and a claim lapsing, both show.
    constexpr double lateness = 0.05;
    constexpr double tolerance = 0.2;
    platform::Timer lapse;
    std::function<void(const FamilyCameraUse&)> show = [&](const FamilyCameraUse& use) {
        print(session, use);
        lapse.invalidate();
        if (auto next = nextLapse(use, Date::now()))
            lapse =
                platform::RunLoop::main().at(*next + lateness, tolerance, [&] { show(camera->document().value()); });
    };
    // Heard at once with the value now, then with every change.
    auto changes = camera->document().published().subscribe(show);
    session.watch();
    changes.cancel();
    lapse.invalidate();
    camera->releaseAll();
    return 0;
}

}  // namespace pellucor::kit
