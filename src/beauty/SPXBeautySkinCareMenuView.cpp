/*
 * Lays out two tool buttons and turns a tap on either into a tool mode for the delegate. Button
 * slot i stands for mode 4 + i, which picks its title and insets.
 */
#include "beauty/SPXBeautySkinCareMenuView.h"

#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXUtility.h"
#include "platform/ui/Button.h"

using platform::graphics::Rect;

std::shared_ptr<SPXBeautySkinCareMenuView> SPXBeautySkinCareMenuView::create(const Rect& frame) {
    auto view = std::make_shared<SPXBeautySkinCareMenuView>(frame);
    // Runs after construction because initView calls shared_from_this, which needs an owning
    // shared_ptr.
    view->initView();
    return view;
}

void SPXBeautySkinCareMenuView::initView() {
    // The two tools centred in thirds of the width (not truncated).
    const float W = SPXUtility::screenBoundsFixedToPortraitOrientation().size.width;
    // For a width of 320, a is 75: the first 47-point button starts at 79 and the second at 75 +
    // 126 - 7 = 194, leaving 79 points free on both sides.
    const float a = (W - 94 - 1) / 3;
    auto self = std::static_pointer_cast<SPXBeautyBaseMenuView>(shared_from_this());
    auto tap = [](SPXBeautyBaseMenuView& menu, int tag) { static_cast<SPXBeautySkinCareMenuView&>(menu).tapButton(tag); };
    buttons_[0] = SPXBeautyTouchCorrectionMenuView::makeToolButton(self, 4, a + 4, tap);
    buttons_[1] = SPXBeautyTouchCorrectionMenuView::makeToolButton(self, 5, a + buttons_[0]->frame().maxX() - 7, tap);
    updateMenuText();
}

void SPXBeautySkinCareMenuView::updateMenuText() {
    for (int i = 0; i < 2; ++i) {
        if (!buttons_[i]) continue;
        buttons_[i]->setTitle_forState(SPXLocalizedString(SPXBeautyTouchCorrectionMenuView::titleKey(4 + i)),
                                       platform::ui::kControlStateNormal);
        buttons_[i]->setTitleEdgeInsets(SPXBeautyTouchCorrectionMenuView::titleInsets(4 + i, ""));
    }
}

void SPXBeautySkinCareMenuView::tapButton(int tag) {
    // Tags are the mode plus 100, so 104 reports mode 4.
    if (auto delegate = delegate_.lock()) delegate->beautyTouchCorrectionMenuView_didTapButton(*this, tag - 100);
}
