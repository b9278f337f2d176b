/*
 * Builds the three kinds of view in a photo grid: thumbnail cells, section headers and the footer.
 * Each is made by create, which puts the object in a shared_ptr before commonInit adds its
 * subviews; updates and layout then rely on those subviews existing. A cell is first told its
 * asset and index path, and later thumbnail or failure results are compared with that stored path
 * before they touch the view. Texts and images are set by the update methods, while frames are
 * placed in layoutSubviews.
 */
#include "gallery/SPXGalleryAssetCell.h"

#include <string>
#include <vector>

#include "foundation/UIImageSPXAdditions.h"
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

// The count is narrowed to 32 bits just to choose the plural form; the chosen format is filled
// with the full 64-bit value.
std::string SPXGalleryPluralCountText(std::string_view key, std::int64_t count) {
    const std::string format = SPXGalleryLocaleManager::pluralsStringForKey_pluralValue(key, static_cast<std::int32_t>(count));
    return platform::foundation::stringWithFormat(format, count);
}

std::shared_ptr<SPXGalleryAssetCell> SPXGalleryAssetCell::create(const Rect& frame) {
    auto cell = std::make_shared<SPXGalleryAssetCell>(frame);
    cell->commonInit();
    return cell;
}

Color SPXGalleryAssetCell::thumbnailBackgroundColor() { return Color::white(0.9f); }

// Uses the same colour that commonInit puts behind the image view, so changing
// thumbnailBackgroundColor changes both together.
std::shared_ptr<platform::graphics::Image> SPXGalleryAssetCell::thumbnailAsInGrid(
    const std::shared_ptr<platform::graphics::Image>& image) {
    return UIImageSPXAdditions::imageFlattenedOntoColor(image, thumbnailBackgroundColor());
}

