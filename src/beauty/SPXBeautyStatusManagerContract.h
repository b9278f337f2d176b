// SPXBeautyStatusManager: face recognition and beauty state of the current edit, as the editor
// reads and resets it. The base keeps the flags itself; the beauty area's maker may fill the slot
// with its own class.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/Object.h"

class SPXBeautyStatusManagerContract : public platform::foundation::Object {
public:
    std::string className() const override { return "SPXBeautyStatusManager"; }

    // First-recognition-failed YES, face recognised NO, face zoom 1.0, face centre zero.
    virtual void resetFaceRecognition() {}
    virtual bool isBeautified() const { return beautified_; }
    virtual void setBeautified(bool value) { beautified_ = value; }
    virtual void setFirstBeautyStartAnimation(bool value) { (void)value; }

    using Maker = std::function<std::shared_ptr<SPXBeautyStatusManagerContract>()>;
    static Maker& maker() {
        static Maker slot;
        return slot;
    }
    // The slot's object, or this base when the slot is empty.
    static std::shared_ptr<SPXBeautyStatusManagerContract> make() {
        if (auto& slot = maker()) {
            if (auto made = slot()) return made;
        }
        return std::make_shared<SPXBeautyStatusManagerContract>();
    }

private:
    bool beautified_ = false;
};
