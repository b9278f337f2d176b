// SPXHomeViewControllerContract: the home screen as the router opens it, its delegate, and its slot.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "ui/SPXBaseViewController.h"
#include "gallery/KXGestureControllerContract.h"
#include "home/SPXSkinSettingViewController.h"

class SPXHomeViewControllerContract;

// The home screen reports every entry to its delegate (the router); every method is optional.
class SPXHomeViewControllerDelegate {
public:
    virtual ~SPXHomeViewControllerDelegate() = default;
    virtual void homeViewControllerDidTapCamera(SPXHomeViewControllerContract* sender) { (void)sender; }
    virtual void homeViewControllerDidTapAlbum(SPXHomeViewControllerContract* sender) { (void)sender; }
    virtual void homeViewControllerDidTapBeauty(SPXHomeViewControllerContract* sender) { (void)sender; }
    virtual void homeViewControllerDidTapBeautyFromAlbum(SPXHomeViewControllerContract* sender) { (void)sender; }
    virtual void homeViewControllerDidTapDraw(SPXHomeViewControllerContract* sender) { (void)sender; }
    virtual void homeViewControllerDidTapShop_animated_stampGoods(SPXHomeViewControllerContract* sender, bool animated,
                                                                 bool stampGoods) {
        (void)sender, (void)animated, (void)stampGoods;
    }
    virtual void homeViewControllerDidTapCollage(SPXHomeViewControllerContract* sender) { (void)sender; }
    virtual void homeViewControllerDidTapSettings(SPXHomeViewControllerContract* sender) { (void)sender; }
    virtual void homeViewControllerDidTapStyleSetting(SPXHomeViewControllerContract* sender) { (void)sender; }
    virtual void homeViewControllerDidTapDirectCamera(SPXHomeViewControllerContract* sender) { (void)sender; }
    virtual void homeViewControllerDidTapShop_animated_sectionID(SPXHomeViewControllerContract* sender, bool animated,
                                                                std::int64_t sectionID) {
        (void)sender, (void)animated, (void)sectionID;
    }
};

// SPXHomeViewController: the home screen, the root of the router's stack. It is also the
// delegate of the home design screen opened from it.
class SPXHomeViewControllerContract : public SPXBaseViewController, public SPXSkinSettingViewControllerDelegate {
public:
    std::string className() const override { return "SPXHomeViewController"; }

    void setDelegate(const std::shared_ptr<SPXHomeViewControllerDelegate>& delegate) { delegate_ = delegate; }
    std::shared_ptr<SPXHomeViewControllerDelegate> delegate() const { return delegate_.lock(); }

    // The home screen's pan-to-gallery gesture controller.
    virtual std::shared_ptr<KXGestureControllerContract> galleryGestureController() { return nullptr; }
    // Applies the current skin and home background again.
    virtual void reloadHomeSkin() {}

    using Maker = std::function<std::shared_ptr<SPXHomeViewControllerContract>()>;
    static Maker& maker() {
        static Maker slot;
        return slot;
    }

private:
    std::weak_ptr<SPXHomeViewControllerDelegate> delegate_;
};
