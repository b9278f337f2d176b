// platform::ui::wordBreaksInside(label): where a label, as it shows its text at its current
// bounds (its font, shrunk to fit where the label shrinks), ends a line inside a word: byte
// offsets in the text (see platform/graphics/WordBreaks.h). A line that ends mid-word counts,
// the last shown one included (the rest of the word is then not shown at all); character
// wrapping and a line ended by an ellipsis do not.
// Main thread, as the label. Tests: tests/platform/ui/LabelTest.cpp
#pragma once

#include <cstddef>
#include <vector>

#include "platform/ui/Label.h"

namespace platform::ui {

std::vector<std::size_t> wordBreaksInside(const Label& label);

}  // namespace platform::ui
