/*
 * Converts the platform store's events into the agenda's plain values and defines their order.
 * AgendaEventTexts::from does the costly text work (trimming, cleaning the location, finding the
 * call), and AgendaEvent::from combines its result with the dates, the calendar and an id built
 * from the start time. A caller with many occurrences of one event can compute the texts once and
 * pass them to the second overload. Text comparison goes through NFC, so sorting does not depend
 * on the locale or on how accents are encoded.
 */
#include "kit/calendar/agenda_event.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numeric>

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include "platform/calendar/calendar_store.h"
#include "platform/calendar/link_detector.h"
#include "platform/foundation/utf8.h"

namespace pellucor::kit {

namespace {

// Each code point of the text with its byte offset.
struct CodePoint {
    size_t offset;
    size_t length;
    char32_t value;
};

// Decodes leniently, without validating continuation bytes. A byte that cannot lead a sequence, or
// a sequence cut off by the end of the text, counts as one byte, so the loop always advances and
// offset plus length never passes the end.
std::vector<CodePoint> codePoints(std::string_view text) {
    std::vector<CodePoint> out;
    for (size_t i = 0; i < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        size_t length = lead < 0x80 ? 1 : lead >> 5 == 6 ? 2 : lead >> 4 == 14 ? 3 : lead >> 3 == 30 ? 4 : 1;
        if (i + length > text.size()) length = 1;
        // The shift leaves just the payload bits of the lead byte: 0x1F for two bytes, 0x0F for
        // three, 0x07 for four. For C2 A0 that gives 2, then (2 << 6) | 0x20 = 0xA0, the no-break
        // space.
        char32_t value = length == 1 ? lead : lead & (0x7F >> length);
        for (size_t k = 1; k < length; ++k)
            value = (value << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        out.push_back({i, length, value});
        i += length;
    }
    return out;
}

bool isLineBreak(char32_t c) { return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029; }
bool isBlank(char32_t c) {
    return c == ' ' || c == '\t' || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

// Works on whole code points, so a cut never lands inside a multi-byte character. `drop` decides
// what goes: cleanedLocation passes isBlank, the title isBlankOrBreak.
std::string trimmed(std::string_view text, bool (*drop)(char32_t)) {
    auto points = codePoints(text);
    size_t first = 0, last = points.size();
    while (first < last && drop(points[first].value))
        ++first;
    while (last > first && drop(points[last - 1].value))
        --last;
    if (first == last) return "";
    return std::string(
        text.substr(points[first].offset, points[last - 1].offset + points[last - 1].length - points[first].offset));
}

bool isBlankOrBreak(char32_t c) { return isBlank(c) || isLineBreak(c); }

// Makes one line of a multi-line location: "Room 4\r\n 12 Main St " becomes "Room 4, 12 Main St".
// The empty piece between "\r" and "\n" is dropped, so it leaves no stray comma.
std::optional<std::string> cleanedLocation(std::string_view raw) {
    std::vector<std::string> pieces;
    size_t pieceStart = 0;
    auto points = codePoints(raw);
    auto take = [&](size_t end) {
        std::string piece = trimmed(raw.substr(pieceStart, end - pieceStart), isBlank);
        if (!piece.empty()) pieces.push_back(std::move(piece));
    };
    for (const auto& point : points)
        if (isLineBreak(point.value)) {
            // The piece must be taken before pieceStart moves, since `take` reads pieceStart by
            // reference.
            take(point.offset);
            pieceStart = point.offset + point.length;
        }
    // The last line has no break after it and is taken here.
    take(raw.size());
    std::string joined;
    for (const auto& piece : pieces)
        joined += (joined.empty() ? "" : ", ") + piece;
    if (joined.empty()) return std::nullopt;
    static const platform::LinkDetector locationDetector;
    const auto matches = locationDetector.matches(joined);
    // A location that is one link from end to end tells the reader nothing as a place. A link with
    // other text around it is kept.
    if (!matches.empty() && matches.front().begin == 0 && matches.front().length == joined.size()) return std::nullopt;
    return joined;
}

std::string composed(const std::string& text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    // If ICU fails, the text is compared as it stands, which still gives an order. The normalizer
    // is ICU's shared instance and must not be deleted.
    if (U_FAILURE(status)) return text;
    icu::UnicodeString normal = nfc->normalize(icu::UnicodeString::fromUTF8(text), status);
    if (U_FAILURE(status)) return text;
    std::string out;
    normal.toUTF8String(out);
    return out;
}

}  // namespace

// UTF-8 bytes compare in code-point order.
int compareAgendaText(const std::string& a, const std::string& b) {
    // Equal bytes skip the normalization. Different bytes can still compare as 0: "é" as one code
    // point and "e" with a combining accent compose to the same text.
    if (a == b) return 0;
    return composed(a).compare(composed(b));
}

AgendaAccess agendaAccess(int status) {
    switch (status) {
        case static_cast<int>(platform::CalendarAuthorization::notDetermined):
            return AgendaAccess::notAsked;
        case static_cast<int>(platform::CalendarAuthorization::fullAccess):
            return AgendaAccess::granted;
        default:
            return AgendaAccess::denied;
    }
}

AgendaAccess currentAgendaAccess() { return agendaAccess(platform::CalendarStore::shared().authorizationStatus()); }

std::string_view agendaAccessName(AgendaAccess access) {
    switch (access) {
        case AgendaAccess::unknown:
            return "unknown";
        case AgendaAccess::notAsked:
            return "notAsked";
        case AgendaAccess::denied:
            return "denied";
        case AgendaAccess::granted:
            break;
    }
    return "granted";
}

std::optional<AgendaColor> AgendaColor::from(const std::optional<platform::StoreColor>& color) {
    if (!color) return std::nullopt;
    auto srgb = color->inSRGB();
    if (!srgb) return std::nullopt;
    return AgendaColor{srgb->red, srgb->green, srgb->blue};
}

std::string agendaSecondsText(double seconds) {
    char text[64];
    // Fixed notation where the platform writes it, exponents beyond.
    const double magnitude = std::fabs(seconds);
    // The upper bound is 2 to the power of 53, up to which a double holds every whole number
    // exactly. Within these bounds the shortest fixed form fits easily in the 64 characters.
    const bool fixed = magnitude == 0 || (magnitude >= 1e-4 && magnitude < 9007199254740992.0);
    auto [end, error] = fixed ? std::to_chars(text, text + sizeof text, seconds, std::chars_format::fixed)
                              : std::to_chars(text, text + sizeof text, seconds);
    std::string out(text, error == std::errc() ? end : text);
    // 1000 is written "1000" and becomes "1000.0"; "0.5" and "1e+16" already have a point or an
    // exponent. Infinities and NaN get no suffix.
    if (std::isfinite(seconds) && out.find_first_of(".e") == std::string::npos) out += ".0";
    return out;
}

AgendaEventTexts AgendaEventTexts::from(const platform::StoreEventTexts& texts) {
    AgendaEventTexts out;
    const std::string title = trimmed(texts.title.value_or(""), isBlankOrBreak);
    out.title = title.empty() ? "New Event" : title;
    const std::string rawLocation = texts.location.value_or("");
    if (auto location = cleanedLocation(rawLocation)) out.location = std::move(*location);
    // The search gets the raw location, because a location that is only a link has been dropped
    // from the cleaned one. The order matters, as the first recognised link wins: the URL field,
    // then the location, then the notes.
    out.call = AgendaCall::find({texts.url, rawLocation, texts.notes});
    return out;
}

// The event must carry its texts, since they are dereferenced here.
std::optional<AgendaEvent> AgendaEvent::from(const platform::StoreEvent& event) {
    return from(event, AgendaEventTexts::from(*event.texts));
}

std::optional<AgendaEvent> AgendaEvent::from(const platform::StoreEvent& event, const AgendaEventTexts& texts) {
    if (!event.startDate || !event.endDate) return std::nullopt;
    AgendaEvent out;
    out.title = texts.title;
    out.location = texts.location;
    // Occurrences of a repeating event can share the item identifier, so the start tells them
    // apart. The id depends on the exact number format: a change in agendaSecondsText changes the
    // ids.
    out.id = event.calendarItemIdentifier + "@" + agendaSecondsText(event.startDate->timeIntervalSinceReferenceDate());
    out.eventIdentifier = event.eventIdentifier;
    out.start = *event.startDate;
    out.end = *event.endDate;
    out.isAllDay = event.isAllDay;
    out.calendarTitle = event.calendar ? event.calendar->title : "";
    out.calendarColor = event.calendar ? AgendaColor::from(event.calendar->color) : std::nullopt;
    out.call = texts.call;
    return out;
}

platform::ui::Color AgendaEvent::tint() const {
    if (calendarColor) return calendarColor->color();
    // The platform's system red, light and dark.
    return platform::ui::Color::dynamic(platform::ui::Color::sRGB(1.0, 59 / 255.0, 48 / 255.0),
                                        platform::ui::Color::sRGB(1.0, 69 / 255.0, 58 / 255.0));
}

bool AgendaEvent::isOrderedBefore(const AgendaEvent& lhs, const AgendaEvent& rhs) {
    if (lhs.isAllDay != rhs.isAllDay) return lhs.isAllDay;
    if (lhs.start != rhs.start) return lhs.start < rhs.start;
    if (lhs.end != rhs.end) return lhs.end < rhs.end;
    if (const int titles = compareAgendaText(lhs.title, rhs.title)) return titles < 0;
    // The id comes last so that events alike in everything shown still have a settled order.
    return compareAgendaText(lhs.id, rhs.id) < 0;
}

void sortInAgendaOrder(std::vector<AgendaEvent>& events) {
    // Sorted by place, then moved once each: an event is hundreds of bytes
    // and a read gives thousands.
    std::vector<size_t> order(events.size());
    std::iota(order.begin(), order.end(), size_t{0});
    // Only indices move during the sort, because the comparison still reads `events`. The moves
    // below must wait until it is done; each index occurs once, so no event is moved from twice.
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return AgendaEvent::isOrderedBefore(events[a], events[b]); });
    std::vector<AgendaEvent> sorted;
    sorted.reserve(events.size());
    for (const size_t index : order)
        sorted.push_back(std::move(events[index]));
    events = std::move(sorted);
}

}  // namespace pellucor::kit
