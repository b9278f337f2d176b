// SPXStickerLayerHistory: a comparable snapshot of sticker layers, kept in the edit change
// snapshot and compared with the canvas's current layers.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Object.h"

namespace platform::ui {
class Layer;
}

// Until the decoration area fills the slot, a history only remembers how many layers it was made
// of and reports a change when the count differs.
class SPXStickerLayerHistoryContract : public platform::foundation::Object {
public:
    using Layers = std::vector<std::shared_ptr<platform::ui::Layer>>;
    explicit SPXStickerLayerHistoryContract(const Layers& layers, bool ofCollage = false)
        : count_(layers.size()), ofCollage_(ofCollage) {}
    std::string className() const override { return "SPXStickerLayerHistory"; }

    virtual bool isChangedLayers(const Layers& layers) const { return layers.size() != count_; }
    virtual bool isChangedCollageLayers(const Layers& layers) const { return layers.size() != count_; }
    bool isOfCollage() const { return ofCollage_; }

    // initWithLayers: and initWithLayers:ofCollage:
    using Maker = std::function<std::shared_ptr<SPXStickerLayerHistoryContract>(const Layers& layers, bool ofCollage)>;
    static Maker& maker() {
        static Maker slot;
        return slot;
    }
    static std::shared_ptr<SPXStickerLayerHistoryContract> make(const Layers& layers, bool ofCollage = false) {
        if (auto& slot = maker()) {
            if (auto made = slot(layers, ofCollage)) return made;
        }
        return std::make_shared<SPXStickerLayerHistoryContract>(layers, ofCollage);
    }

private:
    std::size_t count_ = 0;
    bool ofCollage_ = false;
};