void SPXGalleryAssetCell::commonInit() {
    imageView_ = std::make_shared<platform::ui::ImageView>(bounds());
    imageView_->setContentMode(platform::ui::ContentMode::ScaleAspectFill);
    // Aspect fill covers the square, so an oblong image sticks out: a 200 x 100 image in a 100 x
    // 100 cell keeps its size, and clipping cuts 50 points from each side.
    imageView_->setClipsToBounds(true);
    imageView_->setBackgroundColor(thumbnailBackgroundColor());
    imageView_->layer()->setBorderWidth(0.5f);
    imageView_->layer()->setBorderColor(Color::white(0.6f, 0.2f));
    contentView()->addSubview(imageView_);
    // Whether the cell has a check box is settled here once. Without a config, or with single
    // pick, checkButton_ stays null, which is why later code tests it.
    auto config = SPXGalleryConfigManager::currentConfig();
    if (config && config->canMultiSelect()) {
        checkButton_ = SPXGalleryCheckButton::create();
        contentView()->addSubview(checkButton_);
        // The index path is read at tap time, so a reused cell reports its present place. Taps do
        // nothing before the first update, when indexPath_ is empty, or once the weakly held
        // delegate is gone.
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
    if (cannotOpenLabel_) cannotOpenLabel_->setFrame(contentView()->bounds().insetBy(4, 4));
    if (checkButton_) {
        // The box image sits 2 points from the top and right edges; the touch area runs left and down.
        Rect frame = checkButton_->frame();
        // Moves the button without resizing it: a 40-point button in a 100-point cell gets x = 100
        // - 40 - 2 = 58.
        frame.origin = {contentView()->bounds().size.width - frame.size.width - 2, 2};
        checkButton_->setFrame(frame);
    }
}

void SPXGalleryAssetCell::updateWithAsset_atIndexPath(const std::shared_ptr<SPXAsset>& asset,
                                                      const platform::ui::IndexPath& indexPath) {
    // The image view keeps its present image here; updateThumbnail_atIndexPath or
    // showCannotBeOpened_atIndexPath replaces it later.
    asset_ = asset;
    indexPath_ = indexPath;
    if (cannotOpenLabel_) cannotOpenLabel_->setHidden(true);
    if (checkButton_ && asset) {
        // The selection manager handles the asset before isSelected is read, so the box shows the
        // state it leaves behind.
        SPXGalleryAssetsSelectionManager::sharedInstance()->fixStateOfAsset(asset);
        checkButton_->setSelected(asset->isSelected());
    }
}

void SPXGalleryAssetCell::updateThumbnail_atIndexPath(const std::shared_ptr<platform::graphics::Image>& image,
                                                      const platform::ui::IndexPath& indexPath) {
    // A thumbnail can arrive after the cell has moved on: a cell now at item 12 drops the image
    // requested for item 3. Before the first update everything is dropped.
    if (!indexPath_ || *indexPath_ != indexPath) return;
    imageView_->setImage(image);
    // A null image clears the picture but leaves the label as it is.
    if (cannotOpenLabel_ && image) cannotOpenLabel_->setHidden(true);
}

std::shared_ptr<platform::ui::Label> SPXGalleryAssetCell::newCannotOpenLabel() {
    auto label = std::make_shared<platform::ui::Label>(Rect());
    label->setFont(platform::graphics::Font::systemFontOfSize(10));
    label->setTextColor(Color::white(0.35f));
    label->setBackgroundColor(Color::clear());
    // Zero means no limit on lines, so a long translation wraps inside the small cell.
    label->setNumberOfLines(0);
    label->setTextAlignment(platform::graphics::TextAlignment::Center);
    label->setText(SPXGalleryLocaleManager::localizedStringForKey("gallery_cannot_open").value_or("gallery_cannot_open"));
    return label;
}

void SPXGalleryAssetCell::showCannotBeOpened_atIndexPath(const platform::ui::IndexPath& indexPath) {
    if (!indexPath_ || *indexPath_ != indexPath) return;
    imageView_->setImage(nullptr);
    if (!cannotOpenLabel_) {
        cannotOpenLabel_ = newCannotOpenLabel();
        // Over the thumbnail, under the check box.
        contentView()->insertSubview_aboveSubview(cannotOpenLabel_, imageView_);
        // The new label has an empty frame until layoutSubviews gives it one. Later failures reuse
        // the label and need no new layout.
        setNeedsLayout();
    }
    cannotOpenLabel_->setHidden(false);
}

std::shared_ptr<SPXGalleryAssetsSectionHeaderView> SPXGalleryAssetsSectionHeaderView::create(const Rect& frame) {
    auto view = std::make_shared<SPXGalleryAssetsSectionHeaderView>(frame);
    view->commonInit();
    return view;
}

// shared_from_this needs an owning shared_ptr, so this work cannot move into the constructor.
void SPXGalleryAssetsSectionHeaderView::commonInit() {
    SPXSkinManager::setAssetsListSectionBackground(std::static_pointer_cast<platform::ui::View>(shared_from_this()));
    auto label = [this](float size) {
        auto made = std::make_shared<platform::ui::Label>(Rect());
        made->setFont(platform::graphics::Font::systemFontOfSize(size));
        if (auto colour = SPXSkinManager::getAssetsListSectionTitleColor()) made->setTextColor(*colour);
        made->setHidden(true);
        addSubview(made);
        return made;
    };
    dateLabel_ = label(17);
    weakDayLabel_ = label(11);
    countLabel_ = label(11);
}

void SPXGalleryAssetsSectionHeaderView::updateWithInfo(const std::optional<platform::foundation::Dictionary>& info) {
    // Hiding comes first so that a reused header given nullopt shows nothing from its former
    // section.
    for (const auto& shown : {dateLabel_, weakDayLabel_, countLabel_}) shown->setHidden(true);
    if (!info) return;
    auto date = info->find("date");
    const std::string text = date != info->end() ? date->second.stringValue() : "";
    std::vector<std::string> parts;
    // Cuts the text at each slash: "3 May/Friday" gives "3 May" and "Friday". Empty text still
    // gives one empty part, and parts after the second are ignored.
    for (std::size_t start = 0;;) {
        const auto slash = text.find('/', start);
        parts.push_back(text.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    if (!parts.empty()) {
        dateLabel_->setText(parts[0]);
        dateLabel_->sizeToFit();
        dateLabel_->setHidden(false);
    }
    if (parts.size() > 1) {
        weakDayLabel_->setText(parts[1]);
        weakDayLabel_->sizeToFit();
        weakDayLabel_->setHidden(false);
    }
    auto count = info->find("count");
    countLabel_->setText(
        SPXGalleryPluralCountText("gallery_photo_header_count_p", count != info->end() ? count->second.integerValue() : 0));
    countLabel_->sizeToFit();
    countLabel_->setHidden(false);
    // sizeToFit has changed the widths on which the weekday and count positions depend.
    setNeedsLayout();
}

void SPXGalleryAssetsSectionHeaderView::layoutSubviews() {
    CollectionReusableView::layoutSubviews();
    const float W = frame().size.width, H = frame().size.height;
    Rect date = dateLabel_->frame();
    date.origin = {10, H - date.size.height - 5};
    dateLabel_->setFrame(date);
    // Uses the date's new right edge, so the date must be placed first. A date 80 points wide ends
    // at 90 and puts the weekday at x = 95.
    Rect weekday = weakDayLabel_->frame();
    weekday.origin = {date.maxX() + 5, H - weekday.size.height - 6};
    weakDayLabel_->setFrame(weekday);
    Rect count = countLabel_->frame();
    count.origin = {W - count.size.width - 10, H - count.size.height - 6};
    countLabel_->setFrame(count);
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
    label_->setTextColor(Color::rgbHex(0x373737));
    // Comes after the default font and colour, so whatever the skin sets replaces them.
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
