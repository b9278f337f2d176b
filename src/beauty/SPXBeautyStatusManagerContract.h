// SPXBeautyStatusManager as the editor sees it: face recognition and beauty state of the current
// edit, read and reset by the editor. The beauty area's SPXBeautyStatusManager derives from it
// and adds the face layout and zoom targets the beauty screens use.
#pragma once

#include <string>

#include "platform/foundation/Object.h"

class SPXBeautyStatusManagerContract : public platform::foundation::Object {
public:
    std::string className() const override { return "SPXBeautyStatusManager"; }

    // First-recognition-failed YES, face recognised NO, face zoom 1.0, face centre zero.
    virtual void resetFaceRecognition() = 0;
    virtual bool isBeautified() const = 0;
    virtual void setBeautified(bool value) = 0;
    virtual void setFirstBeautyStartAnimation(bool value) = 0;
};
