/*
 * Draws the track across the whole rect and the fill over it, working out the fill's size from the
 * stored progress on each draw. The two stretchable images are loaded once, at construction, and a
 * missing one is skipped when drawing.
 */
#include "gallery/legacy/KXProgressBar.h"

#include <algorithm>
#include <cmath>

#include "gallery/legacy/KXUtility.h"

namespace {
constexpr const char* kSkinBundle = "VomoGallery_VOMOSkin.bundle";
}

KXProgressBar::KXProgressBar(const platform::graphics::Rect& frame) : platform::ui::View(frame) {
    setBackgroundColor(platform::graphics::Color::clear());
    setupImages();
}

void KXProgressBar::setupImages() {
    bgImage_ = KXUtility::image_stretchableImageWithLeftCapWidth_topCapHeight(
        KXUtility::imageWithRetinaNamed_bundleName("imageloading_bar_01", kSkinBundle), 7, 0);
    barImage_ = KXUtility::image_stretchableImageWithLeftCapWidth_topCapHeight(
        KXUtility::imageWithRetinaNamed_bundleName("imageloading_bar_02", kSkinBundle), 3, 0);
}

void KXProgressBar::setProgress(float progress) {
    progress_ = std::clamp(progress, 0.0f, 1.0f);
    setNeedsDisplay();
}

platform::graphics::Rect KXProgressBar::fillRectForRect_progress(const platform::graphics::Rect& rect, float progress) {
    // A rect 160 wide has a track of 150, so a progress of 0.5 fills 75; a rect narrower than 11
    // leaves no track and gives the empty rectangle.
    const float track = std::trunc(rect.size.width - 10);
    const float width = std::floor(track * std::clamp(progress, 0.0f, 1.0f));
    if (width <= 0) return platform::graphics::Rect(rect.origin.x + 5, rect.origin.y + 4, 0, 0);
    return platform::graphics::Rect(rect.origin.x + 5, rect.origin.y + 4, width, rect.size.height - 8);
}

void KXProgressBar::drawRect(const platform::graphics::Rect& rect) {
    if (bgImage_) bgImage_->drawInRect(rect);
    // A rect 8 or less high leaves the fill no height, so only the track is drawn.
    const auto fill = fillRectForRect_progress(rect, progress_);
    if (barImage_ && fill.size.width > 0 && fill.size.height > 0) barImage_->drawInRect(fill);
}
