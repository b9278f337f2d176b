// KXProgressBar: the drawn progress bar of the older viewer's progress view: a stretchable track
// with a stretchable fill inset 5 points across and 4 down, as wide as the progress allows.
// Main thread (drawing on the renderer's). Tests: tests/gallery/legacy/KXPhotoPageTest.cpp
#pragma once

#include <memory>

#include "platform/graphics/Image.h"
#include "platform/ui/View.h"

class KXProgressBar : public platform::ui::View {
public:
    explicit KXProgressBar(const platform::graphics::Rect& frame);
    std::string className() const override { return "KXProgressBar"; }

    float progress() const { return progress_; }
    // Clamped to 0..1; redraws.
    void setProgress(float progress);

    // Where the fill goes in a bar drawn in rect: x + 5, y + 4, floor((whole width - 10) x
    // progress) wide, height - 8 high; an empty rectangle for a progress of 0.
    static platform::graphics::Rect fillRectForRect_progress(const platform::graphics::Rect& rect, float progress);

    void drawRect(const platform::graphics::Rect& rect) override;

private:
    void setupImages();

    std::shared_ptr<platform::graphics::Image> bgImage_;
    std::shared_ptr<platform::graphics::Image> barImage_;
    float progress_ = 0;
};
