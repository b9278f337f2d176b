// platform::ui::LayerDelegate: stands in for the phone's layer delegate (CALayerDelegate): the
// owner of a layer that draws its content, lays out its sublayers or decides its actions. The
// views are the delegates of their layers. Held weakly by the layer; every method is optional.
// Tests: tests/platform/ui/AnimationTest.cpp, LayerRenderTest.cpp
#pragma once

#include <memory>
#include <optional>
#include <string_view>

namespace platform::graphics {
class BitmapContext;
}

namespace platform::ui {

class Animation;
class Layer;

class LayerDelegate {
public:
    virtual ~LayerDelegate() = default;
    // Draws the layer's content in its bounds space. Called at render time on the rendering
    // thread, with a copy of the layer that holds its values at the time the render began.
    virtual void drawLayer_inContext(const Layer& layer, graphics::BitmapContext& context) {
        (void)layer;
        (void)context;
    }
    virtual void layoutSublayersOfLayer(Layer& layer) { (void)layer; }
    // nullopt: no answer, the layer looks further. A value: that action, nullptr being the null
    // action that switches the implicit animation off.
    virtual std::optional<std::shared_ptr<Animation>> actionForLayer_forKey(Layer& layer, std::string_view key) {
        (void)layer;
        (void)key;
        return std::nullopt;
    }
};

}  // namespace platform::ui
