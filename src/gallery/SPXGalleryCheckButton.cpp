/*
 * Builds the check box with its enlarged touch area and runs the pop when its state changes. The
 * frame normally includes the touch margins; an animated change drops them, scales the button in
 * chained steps, and the last completion puts the remembered frame and insets back.
 */
#include "gallery/SPXGalleryCheckButton.h"

#include "gallery/SPXGalleryViewUtil.h"
#include "gallery/SPXSkinManager+Gallery.h"

using platform::ui::kControlStateHighlighted;
using platform::ui::kControlStateNormal;
using platform::ui::kControlStateSelected;

// The constructor alone sets neither images nor margins, so buttons have to come from here. Shared
// ownership also matters later: setSelected_animated calls shared_from_this.
std::shared_ptr<SPXGalleryCheckButton> SPXGalleryCheckButton::create(const platform::graphics::Rect& frame) {
    auto button = std::make_shared<SPXGalleryCheckButton>(frame);
    button->commonInit();
    return button;
}

void SPXGalleryCheckButton::commonInit() {
    auto empty = SPXSkinManager::imageOfAssetCellCheckbox();
    auto checked = SPXSkinManager::imageOfAssetCellCheckboxChecked();
    setImage_forState(empty, kControlStateNormal);
    // Pressing a checked box previews the unchecked one, so the combined state shows the empty
    // image.
    setImage_forState(empty, kControlStateHighlighted | kControlStateSelected);
    setImage_forState(checked, kControlStateHighlighted);
    setImage_forState(checked, kControlStateSelected);
    sizeToFit();
    // The insets are in the order top, left, bottom, right. With a 30 by 30 image the frame grows
    // to 47 by 52, and the insets keep the image in the top-right corner.
    setImageEdgeInsets({0, kTouchMarginLeft, kTouchMarginBottom, 0});
    platform::graphics::Rect grown = frame();
    grown.size.width += kTouchMarginLeft;
    grown.size.height += kTouchMarginBottom;
    setFrame(grown);
}

void SPXGalleryCheckButton::setSelected_animated(bool selected, bool animated) {
    if (selected == isSelected()) return;
    setSelected(selected);
    if (!animated) return;
    // Shrunk to the image alone, keeping the right edge and the top, while it pops.
    const platform::graphics::Rect remembered = frame();
    const auto insets = imageEdgeInsets();
    setImageEdgeInsets({});
    sizeToFit();
    platform::graphics::Rect shrunk = frame();
    // With a remembered frame at x 100, 47 wide, and a shrunk width of 30, the new x is 147 - 30 =
    // 117, so the image does not jump.
    shrunk.origin = {remembered.maxX() - shrunk.size.width, remembered.origin.y};
    setFrame(shrunk);

    auto self = std::static_pointer_cast<SPXGalleryCheckButton>(shared_from_this());
    std::weak_ptr<SPXGalleryCheckButton> weak = self;
    auto restore = [weak, remembered, insets] {
        auto button = weak.lock();
        if (!button) return;
        // The transform goes first, because a view's frame is not meaningful while a scale is
        // applied.
        button->setTransform(platform::graphics::AffineTransform::identity());
        button->setImageEdgeInsets(insets);
        button->setFrame(remembered);
    };
    using platform::ui::kViewAnimationOptionCurveEaseIn;
    using platform::ui::kViewAnimationOptionCurveEaseInOut;
    using platform::ui::kViewAnimationOptionCurveEaseOut;
    using platform::ui::kViewAnimationOptionCurveLinear;
    using Util = SPXGalleryViewUtil;
    // Checking takes 0.15 + 0.1 + 0.15 = 0.4 seconds, unchecking 0.3. The completions hold the
    // button weakly, so the chain ends if it is gone.
    if (selected) {
        Util::transformWithView_scale_duration_delay_option_animationBlock_completion(
            self, 0.8f, 0.15f, 0, kViewAnimationOptionCurveEaseIn, nullptr, [weak, restore] {
                auto button = weak.lock();
                if (!button) return;
                Util::transformWithView_scale_duration_delay_option_animationBlock_completion(
                    button, 1.2f, 0.1f, 0, kViewAnimationOptionCurveLinear, nullptr, [weak, restore] {
                        auto again = weak.lock();
                        if (!again) return;
                        Util::transformWithView_scale_duration_delay_option_animationBlock_completion(
                            again, 1.0f, 0.15f, 0, kViewAnimationOptionCurveEaseOut, nullptr, restore);
                    });
            });
    } else {
        Util::transformWithView_scale_duration_delay_option_animationBlock_completion(
            self, 0.8f, 0.15f, 0, kViewAnimationOptionCurveEaseInOut, nullptr, [weak, restore] {
                auto button = weak.lock();
                if (!button) return;
                Util::transformWithView_scale_duration_delay_option_animationBlock_completion(
                    button, 1.0f, 0.15f, 0, kViewAnimationOptionCurveEaseInOut, nullptr, restore);
            });
    }
}
