// SPXShopController: the base of the shop fronts (the stamp shop front and the frame shop tab).
// A shop front is not a screen: the screen that owns it has it build a shop table inside its view
// and hears of the user's choices through the delegate. The base holds what both fronts share:
// the links to the delegate and the owning screen, a loading overlay with a spinner, and the two
// flags that keep the shop header as it was when the user comes back from a page the shop opened.
#pragma once

#include <memory>
#include <string>

#include "platform/foundation/Object.h"

class SPXCamStore;
class SPXCamStampSection;
class SPXCamFrameSection;
namespace platform::ui {
class ActivityIndicatorView;
class Button;
class View;
class ViewController;
}  // namespace platform::ui

// Every method optional.
class SPXShopControllerDelegate {
public:
    virtual ~SPXShopControllerDelegate() = default;
    // A store button of the shop header (button nil when not from a button).
    virtual void didSelectStampStore_fromButton(const std::shared_ptr<SPXCamStore>& store,
                                                const std::shared_ptr<platform::ui::Button>& button) {
        (void)store, (void)button;
    }
    // A stamp set, from a promotion banner (YES) or a shop row (NO).
    virtual void didSelectStampProduct_fromBanner(const std::shared_ptr<SPXCamStampSection>& section, bool fromBanner) {
        (void)section, (void)fromBanner;
    }
    virtual void didSelectFrameProduct_fromBanner(const std::shared_ptr<SPXCamFrameSection>& section, bool fromBanner) {
        (void)section, (void)fromBanner;
    }
};

// isSkipUpdatingPromotionBanner (NO at creation): YES keeps the banner at the next refresh, which
// sets it back to NO. isRequireUpdateStoreButtn (YES at creation): NO keeps the store buttons at
// the next refresh, which sets it back to YES. The base only stores them.
// Main thread. Tests: tests/store/SPXShopPiecesTest.cpp
class SPXShopController : public platform::foundation::Object {
public:
    SPXShopController() = default;
    ~SPXShopController() override;
    std::string className() const override { return "SPXShopController"; }

    void setDelegate(const std::shared_ptr<SPXShopControllerDelegate>& delegate) { delegate_ = delegate; }
    std::shared_ptr<SPXShopControllerDelegate> delegate() const { return delegate_.lock(); }
    void setViewController(const std::shared_ptr<platform::ui::ViewController>& controller) { viewController_ = controller; }
    std::shared_ptr<platform::ui::ViewController> viewController() const { return viewController_.lock(); }
    bool isSkipUpdatingPromotionBanner() const { return isSkipUpdatingPromotionBanner_; }
    void setIsSkipUpdatingPromotionBanner(bool flag) { isSkipUpdatingPromotionBanner_ = flag; }
    bool isRequireUpdateStoreButtn() const { return isRequireUpdateStoreButtn_; }
    void setIsRequireUpdateStoreButtn(bool flag) { isRequireUpdateStoreButtn_ = flag; }

    // The loading overlay in the owning screen's view: (0, 44, width, height - 88), 0xF3F3F3,
    // hidden, with a grey spinner at its centre, not animating. Called by each subclass once the
    // delegate and the owning screen are set.
    void setupIndicatorView();
    const std::shared_ptr<platform::ui::View>& indicatorView() const { return mIndicatorView_; }
    const std::shared_ptr<platform::ui::ActivityIndicatorView>& indicator() const { return mIndicator_; }

private:
    std::shared_ptr<platform::ui::View> mIndicatorView_;
    std::shared_ptr<platform::ui::ActivityIndicatorView> mIndicator_;
    std::weak_ptr<SPXShopControllerDelegate> delegate_;
    std::weak_ptr<platform::ui::ViewController> viewController_;
    bool isSkipUpdatingPromotionBanner_ = false;
    bool isRequireUpdateStoreButtn_ = true;
};
