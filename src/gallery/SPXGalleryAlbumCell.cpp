/*
 * Builds an album row once and refills it for whichever album it is handed. create() runs
 * commonInit(), which makes the subviews with default looks and lets the skin restyle them;
 * updateWithAssetCollection() then fills in the content and asks for layout. layoutSubviews()
 * works from what the update left behind: an empty count text, a hidden badge and a hidden line
 * each change what is placed. The badge sizes itself to its number, and the row gives it its
 * position.
 */
#include "gallery/SPXGalleryAlbumCell.h"

#include "gallery/SPXGalleryAssetCell.h"
#include "gallery/SPXGalleryAssetsSelectionManager.h"
#include "gallery/SPXSkinManager+Gallery.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Layer.h"
#include "skin/SPXSkinManager.h"

using platform::graphics::Color;
using platform::graphics::Rect;

// The label is made here and not in the constructor, so a badge has to come from create() before
// updateWithCheckCount() can use it. It starts hidden, as for a count of 0.
std::shared_ptr<MQCheckCountView> MQCheckCountView::create(const Rect& frame) {
    auto badge = std::make_shared<MQCheckCountView>(frame);
    badge->setBackgroundColor(SPXSkinManager::colorFromColorKey(10).value_or(Color::rgb(0.2f, 0.6f, 1)));
    badge->layer()->setCornerRadius(kHeight / 2);
    badge->countLabel_ = std::make_shared<platform::ui::Label>(Rect(0, 0, 0, 0));
    badge->countLabel_->setFont(platform::graphics::Font::systemFontOfSize(15));
    badge->countLabel_->setBackgroundColor(Color::clear());
    badge->countLabel_->setTextColor(Color::whiteColor());
    badge->addSubview(badge->countLabel_);
    badge->setHidden(true);
    return badge;
}

void MQCheckCountView::updateWithCheckCount(unsigned long count) {
    if (count == 0) {
        setHidden(true);
        return;
    }
    setHidden(false);
    countLabel_->setText(std::to_string(count));
    countLabel_->sizeToFit();
    const auto size = countLabel_->frame().size;
    // The pill is the text plus 8 points on either side. For a text 24 wide and 18 high the label
    // goes to (8, 1) and the badge becomes 40 wide.
    countLabel_->setFrame(Rect(8, (kHeight - size.height) / 2, size.width, size.height));
    auto frame = this->frame();
    // The origin is kept here; the row moves the badge in layoutSubviews(), which needs the new
    // width.
    setFrame(Rect(frame.origin.x, frame.origin.y, 8 + size.width + 8, kHeight));
}

std::shared_ptr<SPXGalleryAlbumCell> SPXGalleryAlbumCell::create(platform::ui::TableViewCellStyle style,
                                                                 std::string reuseIdentifier) {
    auto cell = std::make_shared<SPXGalleryAlbumCell>(style, std::move(reuseIdentifier));
    cell->commonInit();
    return cell;
}

void SPXGalleryAlbumCell::commonInit() {
    setBackgroundColor(Color::clear());
    setSelectionStyle(platform::ui::TableViewCellSelectionStyle::None);
    auto content = contentView();
    albumImageView_ = std::make_shared<platform::ui::ImageView>(Rect(8, 8, 69, 69));
    albumImageView_->setContentMode(platform::ui::ContentMode::ScaleAspectFill);
    // Aspect fill lets a picture that is not square run past the view, so it has to be clipped to
    // the 69-point square.
    albumImageView_->setClipsToBounds(true);
    content->addSubview(albumImageView_);
    albumTitleLabel_ = std::make_shared<platform::ui::Label>(Rect(96, 0, content->bounds().size.width - 96, 20));
    albumTitleLabel_->setBackgroundColor(Color::clear());
    albumTitleLabel_->setAdjustsFontSizeToFitWidth(true);
    albumTitleLabel_->setMinimumScaleFactor(0.8f);
    albumTitleLabel_->setFont(platform::graphics::Font::systemFontOfSize(16));
    albumTitleLabel_->setTextColor(Color::white(0.15f));
    // Called after the defaults above, so whatever the skin sets replaces them.
    SPXSkinManager::setGalleryAlbumsListAlbumTitle(albumTitleLabel_);
    content->addSubview(albumTitleLabel_);
    assetsCountLabel_ = std::make_shared<platform::ui::Label>(Rect(96, 0, 134, 16));
    assetsCountLabel_->setBackgroundColor(Color::clear());
    assetsCountLabel_->setFont(platform::graphics::Font::systemFontOfSize(13));
    assetsCountLabel_->setTextColor(SPXSkinManager::colorFromColorKey(9).value_or(Color::white(0.5f)));
    SPXSkinManager::setGalleryAlbumsListAlbumCount(assetsCountLabel_);
    content->addSubview(assetsCountLabel_);
    checkCountView_ = MQCheckCountView::create(Rect(0, 0, 40, MQCheckCountView::kHeight));
    content->addSubview(checkCountView_);
    bulletImageView_ = std::make_shared<platform::ui::ImageView>(SPXSkinManager::imageOfGroupCellBullet());
    setAccessoryView(bulletImageView_);
    lineView_ = std::make_shared<platform::ui::View>(Rect(0, 0, 0, 0.5f));
    lineView_->setBackgroundColor(Color::rgb(0, 0, 0, 0.15f));
    // Added to the cell and not to the content view, because the separator runs the whole width of
    // the row, below the accessory too.
    addSubview(lineView_);
}

