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

void IcsLineFeed::cut(bool whole) {
    cutting_ = true;
    whole_ = whole;
    openAtCut_ = depth_;
}

bool IcsLineFeed::nextLine() {
    while (next_ < text_.size()) {
        const size_t begin = next_;
        const void* newline = std::memchr(text_.data() + begin, '\n', text_.size() - begin);
        next_ = newline ? static_cast<size_t>(static_cast<const char*>(newline) - text_.data()) + 1 : text_.size();
        const std::string_view line = text_.substr(begin, next_ - begin);
        // The time is looked at mostly between a calendar's components, so
        // that what is handed on ends with whole ones.
        if (depth_ >= 1 && !(cutting_ && whole_)) {
            if (sinceLook_ >= (depth_ == 1 ? lookEvery : lookInsideEvery)) {
                sinceLook_ = 0;
                if (clock_.uptime() >= deadline_) cut(true);
            }
            if (!cutting_ && handed_ >= maxLines_) {
                outOfLines_ = true;
                cut(true);
            } else if (!cutting_ && depth_ >= 2 && componentHanded_ >= maxComponentLines) {
                componentCut_ = true;
                cut(false);
            }
        }
        const size_t depthBefore = depth_;
        const bool ends = isProperty(line, "END") && depth_ > 0;
        if (isProperty(line, "BEGIN") && depth_++ == 0 && beginsCalendar(line)) ++calendars_;
        if (ends) --depth_;
        if (depthBefore == 1 && depth_ == 2) componentHanded_ = 0;
        // A cut of the file keeps a calendar's beginning and its end, and
        // closes the components open then; a cut of a component keeps its
        // end, and the file reads on after it.
        if (cutting_ && depthBefore > 0 && depth_ > 0) {
            if (!ends || depth_ >= openAtCut_) {
                if (whole_) {
                    skipped_ = true;
                    if (openAtCut_ > 1 && calendars_ > 0) cutCalendar_ = calendars_ - 1;
                }
                continue;
            }
            openAtCut_ = depth_;
            if (!whole_ && depth_ == 1) cutting_ = false;
        }
        at_ = begin;
        lineEnd_ = next_;
        sinceLook_ += line.size();
        ++handed_;
        ++componentHanded_;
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
