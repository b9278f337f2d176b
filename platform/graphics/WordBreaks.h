// platform::graphics::wordBreaksInside: where text laid out by StringDrawing (Pango, word
// wrapping that falls back to breaking inside a word too long for the width) ends a line inside
// a word, so that callers can keep words whole (a label shrinking to fit) or check that they are.
// Reproduced: the byte offsets in the text of the lines that start within a word of a script
// written with spaces between its words, in order. A break after a space, a hyphen or other
// punctuation does not count, nor one between letters of a script written without spaces
// (Chinese, Japanese, Thai and their neighbours), which break there by their own rules (Thai at
// the dictionary's word boundaries, see ThaiWords).
// Any thread (Pango calls are serialised by FontRegistry). Tests: tests/platform/graphics/TextTest.cpp
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "platform/graphics/StringDrawing.h"

namespace platform::graphics {

// The text laid out at width (no height limit) with the attributes' font; maxLines > 0 looks only
// at the breaks that end one of the first maxLines lines (the last of them included).
std::vector<std::size_t> wordBreaksInside(std::string_view text, CGFloat width, const TextAttributes& attributes,
                                          int maxLines = 0);

}  // namespace platform::graphics
