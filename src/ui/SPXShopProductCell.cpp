/*
 * Lays out a product row 112 points high in fixed coordinates and refreshes its limited badge,
 * arrow and new mark. The two build methods create the views and come first, since
 * updateLimitedMarkAndArrow and showNewMarkWhileNew use them without a null check. The title is
 * built before the arrow and marks, which puts those above it.
 */
#include "ui/SPXShopProductCell.h"

#include "foundation/NSDateStampDownload.h"
#include "foundation/SPXUtility.h"
#include "foundation/UIColorSPXAdditions.h"
#include "net/TQURLImageButton.h"
#include "platform/foundation/Calendar.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"
#include "skin/SPXSkinManager+Common.h"
#include "skin/SPXSkinManager.h"
#include "skin/SPXSkinModel.h"

using platform::graphics::Rect;

SPXShopProductCell::SPXShopProductCell(const std::string& reuseIdentifier)
    : platform::ui::TableViewCell(platform::ui::TableViewCellStyle::Default, reuseIdentifier) {}

float SPXShopProductCell::screenWidth() { return SPXUtility::screenBoundsFixedToPortraitOrientation().size.width; }

void SPXShopProductCell::buildLineHighlightAndTitle(const Rect& titleFrame) {
    setSelectionStyle(platform::ui::TableViewCellSelectionStyle::None);
    setBackgroundColor(platform::graphics::Color::clear());
    const float W = screenWidth();
    // The line fills 111.5 to 112, the bottom of the row. Added first, it lies under the highlight
    // view, while the title and later views stay above the highlight.
    grayLineView_ = std::make_shared<platform::ui::View>(Rect(0, 111.5f, W, 0.5f));
    SPXSkinManager::setShopProductCellBottomLine(grayLineView_);
    addSubview(grayLineView_);
    highlightView_ = std::make_shared<platform::ui::View>(Rect(0, 0, W, 112));
    highlightView_->setBackgroundColor(UIColorSPXAdditions::colorWithRGB(0xDFDFDF));
    highlightView_->setHidden(true);
    addSubview(highlightView_);
    titleLabel_ = std::make_shared<platform::ui::Label>(titleFrame);
    titleLabel_->setBackgroundColor(platform::graphics::Color::clear());
    SPXSkinManager::setShopProductListCellTitleLabel(titleLabel_);
    titleLabel_->setNumberOfLines(2);
    addSubview(titleLabel_);
}

void SPXShopProductCell::buildArrowAndMarks() {
    // The right edge is 11 points from the screen's: a width of 320 gives x 300 to 309. From 49 to
    // 63 it is centred on the row's middle, 56.
    arrowView_ = std::make_shared<platform::ui::ImageView>(Rect(screenWidth() - 11 - 9, 49, 9, 14));
    SPXSkinManager::setShopProductCellArrowButton(arrowView_);
    addSubview(arrowView_);
    newmark_ = std::make_shared<platform::ui::ImageView>(
        SPXSkinManager::getImageWithSkinModel(SPXSkinModel::skinModelWithImageName(std::string("setting_icon_new"))));
    newmark_->setFrame(Rect(0, 0, 13, 13));
    newmark_->setHidden(true);
    addSubview(newmark_);
    limitedMarkView_ = std::make_shared<platform::ui::ImageView>(Rect());
    addSubview(limitedMarkView_);
}

void SPXShopProductCell::updateLimitedMarkAndArrow(const std::optional<platform::foundation::Date>& downloadableDate) {
    // Clearing first drops a badge left from the cell's previous product.
    limitedMarkView_->setImage(nullptr);
    if (!NSDateStampDownload::isUnlimitedDate(downloadableDate)) {
        limitedMarkView_->setImage(SPXSkinManager::getImageWithSkinModel(
            SPXSkinModel::skinModelWithImageName(std::string("stamp_list_limited_badge"))));
        limitedMarkView_->setFrame(Rect(0, 0, 68, 18));
    }
    SPXSkinManager::setShopProductCellArrowButton(arrowView_);
}

void SPXShopProductCell::showNewMarkWhileNew(const platform::foundation::Date& newmarkDate, bool seen, bool downloaded,
                                             const platform::foundation::Date& now, std::int64_t row,
                                             const NewMarkListener& listener) {
    const platform::foundation::Calendar calendar("gregorian");
    const auto dayEnd = NSDateStampDownload::calculateTomorrowMidnight_date(calendar, newmarkDate);
    // A newmarkDate on day 1 at 10:00 gives the midnight starting day 2, then the one starting day
    // 16, itself still included. If the addition fails, the window ends at dayEnd.
    const auto end = calendar.dateByAddingUnit(platform::foundation::CalendarUnit::Day, 14, dayEnd).value_or(dayEnd);
    // Returning here leaves newmark_ as it was, so a reused cell needs it hidden beforehand.
    if (seen || now > end || now < newmarkDate || downloaded) return;
    if (listener) listener(row);
    const Rect title = titleLabel_->frame();
    // A gap of 5 plus half the 13-point mark: a title frame at x 100 and 150 wide gives a centre
    // of 261.5 and a left edge of 255. The title must have its final frame by now.
    newmark_->setCenter(platform::graphics::Point(title.origin.x + title.size.width + 5 + 6.5f,
                                                  title.origin.y + title.size.height / 2));
    newmark_->setHidden(false);
}

void SPXShopProductCell::setHighlighted_animated(bool highlighted, bool animated) {
    platform::ui::TableViewCell::setHighlighted_animated(highlighted, animated);
    // Null until buildLineHighlightAndTitle has run. The switch is immediate even when animated is
    // true.
    if (highlightView_) highlightView_->setHidden(!highlighted);
}
