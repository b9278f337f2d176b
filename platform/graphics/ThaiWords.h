// platform::graphics::ThaiWords: the words of the Thai dictionary that Pango's Thai line breaker
// (libthai) reads, to break a Thai word too long for its line between the words it is made of.
// The breaker keeps a compound word whole ("รายละเอียด", "detail", is one word to it); a line
// too narrow for such a word would otherwise be cut between any two of its letters, where a
// reader expects "ราย" + "ละเอียด".
// The dictionary is libthai's trie (in LIBTHAI_DICTDIR, as libthai reads it, else
// /usr/share/libthai), opened once on the first question; without it no word is split (one log
// line).
// Thread safety: any thread.
// Tests: tests/platform/graphics/TextTest.cpp
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace platform::graphics::ThaiWords {

// A letter, vowel, tone mark or sign of the Thai block (digits and the currency sign are not
// letters of words).
bool isThaiLetter(char32_t c);

// The positions (counted in characters, 0 < position < size, in order) where the word is cut
// into the fewest dictionary words, two at least (of such cuts, the one keeping the longest word
// whole); empty when the word cannot be made of dictionary words or there is no dictionary.
std::vector<std::size_t> innerBreaks(std::u32string_view word);

}  // namespace platform::graphics::ThaiWords
