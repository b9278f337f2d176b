// SPXBeautyTooltip: the one presenter of the beauty screens' help bubbles. A mode switched off
// for good (its close button) shows nothing; presenting replaces the bubble on screen at once, so
// at most one shows. Main thread. Tests: tests/beauty/SPXBeautyTooltipTest.cpp
#pragma once

#include <memory>
#include <mutex>

#include "beauty/SPXBeautyTooltipView.h"
#include "platform/foundation/Object.h"

class SPXBeautyTooltip : public platform::foundation::Object, public SPXBeautyTooltipViewDelegate {
public:
    static std::shared_ptr<SPXBeautyTooltip> sharedObject();
    std::string className() const override { return "SPXBeautyTooltip"; }

    void presentModeType_sender_positionFromSender_align_exceptView(SPXBeautyTooltipModeType mode,
                                                                    const std::shared_ptr<platform::ui::View>& sender,
                                                                    platform::graphics::Point position,
                                                                    SPXBeautyTooltipAlign align,
                                                                    const std::shared_ptr<platform::ui::View>& exceptView);
    void presentModeType_sender_positionFromSender_align(SPXBeautyTooltipModeType mode,
                                                         const std::shared_ptr<platform::ui::View>& sender,
                                                         platform::graphics::Point position, SPXBeautyTooltipAlign align) {
        presentModeType_sender_positionFromSender_align_exceptView(mode, sender, position, align, nullptr);
    }
    void presentModeType_sender_positionFromSender(SPXBeautyTooltipModeType mode,
                                                   const std::shared_ptr<platform::ui::View>& sender,
                                                   platform::graphics::Point position) {
        presentModeType_sender_positionFromSender_align_exceptView(mode, sender, position, 0, nullptr);
    }
    std::shared_ptr<SPXBeautyTooltipView> createTooltipViewModeType(SPXBeautyTooltipModeType mode);
    void presentTooltipView_sender(const std::shared_ptr<SPXBeautyTooltipView>& view,
                                   const std::shared_ptr<platform::ui::View>& sender);
    void dismissTooltip();
    bool isTooltipDisplayed();
    std::shared_ptr<SPXBeautyTooltipView> displayingTooltipView();
    // Clears the record only when the dismissing bubble is the recorded one, so a replaced
    // bubble finishing its fade never clears its successor.
    void beautyTooltipView_willDismiss(SPXBeautyTooltipView& view, bool dismiss) override;

private:
    std::recursive_mutex lock_;
    std::shared_ptr<SPXBeautyTooltipView> displaying_;
};
