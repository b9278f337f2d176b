/*
 * Builds and fills one album row. The constructor makes the accessory once, a badge with tick and
 * number followed by a bullet; setAssetGroup_library then fills in the album and sizes the
 * accessory by whether photos are picked. layoutSubviews corrects the base class's placement of
 * poster, labels and accessory. One flag, set from the bundle name, switches between two sets of
 * measures.
 */
#include "gallery/legacy/KXAssetGroupCell.h"

#include <algorithm>

#include "gallery/SPXSkinManager+Gallery.h"
#include "gallery/legacy/KXAssetGroup.h"
#include "gallery/legacy/KXAssetsLibrary.h"
#include "gallery/legacy/KXUtility.h"
#include "platform/graphics/Font.h"

using platform::graphics::Rect;

// The flag is set in the initializer list because the measures used in the body, such as
// checkedPhotosImageHeight(), depend on it. Only the exact bundle name turns it on.
KXAssetGroupCell::KXAssetGroupCell(const std::string& bundleName, const std::string& reuseIdentifier)
    : TableViewCell(platform::ui::TableViewCellStyle::Subtitle, reuseIdentifier),
      isVomoConfigLoaded_(bundleName == "VomoGallery_VOMOSkin.bundle") {
    setBackgroundColor(platform::graphics::Color::clear());
    setSelectionStyle(platform::ui::TableViewCellSelectionStyle::None);
    const float screenWidth = KXUtility::screenWidth();
    auto accessory = std::make_shared<platform::ui::View>(Rect(screenWidth - 82, 0, 82, kHeightOfCell));
    auto tick = SPXSkinManager::imageOfGroupCellChecked();
    tickImageView_ = std::make_shared<platform::ui::ImageView>(tick);
    if (tick) tickImageView_->setFrame(Rect(8, isVomoConfigLoaded_ ? 6 : 4, tick->size().width, tick->size().height));
    bulletImageView_ = std::make_shared<platform::ui::ImageView>(SPXSkinManager::imageOfGroupCellBullet());
    // Without a skin image the bullet still takes up 8 by 13 points, so the width sums in
    // setAssetGroup_library hold.
    auto bulletSize = bulletImageView_->image() ? bulletImageView_->image()->size() : platform::graphics::Size(8, 13);
    bulletImageView_->setFrame(Rect(gapInFrontOfBullet() + 51, 22, bulletSize.width, bulletSize.height));
    countLabel_ = std::make_shared<platform::ui::Label>(Rect(25, 0, 30, checkedPhotosImageHeight()));
    countLabel_->setFont(platform::graphics::Font::boldSystemFontOfSize(15));
    countLabel_->setBackgroundColor(platform::graphics::Color::clear());
    SPXSkinManager::setGalleryCollageGroupCellLabel(countLabel_);
    // The left 12 points stay unstretched, so one picture serves both badge widths.
    checkedPhotosImageView_ = std::make_shared<platform::ui::ImageView>(
        KXUtility::image_stretchableImageWithLeftCapWidth_topCapHeight(SPXSkinManager::imageOfGroupCellCheckedPhotos(), 12, 0));
    // Tick and number are children of the badge, so hiding the badge hides them too.
    checkedPhotosImageView_->addSubview(tickImageView_);
    checkedPhotosImageView_->addSubview(countLabel_);
    accessory->addSubview(checkedPhotosImageView_);
    accessory->addSubview(bulletImageView_);
    setAccessoryView(accessory);
    SPXSkinManager::setGalleryAlbumsListAlbumTitle(textLabel());
    SPXSkinManager::setGalleryAlbumsListAlbumCount(detailTextLabel());
}

void KXAssetGroupCell::setAssetGroup_library(const std::shared_ptr<KXAssetGroup>& group,
                                             const std::shared_ptr<KXAssetsLibrary>& library) {
    // A null group leaves the row showing what it showed before.
    if (!group) return;
    imageView()->setImage(group->posterImage());
    const std::int32_t count = group->assetsCountForDisplay();
    detailTextLabel()->setText(count < 0 ? std::string(" ") : KXUtility::stringFromNumber(count));
    // Without a library nothing counts as picked, which hides the badge.
    const std::uint32_t picked = library ? library->getSelectionCountOfGroup(group->persistentID()) : 0;
    const float bulletWidth = bulletImageView_->frame().size.width;
    float accessoryWidth = bulletWidth + 2 * gapInFrontOfBullet();
    if (picked > 0) {
        const float badgeWidth = picked > 9 ? 51 : 42;
        // Both branches set the visibility, because a reused row still has the state of its last
        // album.
        checkedPhotosImageView_->setHidden(false);
        checkedPhotosImageView_->setFrame(Rect(0, checkedPhotosTopMargin(), badgeWidth, checkedPhotosImageHeight()));
        // With a gap of 10 and a bullet 8 wide, 3 picked photos give 42 + 20 + 8 = 70 points, 12
        // give 79, and none give 28.
        accessoryWidth = badgeWidth + 2 * gapInFrontOfBullet() + bulletWidth;
    } else {
        checkedPhotosImageView_->setHidden(true);
    }
    if (auto accessory = accessoryView())
        accessory->setFrame(Rect(KXUtility::screenWidth() - accessoryWidth, 0, accessoryWidth, kHeightOfCell));
    auto bulletFrame = bulletImageView_->frame();
    // Leaves one bullet width free at the right: in an accessory 70 wide, an 8 point bullet starts
    // at 54 and ends at 62.
    bulletFrame.origin = {accessoryWidth - 2 * bulletWidth, 22};
    bulletImageView_->setFrame(bulletFrame);
    countLabel_->setText(std::to_string(picked));
    textLabel()->setText(group->name());
}

void KXAssetGroupCell::layoutSubviews() {
    // The base layout must run first, since the label frames adjusted below are the ones it sets.
    TableViewCell::layoutSubviews();
    auto poster = imageView();
    poster->setContentMode(platform::ui::ContentMode::ScaleAspectFill);
    poster->setClipsToBounds(true);
    poster->setFrame(Rect(0, 0, kHeightOfCell, kHeightOfCell));
    for (const auto& label : {textLabel(), detailTextLabel()}) {
        auto frame = label->frame();
        // The right edge stays and only the left one moves, to 66. A label from 70 to 220 becomes
        // 154 wide; one ending left of 66 gets width 0, not a negative one.
        const float right = frame.origin.x + frame.size.width;
        frame.origin.x = kHeightOfCell + 10;
        frame.size.width = std::max(0.0f, right - frame.origin.x);
        label->setFrame(frame);
    }
    if (auto accessory = accessoryView()) {
        auto frame = accessory->frame();
        // The width chosen in setAssetGroup_library is kept; only the position follows the row's
        // real width, which may differ from the screen's.
        frame.origin.x = bounds().size.width - frame.size.width;
        accessory->setFrame(frame);
    }
}

void KXAssetGroupCell::setHighlighted_animated(bool highlighted, bool animated) {
    TableViewCell::setHighlighted_animated(highlighted, animated);
    // A skin without a highlight colour leaves the row clear in both states.
    setBackgroundColor(highlighted ? SPXSkinManager::colorOfGalleryAlbumsListCellHighlighted().value_or(
                                         platform::graphics::Color::clear())
                                   : platform::graphics::Color::clear());
}
