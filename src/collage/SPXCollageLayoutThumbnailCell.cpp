/*
 * Draws one layout thumbnail of the strip, either as grid slots or as three tilted cards, and
 * marks it when selected. changeLayoutPreDefineSetAtIndex builds the views on first use, points
 * the property manager at the layout, rebuilds the slots or cards and finally reapplies the
 * selection look. For the free layout, startFreeAnimation hides the cards and flies them in one
 * after another, each one's end in animationDidStop_finished starting the next. The fly-in depends
 * on cards already placed by the configuring call, and flyIns_ ties each running animation to its
 * card.
 */
#include "collage/SPXCollageLayoutThumbnailCell.h"

#include <cmath>
#include <string>

#include "collage/SPXSkinManager+Collage.h"
#include "collage/canvas/SPXCollageFreeImageLayer.h"
#include "collage/canvas/SPXCollageGridImageLayer.h"
#include "collage/model/SPXCollagePropertyManager.h"
#include "platform/ui/AnimationGroup.h"
#include "platform/ui/BasicAnimation.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/MediaTimingFunction.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Transaction.h"
#include "skin/SPXSkinManager.h"

namespace {

using platform::graphics::AffineTransform;
using platform::graphics::Point;
using platform::graphics::Rect;

// The cell's y axis runs along the strip and its x axis across it, so content meant to be upright
// needs this quarter turn.
constexpr float kQuarterTurn = static_cast<float>(M_PI / 2);

float radians(float degrees) { return degrees / 180.0f * static_cast<float>(M_PI); }

// The thumbnail's centre along the strip: a section's first row starts 6 points later.
float centreAlong(float width, std::int64_t row) { return row == 0 ? (width + 6) / 2 + 6 : (width + 9) / 2; }

}  // namespace

SPXCollageLayoutThumbnailCell::SPXCollageLayoutThumbnailCell()
    : TableViewCell(platform::ui::TableViewCellStyle::Default, kIdentifier) {
    // The built-in highlight is off because the cell shows selection itself, through its mark and,
    // for grids, its background colour.
    setSelectionStyle(platform::ui::TableViewCellSelectionStyle::None);
    setBackgroundColor(platform::graphics::Color::clear());
}

void SPXCollageLayoutThumbnailCell::build() {
    // Built on first use: adding subviews needs the finished, shared object.
    if (thumbnailBGView_) return;
    // The thumbnail's background and clipping frame, turned to stand upright on screen. It hangs
    // from the cell itself, not from the content view, so its place is the cell's own geometry.
    thumbnailBGView_ = std::make_shared<platform::ui::View>(Rect{22.5f, 30, 45, 60});
    // With the turn applied, the frame becomes the bounding box of the turned view: 45 x 60 reads
    // as 60 x 45.
    thumbnailBGView_->setTransform(AffineTransform::makeRotation(kQuarterTurn));
    thumbnailBGView_->setBackgroundColor(platform::graphics::Color::white(1));
    thumbnailBGView_->setClipsToBounds(true);
    thumbnailBGView_->setUserInteractionEnabled(false);
    addSubview(thumbnailBGView_);

    const auto turned = thumbnailBGView_->frame().size;
    freeLayer_ = platform::ui::Layer::layer();
    // The offset of 3 points matters later: card positions are computed in thumbnail coordinates
    // and the layer's origin is subtracted from them. Configuring a layout changes this layer's
    // visibility but not its frame.
    freeLayer_->setFrame({3, 3, turned.width, turned.height});
    freeLayer_->setBackgroundColor(SPXSkinManager::colorFromColorKey(57));
    thumbnailBGView_->layer()->addSublayer(freeLayer_);

    dotIndicatorLayer_ = platform::ui::Layer::layer();
    platform::ui::Layer::Actions off;
    // A null action stops a key's implicit animation. This keeps the colour change in
    // setSelected_animated from fading, as that runs after the transaction is committed; position
    // is not in the list and relies on the transaction.
    for (const char* key : {"mask", "backgroundColor", "frame", "bounds", "contents"}) off[key] = nullptr;
    dotIndicatorLayer_->setActions(off);
    dotIndicatorLayer_->setFrame(freeLayer_->frame());
    dotIndicatorLayer_->setBackgroundColor(SPXSkinManager::colorOfCollageThumbnailGridBackground());
    dotIndicatorLayer_->setShouldRasterize(true);
    // Rasterized content is cached at scale 1 by default, which would look blurred on a screen of
    // higher scale.
    dotIndicatorLayer_->setRasterizationScale(platform::ui::Screen::mainScreen()->scale());
    thumbnailBGView_->layer()->addSublayer(dotIndicatorLayer_);

    selectionMark_ = std::make_shared<platform::ui::ImageView>(Rect{9, 5.5f, 18, 11});
    selectionMark_->setTransform(AffineTransform::makeRotation(kQuarterTurn));
    selectionMark_->setHidden(true);
    SPXSkinManager::setCollageEditLayoutSelectMark(selectionMark_);
    addSubview(selectionMark_);
}

