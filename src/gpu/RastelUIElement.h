// RastelUIElement: a frame source that draws a view or a layer into a texture, on demand.
#pragma once

#include <memory>

#include "gpu/RastelOutput.h"

namespace platform::ui {
class Layer;
class View;
}  // namespace platform::ui

// Each update draws the layer (and its sublayers) at its contents scale into a BGRA texture and
// hands it to every target except targetToIgnoreForUpdates. The drawing runs on the calling
// thread; the upload and the delivery run synchronously on the processing queue. A layer of no
// pixels delivers nothing (logged).
class RastelUIElement : public RastelOutput {
public:
    // initWithView: / initWithLayer: both draw the first frame (a still) at once.
    explicit RastelUIElement(std::shared_ptr<platform::ui::View> inputView);
    explicit RastelUIElement(std::shared_ptr<platform::ui::Layer> inputLayer);
    ~RastelUIElement() override;
    void init() override;

    // The layer's bounds size times its contents scale.
    CGSize layerSizeInPixels() const;
    // A still frame (the indefinite time).
    void update();
    // Advances the running time by the time passed on the process's clock since the last call
    // (the first call starts at 0, timescale 600) and delivers a frame at it.
    void updateUsingCurrentTime();
    void updateWithTimestamp(MediaTime frameTime);

private:
    std::shared_ptr<platform::ui::View> view;
    std::shared_ptr<platform::ui::Layer> layer;
    CGSize previousLayerSizeInPixels;
    MediaTime time;
    double actualTimeOfLastUpdate = 0;
};
