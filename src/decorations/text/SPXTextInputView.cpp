/*
 * Counts the wrapped lines of a multi-line field's text and trims the text to a limit. The cuts,
 * the caret position and the limit all rest on lineCountOf, so a change to its width or fallback
 * font moves them together. Text set through setText is cut to a stored limit, which
 * calcMaxTextInputLineCount_withDelete derives from the text already in the field.
 */
#include "decorations/text/SPXTextInputView.h"

#include <algorithm>

#include "decorations/text/SPXTextStampMaker.h"
#include "foundation/SPXUtility.h"
#include "platform/foundation/StringUtilities.h"
#include "platform/graphics/StringDrawing.h"

SPXTextInputView::SPXTextInputView(const platform::graphics::Rect& frame) : platform::ui::TextView(frame) {}

int SPXTextInputView::lineCountOf(const std::string& text) const {
    if (text.empty()) return 0;
    platform::graphics::TextAttributes attributes;
    attributes.font = font() ? font() : platform::graphics::Font::systemFontOfSize(12);
    const float width = SPXUtility::screenBoundsFixedToPortraitOrientation().width() - 10;
    return platform::graphics::StringDrawing::numberOfLines(text, width, attributes);
}

float SPXTextInputView::caretBottom() const {
    const auto units = platform::foundation::utf16FromUTF8(text());
    const auto range = selectedRange();
    // The selection is clamped to the text, so a range left over from a longer text cannot reach
    // past its end.
    const std::size_t end = std::min(units.size(), range.location + range.length);
    std::string before = platform::foundation::utf8FromUTF16(units.substr(0, end));
    // After a newline (or in an empty field) the caret stands on a line of its own.
    if (before.empty() || before.back() == '\n') before += "i";
    const auto lineFont = font() ? font() : platform::graphics::Font::systemFontOfSize(12);
    return static_cast<float>(textContainerInset().top + lineCountOf(before) * lineFont->lineHeight());
}

std::string SPXTextInputView::cutToLines(const std::string& text, int lines) const {
    if (lineCountOf(text) <= lines) return text;
    const auto characters = platform::foundation::composedCharacterSequences(text);
    auto prefix = [&](std::size_t count) {
        std::string joined;
        for (std::size_t k = 0; k < count; ++k) joined += characters[k];
        return joined;
    };
    // The line count grows with the prefix: the longest prefix within the limit.
    std::size_t low = 0, high = characters.size();
    while (low < high) {
        // Rounding up keeps the search moving: with low 3 and high 4 the middle is 4, whereas 3
        // would be tried again without end.
        const std::size_t middle = (low + high + 1) / 2;
        if (lineCountOf(prefix(middle)) <= lines)
            low = middle;
        else
            high = middle - 1;
    }
    std::string cut = prefix(low);
    // A final newline would open one line more.
    while (!cut.empty() && cut.back() == '\n' && lineCountOf(cut) > lines) cut.pop_back();
    return cut;
}

std::string SPXTextInputView::cuttingLineText(const std::string& text) const {
    return cutToLines(text, changedMaxTextInputLineCount_);
}

void SPXTextInputView::setText(std::string text) { platform::ui::TextView::setText(cuttingLineText(text)); }

void SPXTextInputView::setTextCuttingCurrentLine(const std::string& text) {
    const int limit = std::max(lineCountOf(this->text()), kMinMaxLines);
    // Calls the base setter, because this class's own setText would cut again to the stored limit,
    // which can be lower.
    platform::ui::TextView::setText(cutToLines(text, limit));
}

void SPXTextInputView::calcMaxTextInputLineCount_withDelete(bool, bool isDelete) {
    const int lines = lineCountOf(text());
    // With a limit of 14, a deletion that leaves 12 lines lowers it to 12; one that leaves 6 gives
    // 10, the floor.
    const int candidate = isDelete ? std::min(lines, changedMaxTextInputLineCount_) : lines;
    changedMaxTextInputLineCount_ = std::max(candidate, kMinMaxLines);
}

bool SPXTextInputView::isContainEmojiCharacters() {
    isIncludeEmoji_ = false;
    if ((font() && font()->fontName() == "Zapfino") || isReverseOutline_)
        isIncludeEmoji_ = true;
    else
        isIncludeEmoji_ = SPXTextStampMaker::isContainEmojiCharactersOfString(text());
    return isIncludeEmoji_;
}
