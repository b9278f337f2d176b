// SPXBeautyStaticControlDelegate: what the beauty controller and the panel controllers ask of the
// tool hub: the open panel, moving the bottom menu aside and back, and the warning marks of the
// face and eyes tabs. The tool hub implements it. Main thread.
#pragma once

class SPXBeautyStaticControlDelegate {
public:
    virtual ~SPXBeautyStaticControlDelegate() = default;
    // The open panel (0 skin ... 5 tone; -1 before the first).
    virtual int currentBeautyControllerMode() const = 0;
    // horizontal YES moves the whole bottom menu off the screen to the left, NO back to x 0.
    virtual void transitMainMenuHorizontal_show(bool horizontal, bool show) = 0;
    // Tab 1 is the face tab, tab 2 the eyes tab.
    virtual void setWarningIcon_isShow(unsigned index, bool show) = 0;
};
