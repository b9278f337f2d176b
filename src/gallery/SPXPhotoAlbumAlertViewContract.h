// SPXPhotoAlbumAlertView: the full-screen photo-access guide the router lays over its view while
// the photo library may not be read.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/View.h"

class SPXPhotoAlbumAlertViewContract : public platform::ui::View {
public:
    using View::View;
    std::string className() const override { return "SPXPhotoAlbumAlertView"; }
    // Shows the close button only when the messenger opened the app and can be returned to.
    virtual void checkCloseImageVisibility() {}

    // initWithFrame:
    using Maker = std::function<std::shared_ptr<SPXPhotoAlbumAlertViewContract>(const platform::graphics::Rect& frame)>;
    static Maker& maker() {
        static Maker slot;
        return slot;
    }
};
