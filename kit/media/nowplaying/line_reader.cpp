/*
 * Cuts arriving bytes at line feeds under one lock, returning finished lines as decoded text and
 * keeping an unfinished tail in pending_ for the next call; decoding waits for the whole line, so
 * a character split between two reads stays intact.
 */
#include "kit/media/nowplaying/line_reader.h"

#include "kit/dev/activity/dev_text.h"

namespace pellucor::kit {

std::vector<std::string> LineReader::append(std::string_view bytes) {
    std::vector<std::string> lines;
    std::lock_guard guard(lock_);
    while (!bytes.empty()) {
        const auto end = bytes.find('\n');
        if (end == std::string_view::npos) {
            if (!discarding_) pending_.append(bytes);
            // With a cap of 4, "abcde" is dropped here; a following "fg\nhi\n" then yields only
            // "hi".
            if (pending_.size() > cap_) {
                pending_.clear();
                pending_.shrink_to_fit();
                discarding_ = true;
            }
            break;
        }
        if (discarding_) {
            discarding_ = false;
        } else if (pending_.size() + end <= cap_) {
            pending_.append(bytes.substr(0, end));
            lines.push_back(decodedUtf8(pending_));
        }
        pending_.clear();
        bytes.remove_prefix(end + 1);
    }
    return lines;
}

std::size_t LineReader::pendingBytes() const {
    std::lock_guard guard(lock_);
    return pending_.size();
}

}  // namespace pellucor::kit
