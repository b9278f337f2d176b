/*
 * Gives the picker's screens a skinned background, a title label, two ways out and a loading
 * spinner. Both exits set isClosing_ and report a click through didClickWithAreaId_action(), which
 * finds the delegate in the current config; close() also announces the cancel and empties the
 * shared selection, while back() leaves the selection alone. The spinner is held weakly, so
 * isLoading() depends on the view hierarchy keeping it alive.
 */
#include "gallery/SPXGalleryBaseViewController.h"

#include "gallery/SPXGalleryAssetsSelectionManager.h"
#include "gallery/SPXGalleryConfigManager.h"
#include "gallery/SPXGalleryImagePickerController.h"
#include "gallery/SPXGalleryImagePickerDelegate.h"
#include "gallery/SPXSkinManager+Gallery.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationItem.h"
#include "skin/SPXSkinManager.h"
#include "ui/SPXActivityHUD.h"

using platform::graphics::Rect;

SPXGalleryBaseViewController::SPXGalleryBaseViewController() { setEdgesForExtendedLayout(0); }

void SPXGalleryBaseViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    SPXSkinManager::setGalleryCommonBackground(view());
}

void SPXGalleryBaseViewController::setupNavigationBarWithTitle(const std::string& title) {
    auto label = std::make_shared<platform::ui::Label>(Rect(0, 0, 0, 0));
    label->setText(title);
    label->setFont(platform::graphics::Font::boldSystemFontOfSize(20));
    label->setBackgroundColor(platform::graphics::Color::clear());
    label->setTextColor(SPXSkinManager::colorFromColorKey(8).value_or(platform::graphics::Color::black()));
    // The skin is applied after the defaults so that it can override them, and sizeToFit() comes
    // last to measure the final look.
    SPXSkinManager::setGalleryNavigationBarTitleLabel(label);
    label->sizeToFit();
    navigationItem()->setTitleView(label);
}

// The navigation controller is tried first, then the presenter, which covers a screen presented by
// the picker instead of pushed onto it.
std::shared_ptr<platform::ui::NavigationController> SPXGalleryBaseViewController::galleryImagePickerController() const {
    auto navigation = navigationController();
    if (std::dynamic_pointer_cast<SPXGalleryImagePickerController>(navigation)) return navigation;
    auto presenting = presentingViewController();
    if (std::dynamic_pointer_cast<SPXGalleryImagePickerController>(presenting))
        return std::static_pointer_cast<platform::ui::NavigationController>(presenting);
    return nullptr;
}

void SPXGalleryBaseViewController::close() {
    isClosing_ = true;
    didClickWithAreaId_action(tapsyAreaId_, "cancelbtn");
    auto picker = galleryImagePickerController();
    // The delegate is told before the selection is reset, so it can still read what was selected.
    // The picker pointer it receives may be null.
    if (auto config = SPXGalleryConfigManager::currentConfig())
        if (auto delegate = config->pickerDelegate()) delegate->galleryImagePickerControllerDidCancel(picker.get());
    SPXGalleryAssetsSelectionManager::sharedInstance()->resetSelectedAssets();
    SPXActivityHUD::dismiss();
    // Dismissing from the picker's presenter takes down the whole picker; the other branch handles
    // a screen that was presented without one.
    if (picker && picker->presentingViewController()) {
        picker->presentingViewController()->dismissViewControllerAnimated_completion(true);
    } else if (presentingViewController()) {
        presentingViewController()->dismissViewControllerAnimated_completion(true);
    }
}

void SPXGalleryBaseViewController::back() {
    isClosing_ = true;
    didClickWithAreaId_action(tapsyAreaId_, "backbtn");
    auto navigation = navigationController();
    // The only screen of a presented stack has nothing beneath it to pop to, so the stack is
    // dismissed; with two or more screens the top one is popped.
    if (navigation && navigation->presentingViewController() && navigation->viewControllers().size() == 1) {
        navigation->presentingViewController()->dismissViewControllerAnimated_completion(true);
    } else if (navigation) {
        navigation->popViewControllerAnimated(true);
    }
}

void SPXGalleryBaseViewController::startLoadingIndicator() {
    // A second start while a spinner is showing is ignored, so one stop is enough to remove it.
    if (isLoading()) return;
    auto indicator = std::make_shared<platform::ui::ActivityIndicatorView>();
    if (auto color = SPXSkinManager::colorFromColorKey(10)) indicator->setColor(*color);
    indicator->setBackgroundColor(SPXSkinManager::colorFromColorKey(30));
    const auto bounds = view()->bounds();
    float barHeight = 0;
    if (auto navigation = navigationController()) barHeight = navigation->navigationBar()->frame().size.height;
    if (!SPXGalleryAssetsSelectionManager::sharedInstance()->selectedAssets().empty()) barHeight += 51;
    // Moves the spinner up by half of the height taken by bars. For a view 600 high, a bar of 44
    // and a non-empty selection: 44 + 51 = 95, so y is 300 - 47.5 = 252.5.
    indicator->setCenter({bounds.size.width / 2, bounds.size.height / 2 - barHeight / 2});
    indicator->setAutoresizingMask(platform::ui::kViewAutoresizingFlexibleLeftMargin |
                                   platform::ui::kViewAutoresizingFlexibleRightMargin |
                                   platform::ui::kViewAutoresizingFlexibleTopMargin |
                                   platform::ui::kViewAutoresizingFlexibleBottomMargin);
    // The view must take the spinner before this method returns, since activityIndicator_ does not
    // own it.
    view()->addSubview(indicator);
    indicator->startAnimating();
    activityIndicator_ = indicator;
}

void SPXGalleryBaseViewController::stopLoadingIndicator() {
    if (auto indicator = activityIndicator_.lock()) indicator->removeFromSuperview();
    // Resetting makes isLoading() false at once, even if something else still holds the spinner.
    activityIndicator_.reset();
}

// A screen with no area id set reports no clicks, and without a config or delegate the click is
// dropped.
void SPXGalleryBaseViewController::didClickWithAreaId_action(const std::string& areaId, const std::string& action) {
    if (areaId.empty() || action.empty()) return;
    auto config = SPXGalleryConfigManager::currentConfig();
    auto delegate = config ? config->pickerDelegate() : nullptr;
    if (delegate)
        delegate->galleryImagePickerController_didClickWithAreaId_action(galleryImagePickerController().get(), areaId,
                                                                         action);
}
