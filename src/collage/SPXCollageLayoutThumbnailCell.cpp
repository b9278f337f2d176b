#include "collage/SPXCollageLayoutThumbnailCell.h"

#include "collage/model/SPXCollagePropertyManager.h"
#include "platform/ui/ShapeLayer.h"
#include "skin/SPXSkinManager.h"

SPXCollageLayoutThumbnailCell::SPXCollageLayoutThumbnailCell()
    : TableViewCell(platform::ui::TableViewCellStyle::Default, kIdentifier) {
    setSelectionStyle(platform::ui::TableViewCellSelectionStyle::None);
}

void SPXCollageLayoutThumbnailCell::changeLayoutPreDefineSetAtIndex(const platform::ui::IndexPath& indexPath) {
    if (!thumbnailLayer_) {
        thumbnailLayer_ = platform::ui::Layer::layer();
        contentView()->layer()->addSublayer(thumbnailLayer_);
    }
    for (const auto& layer : slotLayers_) layer->removeFromSuperlayer();
    slotLayers_.clear();
    if (!propertyManager_) return;
    const auto size = propertyManager_->sizeOfThumbnail();
    const auto box = contentView()->bounds();
    thumbnailLayer_->setFrame({box.origin.x + (box.size.width - size.width) / 2,
                               box.origin.y + (box.size.height - size.height) / 2, size.width, size.height});
    propertyManager_->setLayoutPreDefineSetAtIndex(indexPath);
    propertyManager_->setCollageCanvasSize(size);
    const auto grid = propertyManager_->gridCanvasSize();
    const float inset = (size.width - grid.width) / 2;
    if (propertyManager_->numberOfArea() == 0) {
        // The free layout: one card.
        auto card = std::make_shared<platform::ui::ShapeLayer>();
        card->setPath(platform::graphics::Path::withRoundedRect({6, 6, size.width - 12, size.height - 12}, 2));
        thumbnailLayer_->addSublayer(card);
        slotLayers_.push_back(card);
    }
    for (std::size_t i = 0; i < propertyManager_->numberOfArea(); ++i) {
        auto slot = std::make_shared<platform::ui::ShapeLayer>();
        slot->setFrame({inset, inset, grid.width, grid.height});
        platform::graphics::Path outline = propertyManager_->newPathOfFrame(propertyManager_->frameIdAtIndex(i));
        slot->setPath(outline);
        // The gap between the slots: the outline's half-border band drawn in the background colour.
        slot->setLineWidth(propertyManager_->gridBorderWidth());
        thumbnailLayer_->addSublayer(slot);
        slotLayers_.push_back(slot);
    }
    applyColours();
}

void SPXCollageLayoutThumbnailCell::setSelected_animated(bool selected, bool animated) {
    TableViewCell::setSelected_animated(selected, animated);
    applyColours();
}

void SPXCollageLayoutThumbnailCell::applyColours() {
    const auto fill = SPXSkinManager::colorFromColorKey(isSelected() ? 10 : 57);
    const auto gap = SPXSkinManager::colorFromColorKey(30);
    for (const auto& slot : slotLayers_) {
        slot->setFillColor(fill);
        slot->setStrokeColor(gap);
    }
}
