// platform::ui::text_editing: the steps TextField and TextView take alike on the text they edit,
// written once for both. Ranges count UTF-16 units, as the selection and the delegates' ranges do.
// Internal to platform/ui. Tests: tests/platform/ui/TextFieldTest.cpp, TextViewTest.cpp
#pragma once

#include <algorithm>
#include <optional>
#include <string>

#include "platform/foundation/StringUtilities.h"

namespace platform::ui::text_editing {

// range, cut down to what lies within a text of length units.
inline foundation::TextRange clippedRange(foundation::TextRange range, std::size_t length) {
    std::size_t location = std::min(range.location, length);
    return {location, std::min(range.length, length - location)};
}

// Puts replacement in place of range of text (clipped to it) once allowed(the clipped range)
// agrees; returns the caret after the replacement, or nothing when refused. The text as it was
// before the question is the one edited.
template <class Allowed>
std::optional<foundation::TextRange> replaceRange(std::string& text, foundation::TextRange range,
                                                  const std::string& replacement, Allowed allowed) {
    std::u16string units = foundation::utf16FromUTF8(text);
    range = clippedRange(range, units.size());
    if (!allowed(range)) return std::nullopt;
    const std::u16string inserted = foundation::utf16FromUTF8(replacement);
    units.replace(range.location, range.length, inserted);
    text = foundation::utf8FromUTF16(units);
    return foundation::TextRange{range.location + inserted.size(), 0};
}

// What a backward delete takes away: the selection, else the composed character before the
// caret; nothing with the caret at the start.
inline std::optional<foundation::TextRange> backwardDeletionRange(const std::string& text,
                                                                  foundation::TextRange selection) {
    if (selection.length > 0) return selection;
    if (selection.location == 0) return std::nullopt;
    return foundation::rangeOfComposedCharacterSequenceAtIndex(text, selection.location - 1);
}

}  // namespace platform::ui::text_editing
