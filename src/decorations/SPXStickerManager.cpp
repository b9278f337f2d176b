/*
 * Keeps the undo stack as a vector with the newest snapshot at the back, and answers lookups about
 * changed layers and stickers. A new or cleared stack holds one empty snapshot, so a blank canvas
 * has depth 1. Pushes and pops change the stack first and then report the new depth to the
 * delegate, if it still exists.
 */
#include "decorations/SPXStickerManager.h"

#include <algorithm>

#include "editkit/SPXStickerLayer.h"
#include "foundation/SPXDataManager.h"
#include "platform/foundation/UserDefaults.h"

namespace A = SPXStickerLayerAttributes;

SPXStickerManager::SPXStickerManager() {
    // One slot above the limit, because a push appends before it trims: the size briefly reaches
    // 32.
    layerHistories_.reserve(kMaxHistories + 1);
    layerHistories_.push_back(SPXStickerLayerHistory::historyWithLayers({}));
}

void SPXStickerManager::report() {
    if (auto delegate = delegate_.lock()) delegate->stickerManager_layerHistoryDidChangeWithCount(this, layerHistoryCount());
}

void SPXStickerManager::pushLayers(const Layers& layers) {
    layerHistories_.push_back(SPXStickerLayerHistory::historyWithLayers(layers));
    // Drops the oldest snapshot, which at first is the empty one, so a full stack no longer leads
    // back to a blank canvas.
    if (layerHistories_.size() > kMaxHistories) layerHistories_.erase(layerHistories_.begin());
    report();
}

std::optional<SPXStickerManager::Layers> SPXStickerManager::popLayers() {
    if (layerHistories_.empty()) return std::nullopt;
    // The back is the current state, so undo discards it and restores the one below: [empty, A, B]
    // returns copies of A at depth 2. Popping the last snapshot returns an empty list, not
    // nullopt.
    layerHistories_.pop_back();
    // Fresh copies: the stored snapshot stays untouched, so the state can be restored again.
    Layers restored = layerHistories_.empty() ? Layers{}
                                              : SPXStickerLayerHistory(layerHistories_.back()->layers()).layers();
    report();
    return restored;
}

void SPXStickerManager::clearHistories() {
    layerHistories_.clear();
    layerHistories_.push_back(SPXStickerLayerHistory::historyWithLayers({}));
}

std::shared_ptr<platform::ui::Layer> SPXStickerManager::getChangedLayer_withNewLayer(const Layers& oldLayers,
                                                                                     const Layers& newLayers) {
    for (std::size_t i = 0; i < newLayers.size(); ++i) {
        const auto& layer = newLayers[i];
        if (!layer) continue;
        const std::string type = A::type(*layer);
        if (A::isHandlingType(type) || type == A::kTypeBrushLayer || type == A::kTypeCollage) continue;
        // A layer past the end of the old list was added, not changed: old [A, B] against new [A,
        // B, C] gives nullptr.
        if (i >= oldLayers.size()) return nullptr;
        if (!SPXStickerLayer::isEqualToLayer(*layer, oldLayers[i].get())) return layer;
    }
    return nullptr;
}

std::size_t SPXStickerManager::numberOfRecentStickers() const {
    if (isUsingSQLite_) return recentStickers_ ? recentStickers_->size() : 0;
    const auto recent = platform::foundation::UserDefaults::standardUserDefaults().arrayForKey("_marlo_recent_stickers");
    return std::min<std::size_t>(recent ? recent->size() : 0, 20);
}

std::optional<platform::foundation::Dictionary> SPXStickerManager::bundleDictionaryForStickerID(std::uint32_t stickerId) {
    const auto catalogue = SPXDataManager::sharedManager()->bundleStickerJSON();
    if (!catalogue) return std::nullopt;
    const auto found = catalogue->find("data");
    if (found == catalogue->end() || !found->second.asArray()) return std::nullopt;
    for (const auto& entry : *found->second.asArray()) {
        const auto* sticker = entry.asDictionary();
        // Widening the id to 64 bits keeps values above 2147483647 positive for the comparison.
        if (sticker && entry["id"].integerValue() == static_cast<std::int64_t>(stickerId)) return *sticker;
    }
    return std::nullopt;
}
