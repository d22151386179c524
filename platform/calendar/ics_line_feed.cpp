#include "platform/calendar/ics_line_feed.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace pellucor::platform {

namespace {

// Bytes handed on between looks at the clock: a look costs a system call, a
// parse of this many bytes some tens of microseconds.
constexpr size_t lookEvery = 4096;
// Inside a component the clock is looked at rarely: a component is cut only
// when it alone runs long.
constexpr size_t lookInsideEvery = 64 * 1024;

// Whether the line is the property `name` (BEGIN, END), in any case.
bool isProperty(std::string_view line, std::string_view name) {
    if (line.size() < name.size()) return false;
    for (size_t i = 0; i < name.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(line[i])) != name[i]) return false;
    if (line.size() == name.size()) return true;
    const char after = line[name.size()];
    return after == ':' || after == ';' || after == '\r' || after == '\n';
}

// Whether the line begins a calendar object.
bool beginsCalendar(std::string_view line) {
    constexpr std::string_view name = "VCALENDAR";
    if (line.size() < 6 + name.size()) return false;
    for (size_t i = 0; i < name.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(line[6 + i])) != name[i]) return false;
    return true;
}

}  // namespace

bool IcsLineFeed::nextLine() {
    while (next_ < text_.size()) {
        const size_t begin = next_;
        const void* newline = std::memchr(text_.data() + begin, '\n', text_.size() - begin);
        next_ = newline ? static_cast<size_t>(static_cast<const char*>(newline) - text_.data()) + 1 : text_.size();
        const std::string_view line = text_.substr(begin, next_ - begin);
        // The time is looked at mostly between a calendar's components, so
        // that what is handed on ends with whole ones.
        if (depth_ >= 1 && !outOfTime_ && sinceLook_ >= (depth_ == 1 ? lookEvery : lookInsideEvery)) {
            sinceLook_ = 0;
            outOfTime_ = clock_.uptime() >= deadline_;
            openAtCut_ = depth_;
        }
        const size_t depthBefore = depth_;
        const bool ends = isProperty(line, "END") && depth_ > 0;
        if (isProperty(line, "BEGIN") && depth_++ == 0 && beginsCalendar(line)) ++calendars_;
        if (ends) --depth_;
        // Past the deadline a calendar keeps its beginning and its end, and
        // the components open then are closed.
        if (outOfTime_ && depthBefore > 0 && depth_ > 0) {
            skipped_ = true;
            if (!ends || depth_ >= openAtCut_) {
                if (openAtCut_ > 1 && calendars_ > 0) cutCalendar_ = calendars_ - 1;
                continue;
            }
            openAtCut_ = depth_;
        }
        at_ = begin;
        lineEnd_ = next_;
        sinceLook_ += line.size();
        return true;
    }
    return false;
}

char* IcsLineFeed::next(char* out, size_t size, void* data) {
    auto& feed = *static_cast<IcsLineFeed*>(data);
    if (size < 2 || (feed.at_ >= feed.lineEnd_ && !feed.nextLine())) return nullptr;
    const size_t length = std::min(size - 1, feed.lineEnd_ - feed.at_);
    std::memcpy(out, feed.text_.data() + feed.at_, length);
    out[length] = '\0';
    feed.at_ += length;
    return out;
}

}  // namespace pellucor::platform
