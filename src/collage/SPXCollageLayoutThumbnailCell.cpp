#include "collage/SPXCollageLayoutThumbnailCell.h"

#include <cmath>
#include <string>

#include "collage/model/SPXCollagePropertyManager.h"
#include "platform/ui/AnimationGroup.h"
#include "platform/ui/BasicAnimation.h"
#include "platform/ui/MediaTimingFunction.h"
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
    freeCards_.clear();
    for (auto& flyIn : flyIns_) flyIn.reset();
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
        // The free layout: three 23 x 30 cards, added 3, 2, 1, at 30/35 %, 50/50 % and 70/65 % of
        // the thumbnail, each turned by its tilt.
        freeCards_.resize(3);
        for (std::size_t k = 3; k-- > 0;) {
            auto card = std::make_shared<platform::ui::ShapeLayer>();
            card->setBounds({0, 0, 23, 30});
            card->setPath(platform::graphics::Path::withRoundedRect({0, 0, 23, 30}, 2));
            thumbnailLayer_->addSublayer(card);
            slotLayers_.push_back(card);
            freeCards_[k] = card;
        }
        const platform::graphics::Point bases[3] = {
            {0.3f * size.width, 0.35f * size.height}, {0.5f * size.width, 0.5f * size.height},
            {0.7f * size.width, 0.65f * size.height}};
        for (std::size_t k = 0; k < 3; ++k) {
            freeCards_[k]->setPosition(bases[k]);
            freeCards_[k]->setAffineTransform(
                platform::graphics::AffineTransform::makeRotation(angles_[k] / 180.0f * static_cast<float>(M_PI)));
        }
        // The outer cards stay inside: card 1 moves in from the left and top edges, card 3
        // three points off the right and bottom ones.
        const auto first = freeCards_[0]->frame();
        auto p1 = freeCards_[0]->position();
        if (first.origin.x < 0) p1.x -= first.origin.x;
        if (first.origin.y < 0) p1.y -= first.origin.y;
        freeCards_[0]->setPosition(p1);
        const auto third = freeCards_[2]->frame();
        auto p3 = freeCards_[2]->position();
        if (third.origin.x + third.size.width > size.width - 4) p3.x -= 3;
        if (third.origin.y + third.size.height > size.height - 4) p3.y -= 3;
        freeCards_[2]->setPosition(p3);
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

void SPXCollageLayoutThumbnailCell::startFreeAnimation() {
    if (freeCards_.size() != 3 || !propertyManager_) return;
    const auto size = propertyManager_->sizeOfThumbnail();
    for (std::size_t k = 0; k < 3; ++k) {
        restingPositions_[k] = freeCards_[k]->position();
        freeCards_[k]->removeAllAnimations();
    }
    const platform::graphics::Point base{0.3f * size.width, 0.35f * size.height};
    freeCards_[0]->setPosition({base.x, base.y + size.height});
    freeCards_[1]->setPosition(base);
    freeCards_[2]->setPosition(base);
    for (const auto& card : freeCards_) card->setOpacity(0);
    startFreeAnimationOfCard(0);
}

void SPXCollageLayoutThumbnailCell::startFreeAnimationOfCard(std::size_t index) {
    const auto& card = freeCards_[index];
    const float tilt = angles_[index] / 180.0f * static_cast<float>(M_PI);
    card->setOpacity(1);
    auto move = platform::ui::BasicAnimation::animationWithKeyPath("position");
    move->setFromValue(card->position());
    move->setToValue(restingPositions_[index]);
    auto turn = platform::ui::BasicAnimation::animationWithKeyPath("transform.rotation");
    turn->setFromValue(0.0);
    turn->setToValue(static_cast<double>(tilt));
    auto group = platform::ui::AnimationGroup::animation();
    group->setAnimations({move, turn});
    group->setDuration(0.3);
    group->setTimingFunction(
        platform::ui::MediaTimingFunction::functionWithName(platform::ui::MediaTimingFunction::Name::EaseOut));
    group->setRemovedOnCompletion(false);
    group->setDelegate(std::dynamic_pointer_cast<platform::ui::AnimationDelegate>(shared_from_this()));
    flyIns_[index] = group;
    card->addAnimation_forKey(group, "animatePhotoThumb" + std::to_string(index + 1));
    card->setPosition(restingPositions_[index]);
    card->setAffineTransform(platform::graphics::AffineTransform::makeRotation(tilt));
}

void SPXCollageLayoutThumbnailCell::animationDidStop_finished(const std::shared_ptr<platform::ui::Animation>& animation,
                                                             bool finished) {
    (void)finished;
    for (std::size_t k = 0; k < flyIns_.size() && k < freeCards_.size(); ++k) {
        if (!flyIns_[k] || flyIns_[k] != animation) continue;
        flyIns_[k].reset();
        freeCards_[k]->removeAllAnimations();
        if (k + 1 < freeCards_.size()) startFreeAnimationOfCard(k + 1);
        return;
    }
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
