// SPXBrushDetailMenuView: the panel behind the brush bar's Detail button: brightness, hue,
// saturation and transparency sliders over the current brush's source colours, source images or
// roller image. Each slider change runs through an image adjust helper (images on its queue, the
// newest change winning) and the adjusted sources go to the delegate, the brush bar, which
// redraws its enlarged sample and hands the result to the live canvas when the panel closes.
// Main thread only; the delegate is held weakly.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "filters/SPXImageManualView.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/Color.h"

class SPXImageManualHelper;

// A brush's colour adjustment: numbers under "B", "H", "S" and "T".
using SPXBHSTValues = platform::foundation::Dictionary;

// Every message is required; the panel still asks before each call (a gone delegate hears none).
class SPXBrushDetailMenuViewDelegate {
public:
    using Color = platform::graphics::Color;
    using ImagePtr = std::shared_ptr<platform::graphics::Image>;
    virtual ~SPXBrushDetailMenuViewDelegate() = default;
    virtual void closeBrushDetailMenuView() = 0;
    virtual void didUpdateBrushSourceColors(const std::vector<Color>& colors) = 0;
    virtual void didUpdateBrushSourceImages_withAlpha(const std::vector<ImagePtr>& images, float alpha) = 0;
    virtual void didUpdateBrushSourceColors_withImages_withAlpha(const std::vector<Color>& colors,
                                                                 const std::vector<ImagePtr>& images, float alpha) = 0;
    virtual void didUpdateRollerStampBrushImage_withAlpha(const ImagePtr& image, float alpha) = 0;
};

class SPXBrushDetailMenuView : public SPXImageManualView {
public:
    using Color = platform::graphics::Color;

    explicit SPXBrushDetailMenuView(const Rect& frame) : SPXImageManualView(frame) {}
    static std::shared_ptr<SPXBrushDetailMenuView> create(const Rect& frame);
    ~SPXBrushDetailMenuView() override;
    std::string className() const override { return "SPXBrushDetailMenuView"; }

    void setBrushSourceColors(const std::vector<Color>& colors);
    void setBrushSourceImages(const std::vector<ImagePtr>& images);
    void setRollerStampBrushImage(const ImagePtr& image);
    SPXBHSTValues getCurrentBHST() const;
    // Each slider takes its key's value (0 when missing).
    void setPreviousBHST(const SPXBHSTValues& values);
    bool isSliderChanged() const;
    void updateCloseButton();
    // Adjusts the sources by the sliders and reports them to the delegate.
    void applyBHST();
    void changeBHST();
    void endUpdateBHST();
    void handleResetButton();
    void handleCloseButton();

    std::shared_ptr<SPXBrushDetailMenuViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<SPXBrushDetailMenuViewDelegate>& delegate) { delegate_ = delegate; }
    const std::shared_ptr<SPXImageManualHelper>& manualHelper() const { return manualHelper_; }

private:
    void initPanel();
    void finishUpdate();

    std::shared_ptr<SPXImageManualHelper> manualHelper_;
    bool isRollerStampBrush_ = false;
    std::weak_ptr<SPXBrushDetailMenuViewDelegate> delegate_;
};
