#include "kit/shared/note_editing.h"

#include <algorithm>
#include <memory>

#include <unicode/brkiter.h>
#include <unicode/unistr.h>

namespace pellucor::kit {

namespace {

// A text in UTF-16 with its extended grapheme clusters.
class ClusteredText {
  public:
    explicit ClusteredText(std::string_view utf8)
        : text_(icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())))) {
        UErrorCode status = U_ZERO_ERROR;
        clusters_.reset(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status)) clusters_.reset();
        if (clusters_) clusters_->setText(text_);
    }

    int32_t length() const { return text_.length(); }
    char16_t at(int32_t i) const { return text_.charAt(i); }

    // Start and end of the cluster holding position p (0 < p < length).
    std::pair<int32_t, int32_t> clusterAround(int32_t p) const {
        if (!clusters_) return {p, p + 1};
        // `preceding` would first move a position inside a surrogate pair to
        // the pair's start, so walk back from the next boundary instead.
        const int32_t end = clusters_->following(p);
        const int32_t start = clusters_->previous();
        return {start, end};
    }
    bool startsBefore(int32_t p) const { return p > 0 && p < length() && clusterAround(p).first < p; }

  private:
    icu::UnicodeString text_;
    std::unique_ptr<icu::BreakIterator> clusters_;
};

}  // namespace

std::pair<TextRange, TextRange> NoteEditing::changedRange(std::string_view oldText, std::string_view newText) {
    const ClusteredText before(oldText), after(newText);
    const int32_t beforeLength = before.length(), afterLength = after.length();
    const int32_t shorter = std::min(beforeLength, afterLength);
    // The common prefix, pulled back to the start of any cluster it cuts.
    int32_t prefix = 0;
    while (prefix < shorter && before.at(prefix) == after.at(prefix))
        ++prefix;
    for (int32_t previous = -1; previous != prefix;) {
        previous = prefix;
        if (before.startsBefore(prefix)) prefix = before.clusterAround(prefix).first;
        if (after.startsBefore(prefix)) prefix = after.clusterAround(prefix).first;
    }
    // The common suffix beyond the prefix, shortened to whole clusters.
    int32_t suffix = 0;
    while (suffix < shorter - prefix && before.at(beforeLength - 1 - suffix) == after.at(afterLength - 1 - suffix))
        ++suffix;
    while (suffix > 0) {
        int32_t whole = suffix;
        if (before.startsBefore(beforeLength - suffix))
            whole = std::min(whole, beforeLength - before.clusterAround(beforeLength - suffix).second);
        if (after.startsBefore(afterLength - whole))
            whole = std::min(whole, afterLength - after.clusterAround(afterLength - whole).second);
        if (whole == suffix) break;
        if (whole < 1) {
            suffix = 0;
            break;
        }
        suffix = whole;
    }
    return {TextRange{prefix, beforeLength - suffix - prefix}, TextRange{prefix, afterLength - suffix - prefix}};
}

TextRange NoteEditing::mappedSelection(TextRange selection, std::string_view oldText, std::string_view newText) {
    const auto changed = changedRange(oldText, newText);
    const TextRange oldRange = changed.first, newRange = changed.second;
    const std::int64_t beforeLength = ClusteredText(oldText).length(), afterLength = ClusteredText(newText).length();
    const std::int64_t oldEnd = oldRange.location + oldRange.length, newEnd = newRange.location + newRange.length;
    // Before the change a position stays, inside it goes to the change's end,
    // after it moves by the change in length.
    auto map = [&](std::int64_t position) {
        if (position <= oldRange.location) return position;
        if (position < oldEnd) return newEnd;
        return position - beforeLength + afterLength;
    };
    const std::int64_t start = std::clamp<std::int64_t>(map(selection.location), 0, afterLength);
    const std::int64_t end = std::min(std::max(map(selection.location + selection.length), start), afterLength);
    return {start, end - start};
}

}  // namespace pellucor::kit
