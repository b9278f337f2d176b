#pragma once

#include <mutex>
#include <optional>
#include <string>

#include "platform/graphics/Color.h"
#include "platform/ui/View.h"

// SPXWheelLoupeView: a round sample of a colour: the ellipse of the bounds inset by 2 points,
// filled with `color` (when set) and outlined in dark grey, 1 point wide. Not opaque.
// `color` may be set from any thread (drawing reads it under a lock); the view itself lives on
// the main thread.
class SPXWheelLoupeView : public platform::ui::View {
public:
    using Color = platform::graphics::Color;

    explicit SPXWheelLoupeView(const platform::graphics::Rect& frame = platform::graphics::Rect());
    std::string className() const override { return "SPXWheelLoupeView"; }

    std::optional<Color> color() const;
    // Stores the colour and asks for a redraw.
    void setColor(std::optional<Color> color);

    void drawRect(const platform::graphics::Rect& rect) override;

private:
    mutable std::mutex colorLock_;
    std::optional<Color> color_;
};
