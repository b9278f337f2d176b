// SPXTextInputView: the multi-line field of the text input screen. It keeps its text within a
// number of lines that is never below 10 and follows the font size: the screen recounts the
// limit after every size step (text that needs more lines at a larger size keeps them) and after
// every deletion (the limit shrinks back with the text, never below 10). Every text set on it is
// first cut from its end to the limit; a date inserted is cut to at least the lines the field
// already holds.
// Lines are counted as the field wraps them at the portrait width less 10 points. Cuts remove
// whole composed characters, so an emoji is never split.
// Left out: the edit menu's paste (the platform's field has no edit menu; a paste arrives as one
// insertion that the screen shortens).
// Main thread only. Tests: tests/decorations/text/SPXStaticTextControllerTest.cpp
#pragma once

#include <string>

#include "platform/ui/TextView.h"

class SPXTextInputView : public platform::ui::TextView {
public:
    static constexpr int kMinMaxLines = 10;

    explicit SPXTextInputView(const platform::graphics::Rect& frame);

    int changedMaxTextInputLineCount() const { return changedMaxTextInputLineCount_; }
    bool isIncludeEmoji() const { return isIncludeEmoji_; }
    bool isReverseOutline() const { return isReverseOutline_; }
    void setIsReverseOutline(bool reverse) { isReverseOutline_ = reverse; }

    // Sets the text cut to the limit.
    void setText(std::string text);
    // The text shortened from its end until it fits the limit.
    std::string cuttingLineText(const std::string& text) const;
    // Sets the text cut to the larger of the lines the field holds now and 10, without a second cut.
    void setTextCuttingCurrentLine(const std::string& text);
    // Recounts the limit from the present text: its lines, for a deletion no more than the
    // present limit, and never below 10. The first argument is not used.
    void calcMaxTextInputLineCount_withDelete(bool unused, bool isDelete);
    void changeFrame(const platform::graphics::Rect& frame) { setFrame(frame); }
    platform::foundation::TextRange getSelectedRange() const { return selectedRange(); }
    // YES for a text holding an emoji (or a surrogate), and always for the font "Zapfino" or a
    // reversed outline; the answer is kept in isIncludeEmoji.
    bool isContainEmojiCharacters();

    // The lines a text takes in this field at its present font.
    int lineCountOf(const std::string& text) const;
    // The bottom of the caret's line (the selection's end) in the field's content, the text's
    // top inset included.
    float caretBottom() const;

private:
    std::string cutToLines(const std::string& text, int lines) const;

    int changedMaxTextInputLineCount_ = kMinMaxLines;
    bool isIncludeEmoji_ = false;
    bool isReverseOutline_ = false;
};
