// `pellucor lyrics TITLE ARTIST [--duration S]`: a track's lyrics from the
// lyrics service, timed lines with their times, or the plain text.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "kit/media/lyrics/lyrics_library.h"
#include "kit/tool/tool_command.h"
#include "kit/tool/tool_session.h"

namespace pellucor::kit {

namespace {

using Json = nlohmann::json;
namespace Lyrics = PellucorLyrics;

constexpr const char* lyricsUsage = "usage: pellucor lyrics TITLE ARTIST [--duration S] [--service URL]";

std::string timeText(double seconds) {
    char text[64];
    // Within what a long long holds, whatever the service sent.
    seconds = std::min(seconds, 1e15);
    const auto minutes = static_cast<long long>(seconds / 60);
    std::snprintf(text, sizeof text, "[%lld:%05.2f]", minutes, seconds - double(minutes) * 60);
    return text;
}

}  // namespace

// Words and options are all checked before the library is made, so a usage error asks the service
// nothing. The answer then arrives through a callback while `runUntil` waits, and is printed by
// its kind; finding no lyrics is an answer too, with status 0.
int lyricsCommand(ToolSession& session, const ToolCommand::Arguments& arguments) {
    const auto& words = arguments;
    std::optional<double> duration;
    const std::string service = session.options.value("service").value_or(Lyrics::Session::defaultBaseURL);
    if (const auto text = session.options.value("duration")) {
        double value = 0;
        // `from_chars` stops at the first character it cannot use, so "180s" gives 180 with the
        // pointer short of the end, and it also reads "inf" and "nan". The test below refuses all
        // three.
        const auto parsed = std::from_chars(text->data(), text->data() + text->size(), value);
        if (parsed.ec != std::errc() || parsed.ptr != text->data() + text->size() || !std::isfinite(value))
            return session.fail(lyricsUsage, exitUsage);
        duration = value;
    }
    if (words.size() != 2) return session.fail(lyricsUsage, exitUsage);
    if (!Lyrics::LRCLIB::isServiceAddress(service))
        return session.fail(std::string("--service needs an http or https address\n") + lyricsUsage, exitUsage);
    const Lyrics::Track track(words[0], words[1], duration);
    auto library = Lyrics::Library::make(Lyrics::LRCLIB::makeSession(service));
    std::optional<Lyrics::Library::Answer> answer;
    library->lyrics(track, [&](const Lyrics::Library::Answer& given) { answer = given; });
    if (!session.runUntil([&] { return answer.has_value(); }, 30))
        return session.fail("the lyrics service did not answer", exitFailure);
    // The text of a held exception can be reached only by throwing it again. A failure returns
    // from here, so the `std::get` below finds the content.
    if (const auto* error = std::get_if<std::exception_ptr>(&*answer)) {
        try {
            std::rethrow_exception(*error);
        } catch (const std::exception& failure) {
            return session.fail(failure.what(), exitFailure);
        }
    }
    const auto& content = std::get<Lyrics::Content>(*answer);
    if (content.isSynced()) {
        Json lines = Json::array();
        std::string text;
        // The JSON keeps each time as the number it came as; only the text form is rounded to
        // hundredths.
        for (const auto& line : content.lines()) {
            lines.push_back({{"time", line.time}, {"text", line.text}});
            text += timeText(line.time) + " " + line.text + "\n";
        }
        session.print({{"kind", "synced"}, {"lines", lines}}, text);
    } else if (const auto* plain = std::get_if<Lyrics::Content::Plain>(&content.value)) {
        // A newline is added to the printed text only where the lyrics lack one; the JSON has them
        // unchanged.
        session.print({{"kind", "plain"}, {"text", plain->text}},
                      plain->text + (plain->text.ends_with('\n') ? "" : "\n"));
    } else if (std::holds_alternative<Lyrics::Content::Instrumental>(content.value)) {
        session.print({{"kind", "instrumental"}}, "instrumental\n");
    } else {
        session.print({{"kind", "none"}}, "no lyrics found\n");
    }
    return 0;
}

}  // namespace pellucor::kit
