/*
 * Lays out and fills one menu button made of two image views centred on the cell's width. A change
 * of bounds places them again, a change of selection shows or hides the mark, and reuse clears the
 * selection by the same path. The picture's name is put together from ratio and layout and
 * resolved by the skin manager.
 */
#include "camera/SPXSplitShootMenuSectionViewCell.h"

#include <cstdio>

#include "camera/SPXSkinManager+SplitShoot.h"
#include "platform/ui/ImageView.h"

using platform::graphics::Rect;

// Cells must come from here: the constructor alone leaves both image views null, and
// setRatioMode_splitShootIndex uses the picture view without a test.
std::shared_ptr<SPXSplitShootMenuSectionViewCell> SPXSplitShootMenuSectionViewCell::create(const Rect& frame) {
    auto cell = std::make_shared<SPXSplitShootMenuSectionViewCell>(frame);
    cell->initView();
    return cell;
}

SPXSplitShootMenuSectionViewCell::SPXSplitShootMenuSectionViewCell(const Rect& frame) : CollectionViewCell(frame) {}

void SPXSplitShootMenuSectionViewCell::initView() {
    sectionImageView_ = std::make_shared<platform::ui::ImageView>(Rect());
    sectionImageView_->setContentMode(platform::ui::ContentMode::Center);
    selectArrowImageView_ = std::make_shared<platform::ui::ImageView>(Rect());
    SPXSkinManager::setCameraSplitShootSelectMark(selectArrowImageView_);
    // Needed before updateSubviewLayout, which reads the mark's height from these bounds.
    selectArrowImageView_->setBounds(Rect(0, 0, 18, 11));
    selectArrowImageView_->setHidden(true);
    addSubview(sectionImageView_);
    addSubview(selectArrowImageView_);
    updateSubviewLayout();
}

void SPXSplitShootMenuSectionViewCell::setSelected(bool selected) {
    CollectionViewCell::setSelected(selected);
    if (selectArrowImageView_) selectArrowImageView_->setHidden(!selected);
}

void SPXSplitShootMenuSectionViewCell::prepareForReuse() {
    CollectionViewCell::prepareForReuse();
    setSelected(false);
}

void SPXSplitShootMenuSectionViewCell::setBounds(const Rect& bounds) {
    CollectionViewCell::setBounds(bounds);
    updateSubviewLayout();
}

void SPXSplitShootMenuSectionViewCell::updateSubviewLayout() {
    // Bounds may be set before initView has made the image views.
    if (!sectionImageView_) return;
    const float w = bounds().size.width;
    sectionImageView_->setBounds(Rect(0, 0, w, 53));
    sectionImageView_->setCenter({w / 2, 53});
    const float markHeight = selectArrowImageView_->bounds().size.height;
    // Keeps the mark's lower edge at 22.5: at height 11 its centre is 17 and it spans 11.5 to
    // 22.5, four points above the picture, which spans 26.5 to 79.5.
    selectArrowImageView_->setCenter({w / 2, 22.5f - markHeight / 2});
}

std::optional<std::string> SPXSplitShootMenuSectionViewCell::getSplitShootImagePostfixWithRatioMode(std::uint32_t ratio) {
    switch (ratio) {
        case 0: return "11";
        case 1: return "34";
        case 2: return "full";
        default: return std::nullopt;
    }
}

void SPXSplitShootMenuSectionViewCell::setRatioMode_splitShootIndex(std::uint32_t ratio, std::int32_t layout) {
    const auto postfix = getSplitShootImagePostfixWithRatioMode(ratio);
    if (!postfix) {
        // A reused cell would otherwise keep the picture of its former layout.
        sectionImageView_->setImage(nullptr);
        return;
    }
    char name[64];
    // Ratio 1 and layout 5 give "take_insection_34_05".
    std::snprintf(name, sizeof name, "take_insection_%s_%02d", postfix->c_str(), layout);
    SPXSkinManager::setCameraSplitShootThumbnail_imageName(sectionImageView_, name);
}
