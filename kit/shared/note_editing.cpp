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
    const ClusteredText a(oldText), b(newText);
    const int32_t la = a.length(), lb = b.length(), m = std::min(la, lb);
    int32_t p = 0;
    while (p < m && a.at(p) == b.at(p))
        ++p;
    for (int32_t previous = -1; previous != p;) {
        previous = p;
        if (a.startsBefore(p)) p = a.clusterAround(p).first;
        if (b.startsBefore(p)) p = b.clusterAround(p).first;
    }
    int32_t s = 0;
    while (s < m - p && a.at(la - 1 - s) == b.at(lb - 1 - s))
        ++s;
    while (s > 0) {
        int32_t t = s;
        if (a.startsBefore(la - s)) t = std::min(t, la - a.clusterAround(la - s).second);
        if (b.startsBefore(lb - t)) t = std::min(t, lb - b.clusterAround(lb - t).second);
        if (t == s) break;
        if (t < 1) {
            s = 0;
            break;
        }
        s = t;
    }
    return {TextRange{p, la - s - p}, TextRange{p, lb - s - p}};
}

TextRange NoteEditing::mappedSelection(TextRange selection, std::string_view oldText, std::string_view newText) {
    const auto [oldRange, newRange] = changedRange(oldText, newText);
    const std::int64_t la = ClusteredText(oldText).length(), lb = ClusteredText(newText).length();
    const std::int64_t oldEnd = oldRange.location + oldRange.length, newEnd = newRange.location + newRange.length;
    auto map = [&](std::int64_t x) {
        if (x <= oldRange.location) return x;
        if (x < oldEnd) return newEnd;
        return x - la + lb;
    };
    const std::int64_t start = std::clamp<std::int64_t>(map(selection.location), 0, lb);
    const std::int64_t end = std::min(std::max(map(selection.location + selection.length), start), lb);
    return {start, end - start};
}

}  // namespace pellucor::kit
