/*
 * Builds a table row with a font's name above a sample text drawn in that font, and refills it on
 * reuse. The child views are made once by the factory function and then only changed. An update
 * resizes the sample label to the font and places the separator from the cell's present height, so
 * the owner sets the cell's frame first. The background's height and the showing of the delete
 * button, cover button and fade image are also left to the owner.
 */
#include "decorations/text/SPXPostFontCell.h"

#include "decorations/text/SPXSkinManager+Text.h"
#include "foundation/SPXUtility.h"
#include "foundation/UIInterfaceSPXAdditions.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "skin/SPXSkinManager+Common.h"
#include "skin/SPXSkinManager.h"

using platform::graphics::Color;
using platform::graphics::Rect;

// Use this instead of the constructor, which leaves the child view pointers null; updating or
// highlighting such a cell would dereference them.
std::shared_ptr<SPXPostFontCell> SPXPostFontCell::initWithStyle_reuseIdentifier(platform::ui::TableViewCellStyle style,
                                                                 std::string reuseIdentifier) {
    auto cell = std::make_shared<SPXPostFontCell>(style, std::move(reuseIdentifier));
    cell->buildViews();
    return cell;
}

SPXPostFontCell::SPXPostFontCell(platform::ui::TableViewCellStyle style, std::string reuseIdentifier)
    : platform::ui::TableViewCell(style, std::move(reuseIdentifier)) {}

void SPXPostFontCell::buildViews() {
    const float w = SPXUtility::screenWidth();
    setSelectionStyle(platform::ui::TableViewCellSelectionStyle::None);
    setBackgroundColor(Color::clear());

    // Starts with no height, and the update does not change that: the row's colour shows only once
    // the owner has sized this view.
    cellBackgroundView_ = std::make_shared<platform::ui::View>(Rect(0, 0, w, 0));
    cellBackgroundView_->setBackgroundColor(SPXSkinManager::colorFromColorKey(53).value_or(Color::whiteColor()));
    auto nameFont = UIFontSPXAdditions::boldNumberFontOfSize(11);
    const auto text = SPXSkinManager::colorFromColorKey(71).value_or(Color::black());
    fontLabel_ = std::make_shared<platform::ui::Label>(Rect(10, 10, w - 20, static_cast<float>(nameFont->lineHeight())));
    fontLabel_->setFont(nameFont);
    // Starts where the name label ends: with a name line height of 13, at 10 + 13 = 23. The height
    // of 80 is provisional, since the update replaces it.
    textInputLabel_ = std::make_shared<platform::ui::Label>(Rect(10, 10 + fontLabel_->frame().size.height, w - 20, 80));
    for (const auto& label : {fontLabel_, textInputLabel_}) {
        label->setTextColor(text);
        label->setBackgroundColor(Color::clear());
        label->setNumberOfLines(1);
        label->setLineBreakMode(platform::graphics::LineBreakMode::TruncatingTail);
    }
    lineView_ = std::make_shared<platform::ui::ImageView>(Rect(0, frame().size.height - 1, w, 0.5f));
    SPXSkinManager::setEditTextTableViewLineView(lineView_);
    deleteButton_ = std::make_shared<platform::ui::Button>(Rect(w - 33, 13, 23, 39));
    SPXSkinManager::setEditTextTableViewButtonDelete(deleteButton_);
    deleteButton_->setHidden(true);
    coverButton_ = std::make_shared<platform::ui::Button>(bounds());
    coverButton_->setHidden(true);
    coverButton_->setExclusiveTouch(true);
    fadeImageView_ = std::make_shared<platform::ui::ImageView>(bounds());
    SPXSkinManager::setCommonFoldedSectionBackground(fadeImageView_);
    fadeImageView_->setHidden(true);
    // The order is the stacking order, back to front. The background has to come first or it would
    // cover the labels, and the cover button last so that, when shown, it gets the touches before
    // the delete button does.
    for (const std::shared_ptr<platform::ui::View>& view :
         {cellBackgroundView_, std::static_pointer_cast<platform::ui::View>(fontLabel_),
          std::static_pointer_cast<platform::ui::View>(textInputLabel_), std::static_pointer_cast<platform::ui::View>(lineView_),
          std::static_pointer_cast<platform::ui::View>(deleteButton_), std::static_pointer_cast<platform::ui::View>(fadeImageView_),
          std::static_pointer_cast<platform::ui::View>(coverButton_)})
        addSubview(view);
}

void SPXPostFontCell::updateViewWithOriginalFontName_localizedFontName_textInput(const std::string& fontName,
                                                                                 const std::string& displayName,
                                                                                 const std::optional<std::string>& textInput) {
    fontLabel_->setText(displayName);
    std::shared_ptr<const platform::graphics::Font> sample = platform::graphics::Font::fontWithName(fontName, kSampleSize);
    if (!sample) sample = UIFontSPXAdditions::normalTextFontOfSize(kSampleSize);
    Rect frame = textInputLabel_->frame();
    // A sample line height of 27 makes the label 32 high; starting at 23, it ends at 55, which is
    // also the fade image's height below.
    frame.size.height = static_cast<float>(sample->lineHeight()) + 5;
    textInputLabel_->setFrame(frame);
    textInputLabel_->setText(textInput.value_or(std::string()));
    textInputLabel_->setFont(sample);
    const float w = SPXUtility::screenWidth();
    fadeImageView_->setFrame(Rect(0, 0, w, frame.origin.y + frame.size.height));
    Rect line = lineView_->frame();
    // Keeps the line at the bottom edge of a reused cell whose height has changed: at 64 for a
    // cell 65 high.
    line.origin.y = this->frame().size.height - 1;
    lineView_->setFrame(line);
}

// Saves the background colour on the way into the highlight and puts it back on the way out.
// Without the showsHighlight_ check, a repeated highlight would save the highlight colour itself
// and the row would never get its own back.
void SPXPostFontCell::setHighlighted_animated(bool highlighted, bool animated) {
    platform::ui::TableViewCell::setHighlighted_animated(highlighted, animated);
    if (highlighted) {
        // A second highlight keeps the colour saved by the first.
        if (showsHighlight_) return;
        showsHighlight_ = true;
        prevColor_ = cellBackgroundView_->backgroundColor();
        cellBackgroundView_->setBackgroundColor(SPXSkinManager::colorFromColorKey(69).value_or(Color::clear()));
    } else {
        showsHighlight_ = false;
        // Empty until the first highlight, so clearing a highlight on a fresh cell leaves its
        // background as it is.
        if (prevColor_) cellBackgroundView_->setBackgroundColor(*prevColor_);
    }
}
