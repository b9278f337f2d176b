/*
 * Turns a finger stroke into a trail of stamp images, each placed as a layer on the canvas view
 * and kept as an item for drawing into a bitmap later. setBrushIndex loads the frames and the
 * placing mode and setWidth the scale, so both belong before moveToPoint, which puts down the
 * first image. addPoint_isLast then measures each new point against the last placed one and calls
 * addItem once the gap is wide enough. A mutableCopy holds the same items, and draw repeats them
 * from their position and angle.
 */
#include "decorations/brush/SPXRollerStampBrush.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "foundation/UIImageSPXAdditions.h"
#include "platform/foundation/RandomSource.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Transform3D.h"
#include "platform/ui/View.h"

using platform::foundation::RandomSource;

namespace {

const float kBrushSizes[7] = {0.22f, 0.38f, 0.5f, 0.8f, 1.0f, 1.35f, 2.0f};

const char* const kSetFormats[5] = {
    "classic.bundle/brush/list/roll_01/roll_heart%02d_%02d.png",
    "classic.bundle/brush/list/roll_02/roll_star%02d_%02d.png",
    "classic.bundle/brush/list/roll_03/roll_note%02d_%02d.png",
    "classic.bundle/brush/list/roll_04/roll_step%02d_%02d.png",
    "classic.bundle/brush/list/roll_05/roll_sticker%02d_%02d.png",
};

// Placing mode per set and number: 'O' in order, 'R' random; '+' random rotation.
const char* const kModes[5][12] = {
    {"R", "O+", "R+", "R+", "R", "R+", "R", "R", "O", "R", "O", "O"},
    {"R+", "R+", "R+", "R", "R+", "R+", "O", "R+", "O+", "O+", "R+", "O+"},
    {"R", "O", "R+", "R", "R", "O", "R", "R", "R+", "R", "O", "R+"},
    {"O", "O", "O", "O", "O", "O", "O", "O", "O", "O", "O", "O"},
    {"O", "O", "O", "O", "O", "O", "O", "O", "O", "O", "O", "O"},
};

}  // namespace

SPXRollerStampBrush::~SPXRollerStampBrush() {
    // A copy holds the same item pointers, so without this check destroying a copy would pull the
    // layers of the stroke still on screen.
    if (!ownsItemLayers_) return;
    for (const auto& item : points_) {
        if (item && item->layer) item->layer->removeFromSuperlayer();
    }
}

void SPXRollerStampBrush::setBrushIndex(int index) {
    currentIndex_ = 0;
    maxImageNumber_ = 4;
    imageSet_.clear();
    if (index < 0 || index > 59) return;
    // Index 27 gives set 2 and n 4: mode "R" and the files roll_note04_01 to roll_note04_04.
    const int set = index / 12;
    const int n = index % 12 + 1;
    const std::string mode = kModes[set][n - 1];
    ordered_ = mode[0] == 'O';
    autoRotate_ = mode.size() > 1;
    bool missing = false;
    for (int f = 1; f <= 4; ++f) {
        char name[96];
        std::snprintf(name, sizeof name, kSetFormats[set], n, f);
        if (auto image = UIImageSPXAdditions::imageWithRetinaNamedForCamera(name)) {
            // Frames after a gap are still appended: with 1, 2 and 4 present the list holds three
            // images while maxImageNumber_ is 2, so the third is not placed but its width still
            // sets the spacing.
            imageSet_.push_back(image);
        } else if (!missing) {
            // The frames before the first missing one are the ones cycled through.
            missing = true;
            maxImageNumber_ = f - 1;
        }
    }
}

void SPXRollerStampBrush::setWidth(int sizeIndex) {
    brushSize_ = (sizeIndex >= 0 && sizeIndex <= 6) ? kBrushSizes[sizeIndex] : 0.8f;
    setStrokeWidth(120);
}

void SPXRollerStampBrush::moveToPoint(Point point) {
    SPXSplinePath::moveToPoint(point);
    lastPoint_ = point;
    addItem(point);
}

void SPXRollerStampBrush::addPoint_isLast(Point point, bool isLast) {
    SPXSplinePath::addPoint_isLast(point, isLast);
    const float w = imageSet_.empty() ? 0 : static_cast<float>(imageSet_.back()->size().width);
    // An image 60 wide at scale 0.5 needs a move of at least 30. The distance runs from the last
    // placed point, so short moves add up instead of being lost.
    if (std::hypot(point.x - lastPoint_.x, point.y - lastPoint_.y) >= w * brushSize_) {
        lastPoint_ = point;
        addItem(point);
    }
}

void SPXRollerStampBrush::addItem(Point point) {
    // The frames cycled through: at most the images loaded, and none without a first frame.
    const int count = std::min<int>(maxImageNumber_, static_cast<int>(imageSet_.size()));
    if (count <= 0) return;
    int a = 0;
    if (ordered_) {
        // Three frames run 0, 1, 2, 0. The clamp matters when setBrushSourceImages has put in a
        // shorter list, since that leaves currentIndex_ as it was.
        a = std::min(currentIndex_, count - 1);
        currentIndex_ = (a >= count - 1) ? 0 : a + 1;
    } else {
        a = RandomSource::next() % count;
    }
    const float g = autoRotate_ ? static_cast<float>(RandomSource::next() % 360) : 0.0f;
    auto item = std::make_shared<SPXRollerStampItem>();
    item->position = point;
    item->image = imageSet_[a];
    item->angle = g;
    const auto size = item->image->size();
    const float s = brushSize_;
    auto layer = platform::ui::Layer::layer();
    layer->setContents(item->image->CGImage());
    layer->setContentsScale(item->image->scale());
    // The frame is set before the rotation because, as in Core Animation, a layer's frame depends
    // on its transform. A 40 x 20 image at scale 0.5 on (100, 100) gets {90, 95, 20, 10}.
    layer->setFrame({point.x - size.width * s / 2, point.y - size.height * s / 2, size.width * s, size.height * s});
    layer->setTransform(platform::ui::Transform3D::makeRotation(g * std::numbers::pi_v<float> / 180));
    layer->setOpacity(imageOpacity());
    item->layer = layer;
    if (auto view = canvas()) view->layer()->addSublayer(layer);
    points_.push_back(item);
}

void SPXRollerStampBrush::draw(platform::graphics::BitmapContext& context) const {
    const float s = brushSize_;
    for (const auto& item : points_) {
        if (!item || !item->image) continue;
        const auto size = item->image->size();
        context.saveGState();
        // Moving the origin to the item's centre lets the turn pivot there, matching the live
        // layer. The scale is the same on both axes, so its order with the rotation makes no
        // difference.
        context.translateCTM(item->position.x, item->position.y);
        context.scaleCTM(s, s);
        context.rotateCTM(item->angle * std::numbers::pi_v<float> / 180);
        context.setAlpha(imageOpacity());
        item->image->drawInRect(context, {-size.width / 2, -size.height / 2, size.width, size.height});
        context.restoreGState();
    }
}

std::shared_ptr<SPXRollerStampBrush> SPXRollerStampBrush::mutableCopy() const {
    auto copy = std::make_shared<SPXRollerStampBrush>();
    copy->imageSet_ = imageSet_;
    // The vector is copied but the items are shared: images placed later on the original do not
    // show up in the copy.
    copy->points_ = points_;
    copy->brushSize_ = brushSize_;
    copy->setSizeTypeIndex(sizeTypeIndex());
    copy->setBrushTypeIndex(brushTypeIndex());
    copy->setBrushDrawingTypeIndex(brushDrawingTypeIndex());
    copy->ownsItemLayers_ = false;
    return copy;
}
