// SPXStickerLayerHistory: one snapshot of a sticker canvas's layers (private copies), and the
// comparisons that tell whether a canvas's current layers differ from it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Object.h"

namespace platform::ui {
class Layer;
}

// Kept in the edit change snapshot and compared with the canvas's current layers.
class SPXStickerLayerHistory : public platform::foundation::Object {
public:
    using Layers = std::vector<std::shared_ptr<platform::ui::Layer>>;
    // initWithLayers:ofCollage: (handling layers left out, every other layer copied).
    explicit SPXStickerLayerHistory(const Layers& layers, bool ofCollage = false);
    static std::shared_ptr<SPXStickerLayerHistory> historyWithLayers(const Layers& layers);
    std::string className() const override { return "SPXStickerLayerHistory"; }
    bool isOfCollage() const { return ofCollage_; }

    const Layers& layers() const { return layers_; }
    // Layers whose "LayerType" is not "BrushLayer".
    static std::int32_t getStickerCount(const Layers& layers);

    bool isChangedLayers(const Layers& layers) const;
    bool isChangedCollageLayers(const Layers& layers) const;

private:
    Layers layers_;
    bool ofCollage_ = false;
};
