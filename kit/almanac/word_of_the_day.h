#pragma once

// One English word per calendar day from a fixed list of 401, stepping
// through the list by a stride coprime to its length so any 401 days show
// every word once; and the parser that reduces a dictionary entry's text to
// the word's pronunciation, part of speech and first definition.

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <unicode/calendar.h>

#include "platform/foundation/date.h"

namespace pellucor {

struct DictionaryMeaning {
    std::string word;
    std::optional<std::string> pronunciation;
    std::optional<std::string> partOfSpeech;
    std::string definition;

    friend bool operator==(const DictionaryMeaning&, const DictionaryMeaning&) = default;
};

struct WordOfTheDay {
    WordOfTheDay() = delete;

    static const std::array<std::string_view, 401> words;
    static const std::array<std::string_view, 6> sectionMarkers;
    static const std::array<std::string_view, 16> partsOfSpeech;
    static const std::array<std::string_view, 9> registerLabels;
    static const std::array<std::string_view, 3> probeWords;
    static int step();

    static int dayIndex(platform::Date date, const icu::Calendar& calendar);
    static std::string_view word(platform::Date date, const icu::Calendar& calendar);
    // The day's word and the entries after it in list order; `count` ≥ 0.
    static std::vector<std::string_view> wordsFrom(platform::Date date, int count, const icu::Calendar& calendar);

    // The text a dictionary gives for a word, or nothing. This platform has
    // no system dictionary: callers pass the one they have.
    using Dictionary = std::function<std::optional<std::string>(std::string_view word)>;
    static std::optional<DictionaryMeaning> meaning(std::string_view word, const Dictionary& dictionary);
    static bool isDictionaryAvailable(const Dictionary& dictionary);

    static std::optional<DictionaryMeaning> parse(std::string_view text, std::string_view word);
    static std::string stripLeadingGroups(std::string_view text);
};

}  // namespace pellucor