float SPXCollageLayoutThumbnailCell::widthOfThumbnail() const {
    return propertyManager_ ? propertyManager_->sizeOfThumbnail().width : 0;
}

// Reconfigures the cell for another layout and may be called repeatedly on a reused cell, so old
// slots and cards are removed before new ones are added. Each return path commits the transaction
// opened here; a missed commit would leave it open with actions disabled.
void SPXCollageLayoutThumbnailCell::changeLayoutPreDefineSetAtIndex(const platform::ui::IndexPath& indexPath) {
    build();
    platform::ui::Transaction::begin();
    platform::ui::Transaction::setDisableActions(true);
    currentIndexPath_ = indexPath;
    // Forgetting the running fly-ins makes their late stop callbacks match nothing, so they cannot
    // start a card of the new layout.
    for (auto& flyIn : flyIns_) flyIn.reset();
    if (!propertyManager_) {
        platform::ui::Transaction::commit();
        return;
    }
    // Comes before the reads below, so that the sizes and areas are taken with this layout set;
    // likewise the canvas size is set before gridCanvasSize is read.
    propertyManager_->setLayoutPreDefineSetAtIndex(indexPath);
    const auto size = propertyManager_->sizeOfThumbnail();
    const float w = size.width;
    const float h = propertyManager_->heightOfLayoutFromWidth(w);
    propertyManager_->setCollageCanvasSize({w, h});

    // The view carries a rotation, so it is placed by centre and bounds rather than by frame. At w
    // = 45 the centre is at 31.5 in row 0 and 27 in later rows, leaving 9 and 4.5 points before
    // the thumbnail.
    thumbnailBGView_->setCenter({kCentreAcross, centreAlong(w, indexPath.row())});
    thumbnailBGView_->setBounds({0, 0, w, h});
    const auto grid = propertyManager_->gridCanvasSize();
    dotIndicatorLayer_->setBounds({0, 0, grid.width, grid.height});
    dotIndicatorLayer_->setPosition({w / 2, h / 2});

    for (const auto& slot : slotLayers_) slot->removeFromSuperlayer();
    slotLayers_.clear();
    if (!isFreeLayout()) {
        for (const auto& card : freeCards_) card->removeFromSuperlayer();
        freeCards_.clear();
        thumbnailBGView_->setBackgroundColor(SPXSkinManager::colorOfCollageThumbnailGridBackground());
        // Each slot draws its own polygon, its mask cutting the gaps: the background shows
        // through between the photos.
        for (std::size_t i = 0; i < propertyManager_->numberOfArea(); ++i) {
            auto slot = SPXCollageGridImageLayer::layer();
            slot->setFrameId(propertyManager_->frameIdAtIndex(i));
            slot->setPropertyManager(propertyManager_);
            slot->setEmptyColor(SPXSkinManager::colorOfCollageThumbnailGridPhotoFill());
            slot->redrawWithAnimation(false);
            dotIndicatorLayer_->addSublayer(slot);
            slotLayers_.push_back(slot);
        }
        freeLayer_->setHidden(true);
        dotIndicatorLayer_->setHidden(false);
        platform::ui::Transaction::commit();
        // The row, size and kind of layout may have changed, so the mark's place and the
        // background colour are worked out again for the unchanged selection state.
        setSelected_animated(isSelected(), false);
        return;
    }

    // The free layout: three 23 x 30 cards, made anew, configured and added 3, 2, 1.
    for (const auto& card : freeCards_) card->removeFromSuperlayer();
    freeCards_.assign(3, nullptr);
    thumbnailBGView_->setBackgroundColor(SPXSkinManager::colorOfCollageThumbnailFreeBackground());
    // Counts k through 2, 1, 0. Later sublayers lie above earlier ones, so card 1 ends on top.
    for (std::size_t k = 3; k-- > 0;) {
        auto card = SPXCollageFreeImageLayer::layer();
        card->setCardBounds({0, 0, 23, 30});
        card->setFreeBorderColor(SPXSkinManager::colorFromColorKey(57));
        card->borderLayer()->setShadowOpacity(0);
        card->imageLayer()->setBackgroundColor(SPXSkinManager::colorOfCollageThumbnailFreePhotoFill());
        card->setFreeBorderWidth(propertyManager_->freeBorderWidth());
        card->setRoundness(propertyManager_->freeRoundness());
        freeLayer_->addSublayer(card);
        freeCards_[k] = card;
    }
    // Resting places at 30/35 %, 50/50 % and 70/65 % of the thumbnail, in the free layer's
    // coordinates, each card turned by its tilt.
    const Point origin = freeLayer_->frame().origin;
    // For a 45 x 60 thumbnail and an origin of (3, 3), the centres are (10.5, 18), (19.5, 27) and
    // (28.5, 36).
    const Point bases[3] = {{0.3f * size.width - origin.x, 0.35f * size.height - origin.y},
                            {0.5f * size.width - origin.x, 0.5f * size.height - origin.y},
                            {0.7f * size.width - origin.x, 0.65f * size.height - origin.y}};
    for (std::size_t k = 0; k < 3; ++k) {
        freeCards_[k]->setPosition(bases[k]);
        freeCards_[k]->setAffineTransform(AffineTransform::makeRotation(radians(angles_[k])));
    }
    // The outer cards stay inside: card 1 moves in from the left and top edges, card 3 three
    // points off the right and bottom ones (once each).
    const auto first = freeCards_[0]->frame();
    // The frame was read after the tilt and so bounds the turned card. A frame starting at x = -4
    // moves the centre from 10.5 to 14.5, which brings the card's edge to the free layer's edge.
    auto p1 = freeCards_[0]->position();
    if (first.origin.x < 0) p1.x -= first.origin.x;
    if (first.origin.y < 0) p1.y -= first.origin.y;
    freeCards_[0]->setPosition(p1);
    const auto third = freeCards_[2]->frame();
    auto p3 = freeCards_[2]->position();
    // The step is a fixed 3 points whatever the overshoot. At a width of 45 the limit is 41 in the
    // free layer's coordinates, or 44 in the thumbnail's.
    if (third.origin.x + third.size.width > size.width - 4) p3.x -= 3;
    if (third.origin.y + third.size.height > size.height - 4) p3.y -= 3;
    freeCards_[2]->setPosition(p3);

    dotIndicatorLayer_->setHidden(true);
    freeLayer_->setHidden(false);
    platform::ui::Transaction::commit();
    setSelected_animated(isSelected(), false);
}

