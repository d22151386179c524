/*
 * Picks one word for each calendar day and turns a dictionary's raw entry text into a structured
 * meaning. The day side counts days from a fixed epoch in the caller's calendar, scales the count
 * by a stride and uses the result as an index into the word list. The meaning side passes the
 * caller's lookup result to `parse`, which works on ICU strings through the small helpers below,
 * peeling off head, pronunciation, labels and bracketed groups in that order until a first
 * definition remains. Text that doesn't fit gives no meaning rather than an error.
 */
#include "kit/almanac/word_of_the_day.h"

#include <memory>
#include <mutex>
#include <numeric>

#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "kit/almanac/calendar_days.h"

namespace pellucor {

using icu::UnicodeString;

const std::array<std::string_view, 6> WordOfTheDay::sectionMarkers{" ORIGIN ",        " DERIVATIVES ", " PHRASES ",
                                                                   " PHRASAL VERBS ", " USAGE ",       " NOTE "};
// Order matters where `parse` searches the head: "plural noun" has to come before "noun", because
// a head holding the longer label also contains the shorter one and the first hit wins.
const std::array<std::string_view, 16> WordOfTheDay::partsOfSpeech{
    "plural noun", "auxiliary verb", "modal verb",  "noun",         "verb",       "adjective",    "adverb", "pronoun",
    "preposition", "conjunction",    "exclamation", "interjection", "determiner", "abbreviation", "prefix", "suffix"};
const std::array<std::string_view, 9> WordOfTheDay::registerLabels{
    "formal",    "informal",        "literary",
    "archaic",   "dated",           "humorous",
    "technical", "chiefly British", "chiefly North American"};
const std::array<std::string_view, 3> WordOfTheDay::probeWords{"water", "house", "light"};

namespace {

// Must equal the length of `words`: `dayIndex` reduces by this number and `word` indexes the array
// directly with the result.
constexpr int wordCount = 401;
const char16_t middleDot = u'\u00B7';

UnicodeString unicode(std::string_view text) {
    return UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string utf8(const UnicodeString& text) {
    std::string result;
    text.toUTF8String(result);
    return result;
}

// Copies: ICU's temporary substrings alias their source's buffer.
UnicodeString between(const UnicodeString& text, int32_t start, int32_t end) {
    UnicodeString result;
    text.extractBetween(start, end, result);
    return result;
}

UnicodeString from(const UnicodeString& text, int32_t start) { return between(text, start, text.length()); }

// Covers every Unicode space separator, the no-break space included, but not line breaks; `parse`
// turns "\n" into spaces before it trims.
bool isTrimmed(UChar32 c) { return c == '\t' || u_charType(c) == U_SPACE_SEPARATOR; }

UnicodeString trim(const UnicodeString& text) {
    int32_t start = 0, end = text.length();
    while (start < end && isTrimmed(text.char32At(start)))
        start = text.moveIndex32(start, 1);
    while (end > start && isTrimmed(text.char32At(text.moveIndex32(end, -1))))
        end = text.moveIndex32(end, -1);
    return between(text, start, end);
}

// The root locale keeps comparisons the same for every user; under Turkish rules "I" would become
// a dotless "ı" and stop matching.
UnicodeString lower(UnicodeString text) { return text.toLower(icu::Locale::getRoot()); }

// Runs of spaces give no empty pieces, so "a  b" yields two. Empty text yields an empty list,
// which callers must check before taking the first piece.
std::vector<UnicodeString> spacePieces(const UnicodeString& text) {
    std::vector<UnicodeString> pieces;
    int32_t start = 0;
    while (start <= text.length()) {
        int32_t end = text.indexOf(u' ', start);
        if (end < 0) end = text.length();
        if (end > start) pieces.push_back(between(text, start, end));
        start = end + 1;
    }
    return pieces;
}

UnicodeString withoutDots(UnicodeString text) {
    text.findAndReplace(UnicodeString(middleDot), UnicodeString());
    return text;
}

// Drops `count` code points from the front.
UnicodeString dropCharacters(const UnicodeString& text, int32_t count) {
    return from(text, text.moveIndex32(0, count));
}

bool beginsWithLabel(const UnicodeString& text, std::string_view label) {
    return text.startsWith(unicode(label) + u" ");
}

std::optional<std::string_view> leadingPartOfSpeech(const UnicodeString& text) {
    for (auto label : WordOfTheDay::partsOfSpeech)
        if (beginsWithLabel(text, label)) return label;
    return std::nullopt;
}

// Removes bracketed groups from the front until the text starts with something else. Only brackets
// of the opening kind are counted, so nesting is handled: "[no object] (of a (small) bird): sing"
// loses the square group, then the round one as the depth runs 1, 2, 1, 0, then the colon, leaving
// "sing". A group that never closes is kept whole, which also ends the loop.
UnicodeString stripGroups(UnicodeString text) {
    for (;;) {
        text = trim(text);
        if (text.isEmpty() || (text[0] != u'(' && text[0] != u'[')) return text;
        const char16_t open = text[0], close = open == u'(' ? u')' : u']';
        int depth = 0;
        int32_t end = -1;
        for (int32_t i = 0; i < text.length(); ++i) {
            if (text[i] == open) ++depth;
            if (text[i] == close && --depth == 0) {
                end = i;
                break;
            }
        }
        if (end < 0) return text;
        text = trim(from(text, end + 1));
        if (!text.isEmpty() && (text[0] == u',' || text[0] == u':')) text = from(text, 1);
    }
}

}  // namespace

// 401 is prime, so 152 passes the first test and is the stride. The search matters only if the
// list length changes: a stride sharing a factor with it would skip some words and repeat others.
int WordOfTheDay::step() {
    static const int stride = [] {
        int value = 152;
        while (std::gcd(value, wordCount) != 1)
            ++value;
        return value;
    }();
    return stride;
}

int WordOfTheDay::dayIndex(platform::Date date, const icu::Calendar& calendar) {
    // The clone lets the fields be changed without touching the caller's calendar. Clearing first
    // drops any time of day, and month 0 is the first month, read in the calendar's own system.
    std::unique_ptr<icu::Calendar> work(calendar.clone());
    work->clear();
    work->set(2001, 0, 1);
    UErrorCode status = U_ZERO_ERROR;
    const UDate formed = work->getTime(status);
    platform::Date epoch = U_SUCCESS(status) ? platform::Date::fromUnixTime(formed / 1000.0) : platform::Date(0);
    epoch = CalendarDays::startOfDay(*work, epoch).value_or(epoch);
    const auto today = CalendarDays::startOfDay(*work, date);
    // When either step fails the count is 0, so the day falls back to the first word in the list.
    const long long days = today ? CalendarDays::daysBetween(*work, epoch, *today).value_or(0) : 0;
    // C++ remainders keep the sign, so dates before the epoch need the extra addition. One day
    // before it, -1 becomes 400, and 400 * 152 % 401 gives 249; the epoch and the two days after
    // it give 0, 152 and 304.
    const long long reduced = ((days % wordCount) + wordCount) % wordCount;
    return static_cast<int>(reduced * step() % wordCount);
}

std::string_view WordOfTheDay::word(platform::Date date, const icu::Calendar& calendar) {
    return words[static_cast<std::size_t>(dayIndex(date, calendar))];
}

// Only the first word belongs to the date. The rest are its list neighbours, not the words of the
// following days, which lie a stride apart. The cap stops a word appearing twice, and the index
// wraps: from 400, three words are entries 400, 0 and 1.
std::vector<std::string_view> WordOfTheDay::wordsFrom(platform::Date date, int count, const icu::Calendar& calendar) {
    std::vector<std::string_view> run;
    const int start = dayIndex(date, calendar);
    for (int i = 0; i < std::min(count, wordCount); ++i)
        run.push_back(words[static_cast<std::size_t>((start + i) % wordCount)]);
    return run;
}

std::optional<DictionaryMeaning> WordOfTheDay::meaning(std::string_view word, const Dictionary& dictionary) {
    // Calling an empty `std::function` would throw, so having no dictionary is treated like having
    // no entry.
    if (!dictionary) return std::nullopt;
    const auto text = dictionary(word);
    if (!text) return std::nullopt;
    return parse(*text, word);
}

// One probe with a parsable entry is enough. A dictionary that answers only with text `parse`
// rejects counts as unavailable.
bool WordOfTheDay::isDictionaryAvailable(const Dictionary& dictionary) {
    for (auto probe : probeWords)
        if (meaning(probe, dictionary)) return true;
    return false;
}

std::string WordOfTheDay::stripLeadingGroups(std::string_view text) { return utf8(stripGroups(unicode(text))); }

// Handles two layouts. "water | ˈwɔːtə | noun [mass noun] a clear liquid: a glass of it" gives the
// pronunciation between the bars, "noun", and "A clear liquid" after the group is stripped and the
// text cut at the colon. "water noun a clear liquid" gives the same without a pronunciation.
// `word` must be a single piece without spaces, since it is compared with the head's first piece.
std::optional<DictionaryMeaning> WordOfTheDay::parse(std::string_view entry, std::string_view word) {
    const UnicodeString wordText = unicode(word), wordLower = lower(unicode(word));
    UnicodeString text = unicode(entry);
    // Must precede the section search, whose markers need a space on both sides and would miss a
    // heading on its own line.
    text.findAndReplace(u"\n", u" ");
    text = trim(text);

    // A syllabified headword run into its part of speech: "blor·fnoun".
    {
        UErrorCode status = U_ZERO_ERROR;
        // The matcher refers to `text` rather than copying it, so the replacement is built
        // separately and assigned only once it has succeeded.
        icu::RegexMatcher matcher(u"(\u00B7\\S*?)(noun|verb|adjective|adverb)\\b", text, 0, status);
        if (U_SUCCESS(status)) {
            const UnicodeString replaced = matcher.replaceAll(u"$1 $2", status);
            if (U_SUCCESS(status)) text = replaced;
        }
    }
    // Each search runs on the already shortened text, so the earliest section wins whatever the
    // order of the markers.
    for (auto marker : sectionMarkers)
        if (int32_t at = text.indexOf(unicode(marker)); at >= 0) text.truncate(at);

    UnicodeString head, rest;
    std::optional<std::string> pronunciation;
    const int32_t bar = text.indexOf(u" | ");
    // A bar after more than six pieces is taken as part of the body, not the end of a head, and
    // the entry must then start with the word itself.
    if (bar >= 0 && spacePieces(between(text, 0, bar)).size() <= 6) {
        head = between(text, 0, bar);
        const UnicodeString remainder = from(text, bar + 3);
        const int32_t second = remainder.indexOf(u" |");
        if (second >= 0) {
            const UnicodeString spoken = trim(between(remainder, 0, second));
            if (!spoken.isEmpty()) pronunciation = utf8(spoken);
            rest = from(remainder, second + 2);
        } else {
            rest = remainder;
        }
    } else {
        if (!lower(text).startsWith(wordLower + u" ")) return std::nullopt;
        head = wordText;
        rest = dropCharacters(text, wordText.countChar32() + 1);
    }

    const auto headPieces = spacePieces(head);
    const UnicodeString headword = headPieces.empty() ? head : headPieces.front();
    if (lower(withoutDots(headword)) != wordLower) return std::nullopt;

    std::optional<std::string> partOfSpeech;
    const UnicodeString spacedHead = u" " + head + u" ";
    // The added spaces let a label match at either end of the head, and only as a whole word. A
    // label found later at the start of the body replaces this one.
    for (auto label : partsOfSpeech)
        if (spacedHead.indexOf(u" " + unicode(label) + u" ") >= 0) {
            partOfSpeech = std::string(label);
            break;
        }

    UnicodeString body = trim(rest);
    if (const auto pieces = spacePieces(body); !pieces.empty()) {
        const UnicodeString& first = pieces.front();
        // The headword may be repeated in syllables, as "wa·ter". Without a dot it is left alone,
        // as it may be the definition's own first word.
        if (first.indexOf(middleDot) >= 0 && lower(withoutDots(first)) == wordLower)
            body = dropCharacters(body, first.countChar32());
    }
    body = stripGroups(body);
    for (auto label : registerLabels) {
        if (!beginsWithLabel(body, label)) continue;
        // A register label goes only when a part of speech follows: "informal noun a thing"
        // becomes "noun a thing", while "formal dress" stays intact.
        const UnicodeString after = from(body, unicode(label).length() + 1);
        if (leadingPartOfSpeech(after)) body = after;
        break;
    }
    if (const auto label = leadingPartOfSpeech(body)) {
        partOfSpeech = std::string(*label);
        body = from(body, unicode(*label).length() + 1);
    }
    body = stripGroups(body);
    // Groups can stand on both sides of the first sense number, so they are stripped again after
    // it.
    if (body.startsWith(u"1 ")) body = stripGroups(from(body, 2));

    int32_t cut = body.length();
    std::vector<UnicodeString> cutMarkers{u": ", u" \u2022 ", u" 2 ", u". "};
    for (auto label : partsOfSpeech)
        cutMarkers.push_back(u" " + unicode(label) + u" ");
    // The nearest marker decides, so a definition ends at its example, next sense, next sentence
    // or next part of speech, whichever comes first.
    for (const auto& marker : cutMarkers)
        if (int32_t at = body.indexOf(marker); at >= 0 && at < cut) cut = at;
    body = trim(between(body, 0, cut));
    // A full stop at the very end has no space after it and so isn't caught by the ". " marker; it
    // is removed here.
    while (!body.isEmpty() && UnicodeString(u":.;,").indexOf(body[body.length() - 1]) >= 0)
        body.truncate(body.length() - 1);
    if (body.countChar32() < 3) return std::nullopt;

    // Works by code point so a surrogate pair isn't split. The length check above guarantees there
    // is a first character.
    const int32_t firstEnd = body.moveIndex32(0, 1);
    UnicodeString definition = UnicodeString(body, 0, firstEnd).toUpper(icu::Locale::getRoot());
    definition += from(body, firstEnd);
    return DictionaryMeaning{std::string(word), pronunciation, partOfSpeech, utf8(definition)};
}

}  // namespace pellucor
