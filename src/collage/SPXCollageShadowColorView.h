// SPXCollageShadowColorView: the lower area of the collage colour panel in its shadow mode: the
// shadow wheel on the left and eight swatches on the right (tags 1000-1007): no shadow, black at
// 100, 80, 70, 60, 50 and 40 per cent, and the full colour picker. A selection ring lies over
// the current swatch. Every change goes to the panel. Main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "collage/SPXShadowWheelView.h"
#include "platform/graphics/Color.h"
#include "platform/ui/View.h"

namespace platform::ui {
class Button;
class ImageView;
}  // namespace platform::ui
class SPXCollageShadowColorView;

class SPXCollageShadowColorViewDelegate {
public:
    virtual ~SPXCollageShadowColorViewDelegate() = default;
    virtual void collageShadowColorView_didTapColorPickerButton(SPXCollageShadowColorView& view, bool animated) = 0;
    virtual void collageShadowColorView_didChangeShadowOffset(SPXCollageShadowColorView& view,
                                                              platform::graphics::Size offset) = 0;
    virtual void collageShadowColorView_didChangeShadowOpacity(SPXCollageShadowColorView& view, float opacity) = 0;
    virtual void collageShadowColorView_didChangeShadowColor(SPXCollageShadowColorView& view,
                                                             const std::optional<platform::graphics::Color>& color) = 0;
    virtual void collageShadowColorViewDidEndShadowOffset(SPXCollageShadowColorView& view) = 0;
};

class SPXCollageShadowColorView : public platform::ui::View, public SPXShadowWheelViewDelegate {
public:
    using Color = platform::graphics::Color;
    static constexpr std::int64_t kSwatchTagBase = 1000;
    static constexpr int kSwatchCount = 8;

    explicit SPXCollageShadowColorView(const platform::graphics::Rect& frame);
    std::string className() const override { return "SPXCollageShadowColorView"; }
    // Builds the wheel, the swatches and the ring (on swatch 0).
    void init();

    void setDelegate(const std::shared_ptr<SPXCollageShadowColorViewDelegate>& delegate) { delegate_ = delegate; }
    void setShadowOffset(platform::graphics::Size offset) { wheelView_->setShadowOffset(offset); }
    void setShadowRadius(float radius) { wheelView_->setShadowRadius(radius); }
    // Rings the swatch of a stored colour: nil swatch 0, one of the blacks its swatch, any other
    // colour the picker swatch (which is then selected).
    void setShadowColor(const std::optional<Color>& color);
    void setShadowOpacity(float opacity) { (void)opacity; }
    bool isPickerButtonSelected() const;
    // The colour a swatch reports (1-6); nullopt for the others.
    static std::optional<Color> swatchColor(int index);

    void handleSwatch(int index);
    std::int64_t prevSelectedIndex() const { return prevSelectedIndex_; }
    const std::shared_ptr<SPXShadowWheelView>& wheelView() const { return wheelView_; }
    const std::shared_ptr<platform::ui::ImageView>& selectedCoverView() const { return selectedCoverView_; }
    std::shared_ptr<platform::ui::Button> swatchButton(int index) const;

    void shadowWheelView_didChangeShadowOffset(SPXShadowWheelView& wheel, platform::graphics::Size offset) override;
    void shadowWheelViewDidEndShadowOffset(SPXShadowWheelView& wheel) override;

private:
    void ringSwatch(int index);

    std::shared_ptr<SPXShadowWheelView> wheelView_;
    std::shared_ptr<platform::ui::ImageView> selectedCoverView_;
    std::vector<std::shared_ptr<platform::ui::Button>> buttons_;
    std::vector<std::shared_ptr<platform::ui::View>> faces_;
    std::weak_ptr<SPXCollageShadowColorViewDelegate> delegate_;
    std::int64_t prevSelectedIndex_ = 0;
};
