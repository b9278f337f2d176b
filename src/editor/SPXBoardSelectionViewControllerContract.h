// SPXBoardSelectionViewController: the drawing-board chooser of the Draw mode.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "ui/SPXBaseViewController.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"

class SPXBoardSelectionViewControllerContract;

// Both calls have empty bodies, so a listener overrides just the ones it needs. The chooser comes
// as a raw pointer, which passes no ownership; the images are shared pointers, so a listener that
// copies one keeps it alive.
class SPXBoardSelectionViewControllerDelegate {
public:
    using ImagePtr = std::shared_ptr<platform::graphics::Image>;
    virtual ~SPXBoardSelectionViewControllerDelegate() = default;
    virtual void boardSelectionViewController_didFinishCapturingBoardImage_withResolutionImage(
        SPXBoardSelectionViewControllerContract* chooser, const ImagePtr& boardImage, const ImagePtr& resolutionImage) {
        (void)chooser, (void)boardImage, (void)resolutionImage;
    }
    virtual void boardSelectionViewControllerDidCancel(SPXBoardSelectionViewControllerContract* chooser) {
        (void)chooser;
    }
};

class SPXBoardSelectionViewControllerContract : public SPXBaseViewController {
public:
    std::string className() const override { return "SPXBoardSelectionViewController"; }

    void setDelegate(const std::shared_ptr<SPXBoardSelectionViewControllerDelegate>& delegate) { delegate_ = delegate; }
    std::shared_ptr<SPXBoardSelectionViewControllerDelegate> delegate() const { return delegate_.lock(); }
    // imageView().frame(): where the chosen board shows.
    virtual platform::graphics::Rect imageViewFrame() const { return {}; }

    using Maker = std::function<std::shared_ptr<SPXBoardSelectionViewControllerContract>()>;
    // One slot, empty until something is assigned through the returned reference; it lets a
    // chooser be made without naming its concrete class. Check it before calling, since an empty
    // std::function throws std::bad_function_call.
    static Maker& maker() {
        static Maker slot;
        return slot;
    }

private:
    // Weak, so chooser and listener do not keep each other alive; delegate() gives null once the
    // listener is gone.
    std::weak_ptr<SPXBoardSelectionViewControllerDelegate> delegate_;
};
