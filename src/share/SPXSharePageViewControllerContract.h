// SPXSharePageViewControllerContract: the share page as the router opens it, and its delegate.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "ui/SPXBaseViewController.h"
#include "platform/graphics/Image.h"

class SPXSharePageViewControllerContract;

// What the screen that made the picture (the editor) hears when the user leaves the share page
// with its back button.
class SPXSharePageViewControllerDelegate {
public:
    virtual ~SPXSharePageViewControllerDelegate() = default;
    virtual void dismissSharePageViewController(platform::ui::ViewController* page) { (void)page; }
};

// How a share page that lives on another navigation stack (the gallery's picker) asks the router
// to take the user back.
class SPXSharePageViewNavigationDelegate {
public:
    virtual ~SPXSharePageViewNavigationDelegate() = default;
    virtual void dismissSharePageViewController_animated(SPXSharePageViewControllerContract* page, bool animated) {
        (void)page, (void)animated;
    }
    virtual void popSharePageViewController_animated(SPXSharePageViewControllerContract* page, bool animated) {
        (void)page, (void)animated;
    }
};

// SPXSharePageViewController: the share page.
class SPXSharePageViewControllerContract : public SPXBaseViewController {
public:
    using ImagePtr = std::shared_ptr<platform::graphics::Image>;
    std::string className() const override { return "SPXSharePageViewController"; }

    virtual void setAfterShareImage(const ImagePtr& image) { afterShareImage_ = image; }
    const ImagePtr& afterShareImage() const { return afterShareImage_; }
    virtual void setBeforeShareImage(const ImagePtr& image) { beforeShareImage_ = image; }
    const ImagePtr& beforeShareImage() const { return beforeShareImage_; }
    virtual void setPreviewImageHeightForPick(float height) { previewImageHeightForPick_ = height; }
    float previewImageHeightForPick() const { return previewImageHeightForPick_; }
    void setNavigationControllerDelegate(const std::shared_ptr<SPXSharePageViewNavigationDelegate>& delegate) {
        navigationControllerDelegate_ = delegate;
    }
    std::shared_ptr<SPXSharePageViewNavigationDelegate> navigationControllerDelegate() const {
        return navigationControllerDelegate_.lock();
    }
    // The editor or the crop page that made the picture.
    void setDelegate(const std::shared_ptr<platform::foundation::Object>& delegate) { delegate_ = delegate; }
    std::shared_ptr<platform::foundation::Object> delegate() const { return delegate_.lock(); }

    using Maker = std::function<std::shared_ptr<SPXSharePageViewControllerContract>()>;
    static Maker& maker() {
        static Maker slot;
        return slot;
    }

private:
    ImagePtr afterShareImage_;
    ImagePtr beforeShareImage_;
    float previewImageHeightForPick_ = 0;
    std::weak_ptr<SPXSharePageViewNavigationDelegate> navigationControllerDelegate_;
    std::weak_ptr<platform::foundation::Object> delegate_;
};
