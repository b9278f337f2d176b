// SPXLiveFXController: the camera's live out-focus and vignette, as the live decoration hub makes
// and drives it, and the slot its maker fills.
#pragma once

#include <functional>
#include <memory>

#include "platform/foundation/Object.h"

// What the effects controller tells the camera screen (its methods come with the controller).
class SPXLiveFXControllerDelegate {
public:
    virtual ~SPXLiveFXControllerDelegate() = default;
};

class SPXLiveFXControllerContract : public platform::foundation::Object {
public:
    virtual void setDelegate(std::weak_ptr<SPXLiveFXControllerDelegate> delegate) = 0;
    // An out-focus or vignette is applied.
    virtual bool isFXEdited() const = 0;
    virtual void resetVignetting() = 0;
    virtual void resetOutFocus() = 0;
    virtual void updateMenuText() = 0;

    using Maker = std::function<std::shared_ptr<SPXLiveFXControllerContract>()>;
    static Maker& maker() {
        static Maker slot;
        return slot;
    }
};