// Does nothing unless the three cards exist, which is the case after a free layout has been
// configured.
void SPXCollageLayoutThumbnailCell::startFreeAnimation() {
    if (freeCards_.size() != 3 || !propertyManager_) return;
    const auto size = propertyManager_->sizeOfThumbnail();
    const Point origin = freeLayer_->frame().origin;
    for (std::size_t k = 0; k < 3; ++k) {
        // The resting places, edge corrections included, are saved before the cards are moved to
        // their starting points; each fly-in ends at its saved place.
        restingPositions_[k] = freeCards_[k]->position();
        freeCards_[k]->removeAllAnimations();
    }
    const Point base{0.3f * size.width - origin.x, 0.35f * size.height - origin.y};
    // Card 1 rises from one thumbnail height below its base, while cards 2 and 3 start from that
    // base. All are transparent until their own turn comes.
    freeCards_[0]->setPosition({base.x, base.y + size.height});
    freeCards_[1]->setPosition(base);
    freeCards_[2]->setPosition(base);
    for (const auto& card : freeCards_) card->setOpacity(0);
    startFreeAnimationOfCard(0);
}

void SPXCollageLayoutThumbnailCell::startFreeAnimationOfCard(std::size_t index) {
    const auto& card = freeCards_[index];
    const float tilt = radians(angles_[index]);
    card->setOpacity(1);
    auto move = platform::ui::BasicAnimation::animationWithKeyPath("position");
    // Read before the card's position is set to its resting place further down; otherwise the move
    // would start where it ends.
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
    // The group stays attached after its 0.3 seconds until animationDidStop_finished removes it.
    // The card's own position and rotation hold the end values by then, so the removal causes no
    // jump.
    group->setRemovedOnCompletion(false);
    group->setDelegate(std::dynamic_pointer_cast<platform::ui::AnimationDelegate>(shared_from_this()));
    flyIns_[index] = group;
    card->addAnimation_forKey(group, "animatePhotoThumb" + std::to_string(index + 1));
    card->setPosition(restingPositions_[index]);
    card->setAffineTransform(AffineTransform::makeRotation(tilt));
}

