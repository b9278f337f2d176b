// SPXBeautyImageEditViewDelegate: what the beauty controller and the panel controllers ask of the
// beauty screen: present an edit mode, keep the bottom menus in front, show a retouched preview,
// and set the stage up or down for a touch tool. The screen implements it and is reached through
// the edit context, so a gone screen answers nothing. Main thread.
#pragma once

#include <functional>
#include <memory>

namespace platform::graphics {
class Image;
}

class SPXBeautyController;

// What the screen shows (0 opening, 1 skin, 2 face, 3 face setting, 4 eyes, 5 touch correction,
// 6 touch tool page, 7 skin care, 8 tone); unrelated to the editor's own edit modes.
using SPXBeautyEditMode = int;

class SPXBeautyImageEditViewDelegate {
public:
    virtual ~SPXBeautyImageEditViewDelegate() = default;
    virtual void setEditMode(SPXBeautyEditMode mode) = 0;
    virtual void bringEditMenuViewToFront() = 0;
    // Shows the image as the retouched photo (a nil one leaves the photo as it is), then runs
    // the completion.
    virtual void setBeautyFilteredImage_completion(const std::shared_ptr<platform::graphics::Image>& image,
                                                   std::function<void()> completion) = 0;
    // A touch tool opened, or closed with Cancel or OK: the stage follows (canvas, page, zoom).
    virtual void beautyTouchControllerDidChangeTouchMode(int touchMode) = 0;
    virtual void beautyTouchControllerDidCancelTouchMode(int touchMode) = 0;
    virtual void beautyTouchControllerDidFinishTouchMode(int touchMode) = 0;
    // The controller entered a panel the screen prepares for (the touch correction panel, 3).
    virtual void beautyController_didSelectBeautyControllerMode(SPXBeautyController& controller, int mode) = 0;
};
