#pragma once

// The online-meeting link of a calendar event: found in the event's texts,
// unwrapped from a mail system's safe-links wrapper or a search engine's
// redirect (one level), and recognised as one of five services.

#include <optional>
#include <string>
#include <vector>

#include "layout/raw_value_enum.h"
#include "platform/calendar/url.h"

namespace pellucor::kit {

enum class AgendaCallServiceCase { zoom, googleMeet, teams, webex, faceTime };

class AgendaCallService : public RawValueEnum<AgendaCallService, AgendaCallServiceCase> {
  public:
    using RawValueEnum::RawValueEnum;
    using enum AgendaCallServiceCase;
    static constexpr auto rawValues = rawValueTable<AgendaCallServiceCase>(
        {{zoom, "zoom"}, {googleMeet, "googleMeet"}, {teams, "teams"}, {webex, "webex"}, {faceTime, "faceTime"}});

    // The service a link belongs to, if any.
    static std::optional<AgendaCallService> fromURL(const platform::Url& url);
    // The display name: "Microsoft Teams".
    std::string_view title() const;
    // The system symbol's name: "video".
    std::string_view symbol() const;
};

struct AgendaCall {
    using Service = AgendaCallService;

    Service service;
    // The link to open: the unwrapped one, never the wrapper.
    platform::Url url;

    // The first recognised link of the texts, in their order; absent and
    // empty texts are skipped.
    static std::optional<AgendaCall> find(const std::vector<std::optional<std::string>>& texts);
    // The link a wrapper holds, or the URL itself.
    static platform::Url unwrap(const platform::Url& url);

    friend bool operator==(const AgendaCall&, const AgendaCall&) = default;
};

}  // namespace pellucor::kit
