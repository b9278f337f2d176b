// SPXPostFontCell: the row of a font the device can draw (installed, used lately or downloaded):
// the font's display name in small app type and, below it, the user's text drawn in the font
// itself at 22 points, so the row shows the text as the stamp will look. Its delete button shows
// only on the font deletion screen; its cover button and fade image only in a folded section
// (the owner shows them and wires the cover button).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/Color.h"
#include "platform/ui/TableViewCell.h"

namespace platform::ui {
class Button;
class ImageView;
class Label;
class View;
}  // namespace platform::ui

// A font name the text system does not know draws the sample in the app's 22-point text font.
// Highlighting swaps the background for colour key 69 and gives the saved colour back after.
// Main thread. Tests: tests/decorations/text/SPXFontRowsTest.cpp
class SPXPostFontCell : public platform::ui::TableViewCell {
public:
    static constexpr float kSampleSize = 22;

    // initWithStyle:reuseIdentifier: (the views are built once the cell is made).
    static std::shared_ptr<SPXPostFontCell> initWithStyle_reuseIdentifier(platform::ui::TableViewCellStyle style,
                                                                   std::string reuseIdentifier);
    SPXPostFontCell(platform::ui::TableViewCellStyle style, std::string reuseIdentifier);
    std::string className() const override { return "SPXPostFontCell"; }

    // Fills the row: the display name in the name label, the text in the font of fontName.
    void updateViewWithOriginalFontName_localizedFontName_textInput(const std::string& fontName,
                                                                    const std::string& displayName,
                                                                    const std::optional<std::string>& textInput);
    void setHighlighted_animated(bool highlighted, bool animated) override;

    const std::shared_ptr<platform::ui::View>& cellBackgroundView() const { return cellBackgroundView_; }
    const std::shared_ptr<platform::ui::Label>& fontLabel() const { return fontLabel_; }
    const std::shared_ptr<platform::ui::Label>& textInputLabel() const { return textInputLabel_; }
    const std::shared_ptr<platform::ui::ImageView>& lineView() const { return lineView_; }
    const std::shared_ptr<platform::ui::Button>& deleteButton() const { return deleteButton_; }
    const std::shared_ptr<platform::ui::Button>& coverButton() const { return coverButton_; }
    const std::shared_ptr<platform::ui::ImageView>& fadeImageView() const { return fadeImageView_; }

private:
    void buildViews();
    std::shared_ptr<platform::ui::View> cellBackgroundView_;
    std::shared_ptr<platform::ui::Label> fontLabel_, textInputLabel_;
    std::shared_ptr<platform::ui::ImageView> lineView_;
    std::shared_ptr<platform::ui::Button> deleteButton_, coverButton_;
    std::shared_ptr<platform::ui::ImageView> fadeImageView_;
    std::optional<platform::graphics::Color> prevColor_;
    bool showsHighlight_ = false;
};
