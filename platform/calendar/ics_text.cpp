#include "platform/calendar/ics_text.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace pellucor::platform {

namespace {

bool sameWord(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
           });
}

// Components that stand only directly in a calendar: one of them beginning
// inside another means the other was never ended.
bool standsAlone(std::string_view component) {
    for (std::string_view name : {"VEVENT", "VTODO", "VJOURNAL", "VFREEBUSY", "VTIMEZONE"})
        if (sameWord(component, name)) return true;
    return false;
}

// The properties read as text, whose escapes libical undoes.
bool isTextProperty(std::string_view name) {
    for (std::string_view text : {"SUMMARY", "LOCATION", "DESCRIPTION", "COMMENT"})
        if (sameWord(name, text)) return true;
    return false;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    return text;
}

// Where a content line's value begins: after the first colon outside the
// quoted parameter values; npos when there is none.
size_t valueStart(std::string_view line) {
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"') quoted = !quoted;
        if (line[i] == ':' && !quoted) return i + 1;
    }
    return std::string_view::npos;
}

// Whether a line has more parameters than `most`: libical looks for a line's
// value again from each of its parameters, which costs their count times the
// line's length.
bool moreParameters(std::string_view line, size_t valueAt, size_t most) {
    const size_t end = std::min(valueAt, line.size());
    bool quoted = false;
    size_t count = 0;
    for (size_t i = 0; i < end; ++i) {
        if (line[i] == '"') quoted = !quoted;
        if (line[i] == ';' && !quoted && ++count > most) return true;
    }
    return false;
}

// A text value with each backslash that escapes nothing escaped itself, so
// that libical's unescaping gives it back as written.
void appendKeepingBackslashes(std::string& out, std::string_view value) {
    for (size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (c != '\\') {
            out += c;
            continue;
        }
        const char next = i + 1 < value.size() ? value[i + 1] : '\0';
        if (next == '\\' || next == ';' || next == ',' || next == 'n' || next == 'N') {
            out += c;
            out += next;
            ++i;
        } else {
            out += "\\\\";
        }
    }
}

}  // namespace

// How deep components may stand: real calendars go three deep.
constexpr size_t icsOpenDepthLimit = 8;
// Parameters of one line: real ones have a handful.
constexpr size_t icsParameterLimit = 32;

IcsText icsPreparedText(std::string_view text) {
    IcsText out;
    out.text.reserve(text.size() + 32);
    struct Open {
        std::string name;
        size_t at;
    };
    // The components open at a line, the calendar's first; empty outside a
    // calendar, where lines are not read.
    std::vector<Open> open;
    // Components begun past the depth a calendar has (a calendar, an event,
    // an alarm: three), dropped with all they hold; counted, so their lines
    // cost nothing and libical never gets the depth.
    size_t tooDeep = 0;
    bool sawCalendar = false;
    bool damaged = false;
    bool parametersDropped = false;
    // Drops the components open above the calendar, lines and all.
    auto dropOpenEvents = [&](size_t keep) {
        if (open.size() <= keep) return;
        out.text.resize(open[keep].at);
        open.resize(keep);
    };

    std::string line;
    size_t i = 0;
    while (i < text.size()) {
        line.clear();
        // One content line: a physical line and the lines folded after it.
        for (bool first = true; i < text.size() && (first || text[i] == ' ' || text[i] == '\t'); first = false) {
            if (!first) ++i;
            size_t end = text.find('\n', i);
            if (end == std::string_view::npos) end = text.size();
            size_t stop = end;
            if (stop > i && text[stop - 1] == '\r') --stop;
            for (size_t j = i; j < stop; ++j)
                if (text[j] != '\0') line += text[j];
            i = end + 1;
        }
        const std::string_view content = line;
        if (trimmed(content).empty()) continue;
        const size_t valueAt = valueStart(content);
        const std::string_view property = content.substr(
            0, std::min(valueAt == std::string_view::npos ? content.size() : valueAt - 1, content.find(';')));
        const std::string_view value = valueAt == std::string_view::npos ? std::string_view() : content.substr(valueAt);
        if (tooDeep > 0) {
            if (sameWord(property, "BEGIN")) ++tooDeep;
            if (sameWord(property, "END")) --tooDeep;
            continue;
        }
        if (sameWord(property, "BEGIN")) {
            const std::string_view component = trimmed(value);
            if (sameWord(component, "VCALENDAR")) {
                if (!open.empty()) {
                    // A calendar begun inside one not ended.
                    damaged = damaged || open.size() > 1;
                    dropOpenEvents(1);
                    out.text += "END:VCALENDAR\r\n";
                    open.clear();
                }
                sawCalendar = true;
            } else if (open.empty()) {
                continue;
            } else if (standsAlone(component) && open.size() > 1) {
                damaged = true;
                dropOpenEvents(1);
            } else if (open.size() >= icsOpenDepthLimit) {
                damaged = true;
                tooDeep = 1;
                continue;
            }
            open.push_back({std::string(component), out.text.size()});
            out.text += content;
            out.text += "\r\n";
            continue;
        }
        if (open.empty()) continue;
        if (sameWord(property, "END")) {
            const std::string_view component = trimmed(value);
            size_t found = open.size();
            for (size_t k = open.size(); k-- > 0;)
                if (sameWord(open[k].name, component)) {
                    found = k;
                    break;
                }
            if (found == open.size()) {
                // An end with no beginning.
                damaged = true;
                continue;
            }
            if (found + 1 < open.size()) {
                damaged = true;
                dropOpenEvents(found + 1);
            }
            open.pop_back();
            out.text += content;
            out.text += "\r\n";
            continue;
        }
        if (moreParameters(content, valueAt, icsParameterLimit)) {
            parametersDropped = true;
            continue;
        }
        if (isTextProperty(property) && valueAt != std::string_view::npos) {
            out.text.append(content.substr(0, valueAt));
            appendKeepingBackslashes(out.text, value);
        } else {
            out.text += content;
        }
        out.text += "\r\n";
    }
    if (parametersDropped) out.problem = StoreFileProblem::Kind::manyParameters;
    if (!open.empty()) {
        dropOpenEvents(1);
        out.text += "END:VCALENDAR\r\n";
        out.problem = StoreFileProblem::Kind::cutOff;
    }
    if (damaged) out.problem = StoreFileProblem::Kind::damaged;
    if (!sawCalendar) out.problem = StoreFileProblem::Kind::notCalendar;
    return out;
}

}  // namespace pellucor::platform
