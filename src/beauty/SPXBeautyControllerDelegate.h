// SPXBeautyControllerDelegate: what the beauty controller reports to the tool hub: the first
// automatic retouch of a photo is on screen (the menu's first-use hint), a render started or
// ended (Close and Done follow), a touch tool was opened, everything was reset. The tool hub
// implements it. Main thread.
#pragma once

class SPXBeautyController;

class SPXBeautyControllerDelegate {
public:
    virtual ~SPXBeautyControllerDelegate() = default;
    virtual void beautyControllerAnimateMainMenu(SPXBeautyController& controller) = 0;
    virtual void beautyControllerDidStartApplyingFilter(SPXBeautyController& controller) = 0;
    virtual void beautyControllerDidEndApplyingFilter(SPXBeautyController& controller) = 0;
    virtual void beautyController_didSelectBeautyTouchMode(SPXBeautyController& controller, int touchMode) = 0;
    virtual void beautyControllerDidResetAllChanges(SPXBeautyController& controller) = 0;
};
