#pragma once

// The system dictionary on Linux: WordNet's database files (wndb(5)) in
// one folder, read as they lie. A word's entry is its first sense in the
// first of noun, verb, adjective and adverb that has it: the part of speech
// and the definition up to the first semicolon, written as
// "word noun definition" for the word of the day's parser. WordNet gives
// no pronunciation.

#include <optional>
#include <string>
#include <string_view>

#include "kit/almanac/word_of_the_day.h"

namespace pellucor {

class WordNetDictionary {
  public:
    // WNSEARCHDIR when set, else Debian's /usr/share/wordnet.
    static std::string defaultFolder();

    explicit WordNetDictionary(std::string folder = defaultFolder());

    std::optional<std::string> entry(std::string_view word) const;
    // The same lookups, in the form the word of the day takes.
    WordOfTheDay::Dictionary dictionary() const;

  private:
    std::string folder_;
};

}  // namespace pellucor
