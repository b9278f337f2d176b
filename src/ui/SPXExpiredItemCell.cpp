/*
 * Builds a list row with a centred message above a delete button, laid out once for one of three
 * row kinds. The factory constructs the cell and then runs the build step, which creates the
 * subviews, skins them and centres them as one block within the height for the type. A tap takes
 * its row from the index path stored in the button, so the owner has to set the index path each
 * time the cell is given to a row.
 */
#include "ui/SPXExpiredItemCell.h"

#include "foundation/NSStringSPXAdditions+Drawing.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXUtility.h"
#include "foundation/UIColorSPXAdditions.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "skin/SPXSkinManager.h"
#include "skin/SPXSkinModel.h"
#include "skin/UIView+Skin.h"
#include "ui/SPXUserInfoButton.h"

using platform::graphics::Rect;
using platform::graphics::Size;

// Only stores the type. The label and button stay null until build has run, which is why the
// factory calls it straight after construction.
SPXExpiredItemCell::SPXExpiredItemCell(const std::string& reuseIdentifier, std::int32_t type)
    : platform::ui::TableViewCell(platform::ui::TableViewCellStyle::Default, reuseIdentifier), type_(type) {}

std::shared_ptr<SPXExpiredItemCell> SPXExpiredItemCell::initWithType(std::int32_t type, ConfirmAction confirm,
                                                                     const std::string& reuseIdentifier) {
    auto cell = std::make_shared<SPXExpiredItemCell>(reuseIdentifier, type);
    cell->build(std::move(confirm));
    return cell;
}

// Static, so a list can ask for the height before any cell exists. The build step centres its
// content with the same numbers, so a row given another height shows the block off centre.
float SPXExpiredItemCell::rowHeightForType(std::int32_t type) {
    if (type == 0) return 86;
    if (type == 1) return 65;
    return 111;
}

void SPXExpiredItemCell::build(ConfirmAction confirm) {
    setSelectionStyle(platform::ui::TableViewCellSelectionStyle::None);
    setBackgroundColor(platform::graphics::Color::clear());
    // The portrait width is used whatever the current orientation, and the layout is not computed
    // again later.
    const float width = SPXUtility::screenBoundsFixedToPortraitOrientation().size.width;
    const float height = rowHeightForType(type_);
    const std::string message = SPXLocalizedString(type_ == 0   ? "Stamp section is expired"
                                                   : type_ == 1 ? "Font is expired"
                                                                : "Frame section is expired");
    const auto messageFont = SPXSkinManager::getFontWithSkinModel(SPXSkinModel::skinModelWithFontKey(13));
    const Size fit = NSStringSPXAdditions::compatibleSizeWithFont_constrainedToSize(message, messageFont,
                                                                                    Size(frame().size.width - 26, 100));
    // The top edge is provisional; it is set below, once the final label height is known. That
    // height is capped at 100 points.
    mMessageLabel_ = std::make_shared<platform::ui::Label>(Rect(15, 0, width - 30, std::min<float>(fit.height, 100)));
    mMessageLabel_->setBackgroundColor(platform::graphics::Color::clear());
    mMessageLabel_->setTextAlignment(platform::graphics::TextAlignment::Center);
    // Zero removes the line limit, so a long translation wraps instead of being cut to one line.
    mMessageLabel_->setNumberOfLines(0);
    UIViewSkin::applySkin(mMessageLabel_, SPXSkinModel::skinModelWithFontKey(13)->color(71));
    mMessageLabel_->setText(message);
    contentView()->addSubview(mMessageLabel_);

    const std::string title = SPXLocalizedString("Delete the expired section");
    const auto titleFont = SPXSkinManager::getFontWithSkinModel(SPXSkinModel::skinModelWithFontKey(10));
    // Leaves 13 points on each side of the title. A title 120 wide gives a button of 146, which on
    // a 320-point screen starts at 87. The measuring font must stay the same as the one applied to
    // the button below.
    const float buttonWidth = NSStringSPXAdditions::compatibleSizeWithFont(title, titleFont).width + 26;
    mConfirmButton_ = std::make_shared<SPXUserInfoButton>(Rect((width - buttonWidth) / 2, 0, buttonWidth, 26));
    mConfirmButton_->setTitle_forState(title, platform::ui::kControlStateNormal);
    // Ten points at each edge keep their shape while the middle of the image stretches to the
    // title's width.
    const platform::graphics::EdgeInsets caps{10, 10, 10, 10};
    UIViewSkin::applySkin(mConfirmButton_, SPXSkinModel::skinModelWithImageName(std::string("list_error_small_btn"))
                                               ->color(71)
                                               ->capInsets(caps)
                                               ->destination(SPXSkinImageDestinationBackground)
                                               ->state(platform::ui::kControlStateNormal));
    UIViewSkin::applySkin(mConfirmButton_, SPXSkinModel::skinModelWithImageName(std::string("list_error_small_btn"))
                                               ->color(71)
                                               ->alpha(0.5f)
                                               ->capInsets(caps)
                                               ->destination(SPXSkinImageDestinationBackground)
                                               ->state(platform::ui::kControlStateHighlighted));
    UIViewSkin::applySkin(mConfirmButton_, SPXSkinModel::skinModelWithFontKey(10)->color(50));
    // The button owns this handler, so a strong pointer to itself would keep it alive for ever.
    std::weak_ptr<SPXUserInfoButton> weakButton = mConfirmButton_;
    mConfirmButton_->addTarget_action_forControlEvents(
        {}, "tapConfirm:",
        [weakButton, confirm](platform::ui::Control&, platform::ui::Event*) {
            auto button = weakButton.lock();
            // The index path is read at tap time, so a reused cell reports its current row.
            // Nothing runs if the action is empty or no index path was set.
            if (button && confirm && button->indexPath()) confirm(*button->indexPath());
        },
        platform::ui::kControlEventTouchUpInside);
    contentView()->addSubview(mConfirmButton_);

    Rect label = mMessageLabel_->frame();
    // Centres label, 3-point gap and 26-point button together. In an 86-point row a 20-point label
    // makes a block of 49, so the label starts at 18.5 and the button at 41.5.
    label.origin.y = (height - (label.size.height + 3 + 26)) / 2;
    mMessageLabel_->setFrame(label);
    Rect button = mConfirmButton_->frame();
    button.origin.y = label.origin.y + label.size.height + 3;
    mConfirmButton_->setFrame(button);

    if (type_ == 1) {
        // In the 65-point row the dark line covers 64 to 65 and the white one 65 to 66, just below
        // the row's own height, so clipping the cell to its bounds would hide the white line.
        mDarkLineView_ = std::make_shared<platform::ui::ImageView>(Rect(0, height - 1, width, 1));
        mDarkLineView_->setBackgroundColor(UIColorSPXAdditions::colorWithRGB(0xD9DBDD));
        mWhiteLineView_ = std::make_shared<platform::ui::ImageView>(Rect(0, height, width, 1));
        mWhiteLineView_->setBackgroundColor(UIColorSPXAdditions::colorWithRGB(0xFFFFFF));
        addSubview(mDarkLineView_);
        addSubview(mWhiteLineView_);
    }
}

void SPXExpiredItemCell::setIndexPath(const platform::ui::IndexPath& indexPath) {
    // The cell's copy serves the accessor, while the button's copy is the one a tap reports, so
    // both have to change together.
    indexPath_ = indexPath;
    if (mConfirmButton_) mConfirmButton_->setIndexPath(indexPath);
}
