#include "decorations/SPXStickerManager.h"

#include "editkit/SPXStickerLayer.h"

namespace A = SPXStickerLayerAttributes;

SPXStickerManager::SPXStickerManager() {
    layerHistories_.reserve(kMaxHistories + 1);
    layerHistories_.push_back(SPXStickerLayerHistory::historyWithLayers({}));
}

void SPXStickerManager::report() {
    if (auto delegate = delegate_.lock()) delegate->stickerManager_layerHistoryDidChangeWithCount(this, layerHistoryCount());
}

void SPXStickerManager::pushLayers(const Layers& layers) {
    layerHistories_.push_back(SPXStickerLayerHistory::historyWithLayers(layers));
    if (layerHistories_.size() > kMaxHistories) layerHistories_.erase(layerHistories_.begin());
    report();
}

std::optional<SPXStickerManager::Layers> SPXStickerManager::popLayers() {
    if (layerHistories_.empty()) return std::nullopt;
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
        if (i >= oldLayers.size()) return nullptr;
        if (!SPXStickerLayer::isEqualToLayer(*layer, oldLayers[i].get())) return layer;
    }
    return nullptr;
}
