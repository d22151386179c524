#pragma once

// Text comparison the way the system's strings compare: two texts are equal
// when they are canonically equivalent, so a title typed with a combining
// accent matches the same title stored precomposed. Both sides go through
// NFC before comparing or hashing.

#include <cstddef>
#include <string>
#include <string_view>

namespace pellucor {

// Text that is whole UTF-8: no stray, overlong or surrogate bytes.
bool isWellFormedUtf8(std::string_view text);

// The NFC form of UTF-8 text. Ill-formed input is returned unchanged, so it
// still compares equal to itself.
std::string nfc(std::string_view utf8);
bool canonicallyEqual(std::string_view a, std::string_view b);
std::size_t canonicalHash(std::string_view utf8);

// Full Unicode lower-casing, independent of the user's locale.
std::string unicodeLowercased(std::string_view utf8);

// The form that names which look alike share (NFKC case folding): case
// folded beyond ASCII, canonical and compatibility forms made one, and
// default-ignorable characters such as a zero-width space dropped.
// Ill-formed input is returned unchanged.
std::string lookAlikeForm(std::string_view utf8);

// Whether a name would show nothing: its look-alike form is empty or white
// space, as a name of only U+200B or a soft hyphen is.
bool showsNothing(std::string_view utf8);

}  // namespace pellucor