void SPXCollageLayoutThumbnailCell::animationDidStop_finished(const std::shared_ptr<platform::ui::Animation>& animation,
                                                             bool finished) {
    (void)finished;
    // Finds the card whose group has stopped. The finished flag is ignored, so an interrupted
    // fly-in still leads on to the next card as long as its entry is set.
    for (std::size_t k = 0; k < flyIns_.size() && k < freeCards_.size(); ++k) {
        if (!flyIns_[k] || flyIns_[k] != animation) continue;
        // Cleared before the animations are removed, so a further stop callback for the same group
        // finds no match.
        flyIns_[k].reset();
        freeCards_[k]->removeAllAnimations();
        if (k + 1 < freeCards_.size()) startFreeAnimationOfCard(k + 1);
        return;
    }
}

// Also called at the end of configuring, and possibly before the views exist, in which case the
// base class alone handles the state.
void SPXCollageLayoutThumbnailCell::setSelected_animated(bool selected, bool animated) {
    TableViewCell::setSelected_animated(selected, animated);
    if (!thumbnailBGView_) return;
    const float w = widthOfThumbnail();
    // The height places the mark across the strip: at 60 its centre lies 36 points from the
    // thumbnail's, 30 to the edge and 6 beyond.
    const float h = propertyManager_ ? propertyManager_->heightOfLayoutFromWidth(w) : 0;
    // The mark sits 6 points above the thumbnail's top edge on screen.
    selectionMark_->setCenter({h / 2 + kCentreAcross + 6, (w + 6) / 2 + (currentIndexPath_.row() == 0 ? 6 : 0)});
    if (isFreeLayout()) {
        thumbnailBGView_->setBackgroundColor(SPXSkinManager::colorOfCollageThumbnailFreeBackground());
    } else {
        const auto colour = selected ? SPXSkinManager::colorOfCollageThumbnailGridBackgroundSelected()
                                     : SPXSkinManager::colorOfCollageThumbnailGridBackground();
        // Both layers take the same colour, so the gaps between the slots and the margin around
        // them change together. The free layout keeps one background and shows selection by the
        // mark alone.
        dotIndicatorLayer_->setBackgroundColor(colour);
        thumbnailBGView_->setBackgroundColor(colour);
    }
    selectionMark_->setHidden(!selected);
}