void SPXGalleryAlbumCell::updateWithAssetCollection(const std::shared_ptr<SPXAssetCollection>& collection) {
    if (!collection) return;
    auto thumbnail = collection->thumbnail();
    // A cover's transparent parts show the grid's light grey, as the album's own grid shows that
    // photo, not the dark list behind the row. The placeholder is one of the application's own
    // full-colour pictures (classic.bundle).
    albumImageView_->setImage(thumbnail ? SPXGalleryAssetCell::thumbnailAsInGrid(thumbnail)
                                        : platform::graphics::Image::imageNamed("classic.bundle/fl_list_zero"));
    albumTitleLabel_->setText(collection->title());
    // The empty count text doubles as the signal for layoutSubviews() to centre the title. The
    // test is for a missing collection, not isMoments(), so a library moment has the all-photos
    // title but still shows its count.
    const bool roll = !collection->originalAssetCollection();
    assetsCountLabel_->setText(roll ? std::string() : std::to_string(collection->assetsCount()));
    lineView_->setHidden(!roll);
    checkCountView_->updateWithCheckCount(
        SPXGalleryAssetsSelectionManager::sharedInstance()->numberOfSelectedAssetsInAssetCollection(*collection));
    // The count text and the badge's width may have changed, and the positions of title, count and
    // badge depend on them.
    setNeedsLayout();
}

void SPXGalleryAlbumCell::layoutSubviews() {
    // The base class goes first: it lays out the content view and the accessory, whose frames are
    // read below.
    TableViewCell::layoutSubviews();
    const auto bounds = this->bounds();
    const float width = contentView()->bounds().size.width;
    auto title = albumTitleLabel_->frame();
    title.size.width = std::max(0.0f, width - 96);
    // With a count, the title sits at 24 and the count 5 points under it: a title 20 high puts the
    // count at 24 + 20 + 5 = 49. Without one, the title is centred: in a row 86 high it goes to
    // (86 - 20) / 2 = 33.
    if (!assetsCountLabel_->text().empty()) {
        title.origin.y = 24;
        albumTitleLabel_->setFrame(title);
        auto count = assetsCountLabel_->frame();
        count.origin.y = title.origin.y + title.size.height + 5;
        assetsCountLabel_->setFrame(count);
    } else {
        title.origin.y = (bounds.size.height - title.size.height) / 2;
        albumTitleLabel_->setFrame(title);
    }
    if (!checkCountView_->isHidden()) {
        // 15 points left of the bullet, in the content view's coordinates.
        auto badge = checkCountView_->frame();
        // The bullet is placed in the cell's coordinates and the badge in the content view's,
        // hence the conversion. While the bullet has no superview, the content view's right edge
        // stands in for it. With the bullet at 300 and a badge 40 wide, the badge starts at 300 -
        // 15 - 40 = 245.
        const float bulletLeft = bulletImageView_ && bulletImageView_->superview()
                                     ? contentView()->convertPoint_fromView(bulletImageView_->frame().origin, this).x
                                     : width;
        badge.origin.x = bulletLeft - 15 - badge.size.width;
        badge.origin.y = (bounds.size.height - badge.size.height) / 2;
        checkCountView_->setFrame(badge);
    }
    if (!lineView_->isHidden()) lineView_->setFrame(Rect(0, bounds.size.height - 0.5f, bounds.size.width, 0.5f));
}

void SPXGalleryAlbumCell::setHighlighted_animated(bool highlighted, bool animated) {
    TableViewCell::setHighlighted_animated(highlighted, animated);
    // A skin without a highlight colour leaves the row clear while touched.
    setBackgroundColor(highlighted ? SPXSkinManager::colorOfGalleryAlbumsListCellHighlighted().value_or(Color::clear())
                                   : Color::clear());
}
