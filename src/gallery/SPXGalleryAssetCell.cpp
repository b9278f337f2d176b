#include "gallery/SPXGalleryAssetCell.h"

#include "gallery/SPXGalleryAssetsSelectionManager.h"
#include "gallery/SPXGalleryConfigManager.h"
#include "gallery/SPXGalleryLocaleManager.h"
#include "gallery/SPXGalleryNumberFormatter.h"
#include "gallery/SPXSkinManager+Gallery.h"
#include "platform/foundation/StringFormat.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Layer.h"
#include "skin/SPXSkinManager.h"

using platform::graphics::Color;
using platform::graphics::Rect;

std::string SPXGalleryPluralCountText(std::string_view key, std::int64_t count) {
    const std::string format = SPXGalleryLocaleManager::pluralsStringForKey_pluralValue(key, static_cast<std::int32_t>(count));
    return platform::foundation::stringWithFormat(format, count);
}

std::shared_ptr<SPXGalleryAssetCell> SPXGalleryAssetCell::create(const Rect& frame) {
    auto cell = std::make_shared<SPXGalleryAssetCell>(frame);
    cell->commonInit();
    return cell;
}

void SPXGalleryAssetCell::commonInit() {
    imageView_ = std::make_shared<platform::ui::ImageView>(bounds());
    imageView_->setContentMode(platform::ui::ContentMode::ScaleAspectFill);
    imageView_->setClipsToBounds(true);
    imageView_->setBackgroundColor(Color::white(0.9f));
    imageView_->layer()->setBorderWidth(0.5f);
    imageView_->layer()->setBorderColor(Color::white(0.6f, 0.2f));
    contentView()->addSubview(imageView_);
    auto config = SPXGalleryConfigManager::currentConfig();
    if (config && config->canMultiSelect()) {
        checkButton_ = std::make_shared<platform::ui::Button>(Rect(0, 0, kCheckButtonSide, kCheckButtonSide));
        checkButton_->setBackgroundColor(Color::white(1, 0.6f));
        checkButton_->layer()->setCornerRadius(kCheckButtonSide / 2);
        checkButton_->layer()->setBorderWidth(1.5f);
        checkButton_->layer()->setBorderColor(Color::whiteColor());
        checkButton_->setTitle_forState(std::string("✓"), platform::ui::kControlStateSelected);
        contentView()->addSubview(checkButton_);
        checkButton_->addTarget_action_forControlEvents(
            {}, "tapCheckButton",
            [this](platform::ui::Control&, platform::ui::Event*) {
                auto delegate = delegate_.lock();
                if (delegate && indexPath_) delegate->assetCellDidTapCheckButton_atIndexPath(*this, *indexPath_);
            },
            platform::ui::kControlEventTouchUpInside);
    }
}

void SPXGalleryAssetCell::layoutSubviews() {
    CollectionViewCell::layoutSubviews();
    imageView_->setFrame(contentView()->bounds());
    if (checkButton_) {
        const float width = contentView()->bounds().size.width;
        checkButton_->setFrame(Rect(width - kCheckButtonSide - 2, 2, kCheckButtonSide, kCheckButtonSide));
    }
}

void SPXGalleryAssetCell::updateWithAsset_atIndexPath(const std::shared_ptr<SPXAsset>& asset,
                                                      const platform::ui::IndexPath& indexPath) {
    asset_ = asset;
    indexPath_ = indexPath;
    if (checkButton_ && asset) {
        SPXGalleryAssetsSelectionManager::sharedInstance()->fixStateOfAsset(asset);
        checkButton_->setSelected(asset->isSelected());
        checkButton_->setBackgroundColor(asset->isSelected()
                                             ? SPXSkinManager::colorFromColorKey(10).value_or(Color::rgb(0.2f, 0.6f, 1))
                                             : Color::white(1, 0.6f));
    }
}

void SPXGalleryAssetCell::updateThumbnail_atIndexPath(const std::shared_ptr<platform::graphics::Image>& image,
                                                      const platform::ui::IndexPath& indexPath) {
    if (!indexPath_ || *indexPath_ != indexPath) return;
    imageView_->setImage(image);
}

std::shared_ptr<SPXGalleryAssetsSectionHeaderView> SPXGalleryAssetsSectionHeaderView::create(const Rect& frame) {
    auto view = std::make_shared<SPXGalleryAssetsSectionHeaderView>(frame);
    view->commonInit();
    return view;
}

void SPXGalleryAssetsSectionHeaderView::commonInit() {
    const auto frame = this->frame();
    SPXSkinManager::setAssetsListSectionBackground(std::static_pointer_cast<platform::ui::View>(shared_from_this()));
    dateLabel_ = std::make_shared<platform::ui::Label>(Rect(8, 0, frame.size.width / 2, frame.size.height));
    dateLabel_->setFont(platform::graphics::Font::boldSystemFontOfSize(14));
    dateLabel_->setTextColor(SPXSkinManager::getAssetsListSectionTitleColor());
    dateLabel_->setAutoresizingMask(platform::ui::kViewAutoresizingFlexibleHeight);
    addSubview(dateLabel_);
    countLabel_ = std::make_shared<platform::ui::Label>(Rect(frame.size.width / 2, 0, frame.size.width / 2 - 8, frame.size.height));
    countLabel_->setFont(platform::graphics::Font::systemFontOfSize(13));
    countLabel_->setTextAlignment(platform::graphics::TextAlignment::Right);
    countLabel_->setAutoresizingMask(platform::ui::kViewAutoresizingFlexibleHeight | platform::ui::kViewAutoresizingFlexibleLeftMargin);
    addSubview(countLabel_);
}

void SPXGalleryAssetsSectionHeaderView::updateWithInfo(const std::optional<platform::foundation::Dictionary>& info) {
    if (!info) {
        dateLabel_->setText("");
        countLabel_->setText("");
        return;
    }
    auto date = info->find("date");
    dateLabel_->setText(date != info->end() ? date->second.stringValue() : "");
    auto count = info->find("count");
    countLabel_->setText(
        SPXGalleryPluralCountText("gallery_photo_header_count_p", count != info->end() ? count->second.integerValue() : 0));
}

std::shared_ptr<SPXGalleryAssetsSectionFooterView> SPXGalleryAssetsSectionFooterView::create(const Rect& frame) {
    auto view = std::make_shared<SPXGalleryAssetsSectionFooterView>(frame);
    view->commonInit();
    return view;
}

void SPXGalleryAssetsSectionFooterView::commonInit() {
    label_ = std::make_shared<platform::ui::Label>(bounds());
    label_->setTextAlignment(platform::graphics::TextAlignment::Center);
    label_->setFont(platform::graphics::Font::systemFontOfSize(15));
    label_->setTextColor(SPXSkinManager::colorFromColorKey(9).value_or(Color::white(0.5f)));
    SPXSkinManager::setGalleryImageListTableFooterLabel(label_);
    addSubview(label_);
}

void SPXGalleryAssetsSectionFooterView::layoutSubviews() {
    CollectionReusableView::layoutSubviews();
    label_->setFrame(bounds());
}

void SPXGalleryAssetsSectionFooterView::updateWithAssetsCount(std::size_t count) {
    label_->setText(count == 0 ? SPXGalleryLocaleManager::localizedStringForKey("gallery_no_photos").value_or("")
                               : SPXGalleryPluralCountText("gallery_photo_count_p", static_cast<std::int64_t>(count)));
}
