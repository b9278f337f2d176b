// SPXStickerLayerHistory: one snapshot of a sticker canvas's layers (private copies), and the
// comparisons that tell whether a canvas's current layers differ from it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "decorations/SPXStickerLayerHistoryContract.h"

class SPXStickerLayerHistory : public SPXStickerLayerHistoryContract {
public:
    // initWithLayers:ofCollage: (handling layers left out, every other layer copied).
    explicit SPXStickerLayerHistory(const Layers& layers, bool ofCollage = false);
    static std::shared_ptr<SPXStickerLayerHistory> historyWithLayers(const Layers& layers);

    const Layers& layers() const { return layers_; }
    // Layers whose "LayerType" is not "BrushLayer".
    static std::int32_t getStickerCount(const Layers& layers);

    bool isChangedLayers(const Layers& layers) const override;
    bool isChangedCollageLayers(const Layers& layers) const override;

    // Fills the slot the editor makes its change snapshots through.
    static void fillStartupSlot();

private:
    Layers layers_;
};
