// platform::ui::GradientLayer: stands in for the phone's gradient layer (CAGradientLayer): a
// linear gradient filling the layer's bounds.
// Reproduced: colors; locations (one per colour, 0..1; spread evenly when absent or of another
//   count); startPoint and endPoint in unit coordinates of the bounds (defaults (0.5, 0) and
//   (0.5, 1): top to bottom), the end colours extended to the bounds' edges; the gradient follows
//   the corner radius like a background; "startPoint" and "endPoint" are key paths and animate.
// Left out: the radial and conic kinds (no caller uses them).
// Tests: tests/platform/ui/LayerRenderTest.cpp, LayerDrawingCacheTest.cpp
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/Layer.h"

namespace platform::ui {

class GradientLayer : public Layer {
public:
    static std::shared_ptr<GradientLayer> layer();

    const std::vector<Color>& colors() const { return gradient_.colors; }
    void setColors(std::vector<Color> colors);
    const std::optional<std::vector<CGFloat>>& locations() const { return gradient_.locations; }
    void setLocations(std::optional<std::vector<CGFloat>> locations);
    Point startPoint() const { return gradient_.startPoint; }
    void setStartPoint(Point point);
    Point endPoint() const { return gradient_.endPoint; }
    void setEndPoint(Point point);

    void drawInContext(graphics::BitmapContext& context) const override;
    // The picture is kept between renders while the colours, locations, points, corner radius,
    // size and scale stay the same (drawn anew for each change, and for animated points);
    // pattern colours are drawn on every render.
    bool cachesOwnDrawing() const override;
    std::vector<CGFloat> ownDrawingValues() const override;
    // Opaque colours without rounded corners fill the bounds (the end colours reach the edges).
    bool drawsOpaqueBounds() const override;
    bool drawsContent() const override;
    std::shared_ptr<Layer> clone() const override;

    AnimationValue valueForKeyPath(std::string_view keyPath) const override;
    bool applyPresentationValue(std::string_view keyPath, const AnimationValue& value) override;
    bool isAnimatableKeyPath(std::string_view keyPath) const override;

protected:
    bool setKeyPathValue(std::string_view keyPath, const AnimationValue& value) override;

private:
    struct Gradient {
        std::vector<Color> colors;
        std::optional<std::vector<CGFloat>> locations;
        Point startPoint{0.5f, 0};
        Point endPoint{0.5f, 1};
    };
    Gradient gradient_;
};

}  // namespace platform::ui
