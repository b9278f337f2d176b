// SPXBeautyCommonControlDelegate: what the beauty screen's small menus ask of the screen: open or
// close the face setting menu, and the face setting menu's Cancel and OK. Main thread.
#pragma once

class SPXBeautyFaceSettingMenuView;

class SPXBeautyCommonControlDelegate {
public:
    virtual ~SPXBeautyCommonControlDelegate() = default;
    virtual void showFaceSettingMenu_animated(bool show, bool animated) = 0;
    virtual void beautyFaceSettingMenuView_didTapCancelFaceSetting(SPXBeautyFaceSettingMenuView& menu) = 0;
    virtual void beautyFaceSettingMenuView_didTapOkFaceSetting(SPXBeautyFaceSettingMenuView& menu) = 0;
};
