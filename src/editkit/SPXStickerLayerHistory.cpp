/*
 * Keeps a private copy of a canvas's layers and later tells whether the canvas has moved away from
 * it. The constructor fills layers_, and both comparisons first check sticker counts and then pair
 * snapshot and current layers by position. Brush layers are copied but neither counted nor
 * compared. ofCollage_ is only stored here, so the caller picks the comparison that suits its
 * canvas.
 */
#include "editkit/SPXStickerLayerHistory.h"

#include "editkit/SPXStickerLayer.h"

namespace A = SPXStickerLayerAttributes;
using platform::ui::Layer;

SPXStickerLayerHistory::SPXStickerLayerHistory(const Layers& layers, bool ofCollage)
    : ofCollage_(ofCollage) {
    // Collage photos are copied like stamps here: their own layer class belongs to the collage
    // area, which copies its inner image state itself (and compares it, see isChangedCollageLayers).
    for (const auto& layer : layers) {
        // Null entries are dropped too, so a copy's index can be lower than the index of its
        // source layer.
        if (!layer || A::isHandlingType(A::type(*layer))) continue;
        layers_.push_back(SPXStickerLayer::copylayer(layer));
    }
}

std::shared_ptr<SPXStickerLayerHistory> SPXStickerLayerHistory::historyWithLayers(const Layers& layers) {
    return std::make_shared<SPXStickerLayerHistory>(layers);
}

std::int32_t SPXStickerLayerHistory::getStickerCount(const Layers& layers) {
    std::int32_t count = 0;
    for (const auto& layer : layers) {
        if (layer && A::type(*layer) != A::kTypeBrushLayer) ++count;
    }
    return count;
}

namespace {

bool isSkippedInComparison(const Layer& layer) {
    const std::string type = A::type(layer);
    return A::isHandlingType(type) || type == A::kTypeBrushLayer;
}

}  // namespace

bool SPXStickerLayerHistory::isChangedLayers(const Layers& layers) const {
    if (getStickerCount(layers_) != getStickerCount(layers)) return true;
    if (layers_.empty()) return false;
    bool changed = false;
    for (std::size_t i = 0; i < layers_.size(); ++i) {
        const auto& mine = layers_[i];
        if (!mine || isSkippedInComparison(*mine)) continue;
        // Equal counts do not mean equal lengths: a snapshot of brush and sticker against a lone
        // sticker counts 1 on both sides, yet index 1 has no partner and is compared with null.
        const Layer* theirs = i < layers.size() ? layers[i].get() : nullptr;
        if (!SPXStickerLayer::isEqualToLayer(*mine, theirs)) changed = true;
    }
    return changed;
}

bool SPXStickerLayerHistory::isChangedCollageLayers(const Layers& layers) const {
    if (getStickerCount(layers_) != getStickerCount(layers)) return true;
    for (std::size_t i = 0; i < layers_.size(); ++i) {
        const auto& mine = layers_[i];
        if (!mine || isSkippedInComparison(*mine)) continue;
        const Layer* theirs = i < layers.size() ? layers[i].get() : nullptr;
        if (A::type(*mine) == A::kTypeCollage) {
            // A collage photo is compared by its photo and placement, which its card knows.
            const auto* card = dynamic_cast<const SPXStickerLayer*>(mine.get());
            // A collage copy that is not an SPXStickerLayer cannot be compared by photo, so it
            // counts as changed.
            if (!card || !card->isEqualCollagePhotoLayer(theirs)) return true;
            continue;
        }
        if (!SPXStickerLayer::isEqualToLayer(*mine, theirs)) return true;
    }
    return false;
}
