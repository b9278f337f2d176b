// The share page's layout, life cycle, button lock and ways back.
#include "share/SPXSharePageViewController.h"

#include <cmath>

#include "app/AppDelegate.h"
#include "app/SPXNavigationController.h"
#include "foundation/NSStringSPXAdditions+Drawing.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXSettings.h"
#include "foundation/SPXUtility.h"
#include "foundation/UIImageSPXAdditions.h"
#include "foundation/UIInterfaceSPXAdditions.h"
#include "skin/UINavigationItemSPXAdditions.h"
#include "gallery/legacy/KXBaseViewController.h"
#include "gallery/legacy/KXUtility.h"
#include "net/SPXReachability.h"
#include "notice/QBNoticeManager.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/system/DocumentInteractionController.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/KeyInput.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Responder.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/Touch.h"
#include "share/SPXShareBeforeAfterViewController.h"
#include "share/SPXSkinManager+Share.h"
#include "skin/SPXSkinManager+Common.h"
#include "stats/TapsyTracker.h"
#include "ui/SPXActivityHUD.h"

using platform::foundation::NotificationCenter;
using platform::graphics::Color;
using platform::graphics::EdgeInsets;
using platform::graphics::Point;
using platform::graphics::Size;
using platform::ui::Application;
using platform::ui::Button;
using platform::ui::ButtonType;
using platform::ui::Control;
using platform::ui::Event;
using platform::ui::ImageView;
using platform::ui::Label;
using platform::ui::ScrollView;
using platform::ui::View;

namespace {

// Draws the return label and measures its text in layoutReturnButtonContent; both uses need the
// same key for the width to fit.
constexpr std::uint32_t kTextFontKey = 22;
// Schedules and cancels the unlock request. Both calls have to use the same name, or an old timer
// would survive and end a later lock early.
constexpr const char* kLockRequestName = "setDisableButtonToFree";
// The older gallery's string bundle, switched to the application's language on return.
constexpr const char* kGalleryBundleName = "VomoGallery_CameraSkin.bundle";

std::optional<Color> skinColor(std::uint32_t key) { return SPXSkinManager::colorFromColorKey(key); }

}  // namespace

SPXSharePageViewController::SPXSharePageViewController() = default;

// Cancels the delayed requests registered under this address, whatever their name, so none is left
// for a later object at the same address. selfPtr cannot be used here, because the last shared
// owner is already gone.
SPXSharePageViewController::~SPXSharePageViewController() {
    platform::dispatch::RunLoop::main().cancelPreviousPerformRequests(this);
    for (auto& observer : observers_) observer.reset();
    enterBackgroundObserver_.reset();
    if (docInteractionController_) docInteractionController_->setDelegate({});
}

// Needs a page that is owned by a shared pointer, so it works neither in the constructor nor in
// the destructor. This is why the views and observers are set up in viewDidLoad.
std::shared_ptr<SPXSharePageViewController> SPXSharePageViewController::selfPtr() {
    return std::static_pointer_cast<SPXSharePageViewController>(shared_from_this());
}

// Creates a page button and adds it to the scroll view, which therefore has to exist already. The
// selector is a name that goes with the action; the call itself goes through the member function
// pointer.
SPXSharePageViewController::ButtonPtr SPXSharePageViewController::makeButton(const Rect& frame, const char* selector,
                                                                             void (SPXSharePageViewController::*action)()) {
    auto button = Button::buttonWithType(ButtonType::Custom);
    button->setFrame(frame);
    // With exclusive touch, two buttons cannot be pressed at the same moment and start two
    // hand-overs.
    button->setExclusiveTouch(true);
    // The page owns the scroll view, which owns the button, which owns this handler. A strong
    // pointer would close that ring and keep the page alive.
    std::weak_ptr<SPXSharePageViewController> weak = selfPtr();
    button->addTarget_action_forControlEvents(
        selfPtr(), selector,
        [weak, action](Control&, Event*) {
            if (auto page = weak.lock()) ((*page).*action)();
        },
        platform::ui::kControlEventTouchUpInside);
    scrollView_->addSubview(button);
    return button;
}

// ---- Life cycle ---------------------------------------------------------------------------------

void SPXSharePageViewController::viewDidLoad() {
    SPXBaseViewController::viewDidLoad();
    std::weak_ptr<SPXSharePageViewController> weak = selfPtr();
    auto& center = NotificationCenter::defaultCenter();
    // These observers last as long as the page, also while another screen covers it. The one for
    // entering the background is different and lives from viewWillAppear to viewWillDisappear.
    observers_.push_back(center.addObserver(platform::ui::kUIApplicationDidBecomeActiveNotification, nullptr,
                                            [weak](const platform::foundation::Notification&) {
                                                if (auto page = weak.lock()) page->didReceiveBecomeActiveNotification();
                                            }));
    observers_.push_back(center.addObserver(kSPXReachabilityChangedNotification, nullptr,
                                            [weak](const platform::foundation::Notification&) {
                                                if (auto page = weak.lock()) page->reachabilityChanged();
                                            }));
    observers_.push_back(center.addObserver(platform::ui::kUIKeyboardDidShowNotification, nullptr,
                                            [weak](const platform::foundation::Notification& notification) {
                                                if (auto page = weak.lock()) page->keyboardDidShow(notification);
                                            }));
    observers_.push_back(center.addObserver(platform::ui::kUIKeyboardWillHideNotification, nullptr,
                                            [weak](const platform::foundation::Notification&) {
                                                if (auto page = weak.lock()) page->keyboardWillHide();
                                            }));

    UIApplicationSPXAdditions::setStatusBarHidden_baseBackgroundColor(
        false, SPXSkinManager::getCommonNavigationTitleBarBackgroundColor().value_or(Color::black()));

    auto screen = platform::ui::Screen::mainScreen();
    view()->setUserInteractionEnabled(true);
    view()->setFrame(screen->applicationFrame());
    view()->setBackgroundColor(skinColor(51));
    // The size and the notice count have to be set before setupNavigationBar and setupViews, which
    // read them for the fallback bar frame, the widths and the first state of the new mark.
    screenSize_ = screen->bounds().size;
    noticeNewCount_ = 0;

    setupNavigationBar();
    setupViews();
    // Tells viewWillAppear that the texts were made just now, so the first appearance does not lay
    // them out again.
    isFirst_ = true;

    // The content ends below the grid until a sample carousel is built; with the network
    // reachable the carousels start from the catalogue held now (an unchanged catalogue brings
    // no refresh answer that would build them).
    updateScrollViewContentSize();
    if (auto reachability = SPXReachability::sharedSPXReachability(); reachability && reachability->m_connect())
        setupShopSampleScrollView();

    // A tap on free space closes the keyboard by making the current input give up its focus. It
    // acts when the tap has ended, and does nothing if the input is not a responder.
    auto tap = std::make_shared<platform::ui::TapGestureRecognizer>(
        selfPtr(), "handleViewTapGesture:", [](platform::ui::GestureRecognizer& recognizer) {
            if (recognizer.state() != platform::ui::GestureRecognizerState::Ended) return;
            if (auto input = platform::ui::Keyboard::shared().currentInput())
                if (auto responder = std::dynamic_pointer_cast<platform::ui::Responder>(input))
                    responder->resignFirstResponder();
        });
    // As the delegate, the page refuses this recognizer the touches on buttons; see
    // gestureRecognizer_shouldReceiveTouch.
    tap->setDelegate(std::weak_ptr<platform::ui::GestureRecognizerDelegate>(selfPtr()));
    view()->addGestureRecognizer(tap);
}

void SPXSharePageViewController::viewWillAppear(bool animated) {
    SPXBaseViewController::viewWillAppear(animated);
    UIApplicationSPXAdditions::setStatusBarHidden_baseBackgroundColor(
        false, SPXSkinManager::getCommonNavigationTitleBarBackgroundColor().value_or(Color::black()));
    // Entering the background while the page is shown takes the activity display down, so it is
    // not still turning when the user comes back from another application.
    enterBackgroundObserver_ = NotificationCenter::defaultCenter().addObserver(
        platform::ui::kUIApplicationDidEnterBackgroundNotification, nullptr,
        [](const platform::foundation::Notification&) { SPXActivityHUD::dismiss(); });
    requestStampData();
    defaultLanguage_ = SPXSettings::getQBLanguageCode();
    updateSettingsNewMark();
    // On a return, language or start screen may have been changed in the settings, so the texts
    // and the return button are laid out again. The content size follows last, after the parts it
    // is measured from.
    if (!isFirst_) {
        setupNavigationBar();
        layoutReturnButtonContent();
        layoutSendToVomoMessageText();
        layoutOpenInCaption();
        updateScrollViewContentSize();
        KXUtility::setGalleryBundleForLanguageCode_bundleName(defaultLanguage_, kGalleryBundleName);
        // The picker's screens beneath take a language changed in settings too.
        if (auto navigation = navigationController())
            for (const auto& screen : navigation->viewControllers())
                if (auto picker = std::dynamic_pointer_cast<KXBaseViewController>(screen)) picker->updateForCurrentLanuage();
    }
    // Whatever started the lock is over when the page appears again, so its buttons are freed
    // without waiting for the timer.
    setDisableButtonToFree();
}

void SPXSharePageViewController::viewDidAppear(bool animated) {
    SPXBaseViewController::viewDidAppear(animated);
    // From now on each appearance counts as a return and refreshes the texts.
    isFirst_ = false;
}

void SPXSharePageViewController::viewWillDisappear(bool animated) {
    SPXBaseViewController::viewWillDisappear(animated);
    enterBackgroundObserver_.reset();
    // A login still waited for ends with the page: its spinner never stays over the next screen.
    if (isWaitingForVomoLogin_) {
        isWaitingForVomoLogin_ = false;
        platform::dispatch::RunLoop::main().cancelPreviousPerformRequests(this, "vomoLoginDidTimeOut");
        if (auto client = vomoClient()) client->clearDelegate();
        SPXActivityHUD::dismiss();
    }
}

// ---- Navigation bar -----------------------------------------------------------------------------

void SPXSharePageViewController::setupNavigationBar() {
    // Runs at load and again on each return, so the title, the settings button and the new mark
    // are new objects each time. Other code has to read noticeNewMark_ when it needs it and not
    // keep an earlier pointer.
    auto navigation = navigationController();
    if (navigation) {
        navigation->setNavigationBarHidden_animated(false, false);
        SPXSkinManager::setCommonNavigationTitleBar(navigation->navigationBar());
    }
    auto item = navigationItem();
    // Without a navigation bar the title gets a frame as wide as the screen and 44 high.
    const Rect barFrame = navigation && navigation->navigationBar() ? navigation->navigationBar()->frame()
                                                                    : Rect(0, 0, screenSize_.width, 44);
    auto title = std::make_shared<Label>(barFrame);
    title->setText(SPXLocalizedString("Share"));
    SPXSkinManager::setCommonNavigationTitleLabel(title);
    item->setTitleView(title);

    std::weak_ptr<SPXSharePageViewController> weak = selfPtr();
    UINavigationItemSPXAdditions::addLeftBackButtonWithTarget_action(*item, selfPtr(), "dismissCurrentPage",
                                                                     [weak](Control&, Event*) {
                                                                         if (auto page = weak.lock()) page->dismissCurrentPage();
                                                                     });
    auto settings = Button::buttonWithType(ButtonType::Custom);
    settings->setFrame(Rect(0, 0, 44, 44));
    settings->setExclusiveTouch(true);
    SPXSkinManager::setShareButtonSetting(settings);
    settings->addTarget_action_forControlEvents(
        selfPtr(), "handleSettingButton:",
        [weak](Control&, Event*) {
            if (auto page = weak.lock()) page->handleSettingButton();
        },
        platform::ui::kControlEventTouchUpInside);
    noticeNewMark_ = std::make_shared<ImageView>(Rect(2, 2, 13, 13));
    noticeNewMark_->setImage(SPXSkinManager::imgWithName("setting_icon_new"));
    // The mark starts from the last known count; updateSettingsNewMark corrects it when its answer
    // arrives.
    noticeNewMark_->setHidden(noticeNewCount_ <= 0);
    settings->addSubview(noticeNewMark_);
    UINavigationItemSPXAdditions::setCompatibleRightButton(*item, settings);
}

// Asks the notice manager for news and shows or hides the mark when it answers. The language is
// set before the request, so that the request is made for the present one.
void SPXSharePageViewController::updateSettingsNewMark() {
    auto manager = QBNoticeManager::sharedManager();
    if (!manager) return;
    manager->setLanguage(SPXSettings::getQBLanguageCode());
    std::weak_ptr<SPXSharePageViewController> weak = selfPtr();
    manager->noticeWithRemote_completion_exception(
        true,
        [weak](const QBNoticeManager::NoticeList&, const std::shared_ptr<QBAppInfo>&, std::optional<std::int64_t> newCount) {
            auto page = weak.lock();
            // The answer may arrive after the page has closed or lost its delegate. The mark is
            // looked up now, because setupNavigationBar may have replaced it since the request.
            if (!page || !page->delegate() || !page->noticeNewMark_) return;
            // Either reason is enough: a count above 0, where a missing count is taken as 0, or
            // the page's own preference.
            const bool show = newCount.value_or(0) > 0 || SPXSettings::isSharePageEnablerNewMarkEnabled();
            page->noticeNewMark_->setHidden(!show);
        },
        [weak](const QBError&) {
            auto page = weak.lock();
            // Without an answer there is no count, so the preference alone decides.
            if (page && page->noticeNewMark_) page->noticeNewMark_->setHidden(!SPXSettings::isSharePageEnablerNewMarkEnabled());
        });
}

// ---- Content ------------------------------------------------------------------------------------

void SPXSharePageViewController::setupViews() {
    // Builds the scroll view and then the blocks from top to bottom. Each block starts at
    // positionY_ and moves it on, so the order of these calls is the order on the page.
    const CGFloat width = view()->bounds().size.width;
    CGFloat height = view()->bounds().size.height - 44;
    // A view as high as the whole screen also lies under the status bar, so 20 more come off. On a
    // screen of 480, a view of 480 gives 480 - 44 - 20 = 416, and a view of 460 gives 460 - 44 =
    // 416 as well.
    if (view()->frame().size.height == screenSize_.height) height -= 20;
    positionY_ = 0;
    scrollView_ = std::make_shared<ScrollView>(Rect(0, 0, width, height));
    scrollView_->setContentSize(Size(width, height));
    scrollView_->setDelegate(std::weak_ptr<platform::ui::ScrollViewDelegate>(selfPtr()));
    scrollView_->setBackgroundColor(skinColor(51));
    view()->addSubview(scrollView_);

    // Starts with height 0 and is stretched by scrollViewDidScroll when the content is pulled down
    // past its top.
    topColorView_ = std::make_shared<View>(Rect(0, 0, screenSize_.width, 0));
    topColorView_->setBackgroundColor(skinColor(30));
    scrollView_->addSubview(topColorView_);

    setupBeforeAfterView();
    setupReturnButton();
    setupSendToVomoMessage();
    setupSendToView();
    setupStampShopSampleView();
    setupFrameShopSampleView();
}

void SPXSharePageViewController::setupBeforeAfterView() {
    const CGFloat w = SPXUtility::screenBoundsFixedToPortraitOrientation().size.width;
    // Three margins of 14 and two equal squares fill the width. At 320 the side is 139: the first
    // picture starts at 14, the second at 139 + 28 = 167 and ends at 306, again 14 from the edge.
    const CGFloat side = (w - 42) / 2;
    auto container = std::make_shared<View>(Rect(0, positionY_, w, side + 28));
    SPXSkinManager::setShareBeforeAfterViewBackground(container);
    auto separator = std::make_shared<View>(Rect(0, container->frame().size.height - 0.5f, w, 0.5f));
    separator->setBackgroundColor(skinColor(52));
    container->addSubview(separator);
    scrollView_->addSubview(container);

    std::weak_ptr<SPXSharePageViewController> weak = selfPtr();
    // Makes one picture button inside the container. This function captures by reference and is
    // used only within this method, while the tap handler outlives it and so captures nothing but
    // the weak pointer.
    auto thumbnail = [&](const ImagePtr& image, const Rect& frame) {
        auto button = Button::buttonWithType(ButtonType::Custom);
        button->setFrame(frame);
        button->setExclusiveTouch(true);
        button->imageView()->setContentMode(platform::ui::ContentMode::ScaleAspectFit);
        button->setImage_forState(image, platform::ui::kControlStateNormal);
        button->addTarget_action_forControlEvents(
            selfPtr(), "tapResultImageButton:",
            [weak](Control& sender, Event*) {
                // The tapped button is passed on, because tapResultImageButton needs to know which
                // of the two pictures to open first.
                if (auto page = weak.lock()) page->tapResultImageButton(dynamic_cast<Button*>(&sender));
            },
            platform::ui::kControlEventTouchUpInside);
        container->addSubview(button);
        return button;
    };
    const ImagePtr& before = beforeShareImage();
    if (before) {
        const Size pixels = before->size();
        // Size times scale gives the longer side in pixels: 300 by 400 at scale 2 is 800. The
        // finished picture is limited to that length so that the two thumbnails match in
        // resolution.
        const CGFloat longer = std::max(pixels.width, pixels.height) * before->scale();
        auto after = UIImageSPXAdditions::resizeWithMaxLength(afterShareImage(), longer);
        beforeButton_ = thumbnail(before, Rect(14, 14, side, side));
        // If the resizing gives nothing, the finished picture is shown in its own size.
        afterButton_ = thumbnail(after ? after : afterShareImage(), Rect(side + 28, 14, side, side));
    } else {
        // Without a picture from before, the finished one stands alone in the middle. The null
        // button tells tapResultImageButton to open a single picture.
        beforeButton_ = nullptr;
        afterButton_ = thumbnail(afterShareImage(), Rect((w - side) / 2, 14, side, side));
    }
    positionY_ += container->frame().size.height + 14;
}

// Creates the button with an empty icon and a label of width 0; layoutReturnButtonContent fills
// both in, now and on each return to the page.
void SPXSharePageViewController::setupReturnButton() {
    const CGFloat w = SPXUtility::screenBoundsFixedToPortraitOrientation().size.width;
    returnButton_ = makeButton(Rect(10, positionY_, w - 20, 49), "handleReturnTo:", &SPXSharePageViewController::handleReturnTo);
    SPXSkinManager::setShareLayeredButtonBackground(returnButton_, "post_btn_send", 20, 52, EdgeInsets{0, 6, 0, 6});
    returnIcon_ = std::make_shared<ImageView>(Rect(11, 8, 30, 30));
    returnButton_->addSubview(returnIcon_);
    returnLabel_ = std::make_shared<Label>(Rect(51, 2, 0, 44));
    returnLabel_->setBackgroundColor(Color::clear());
    returnLabel_->setFont(SPXSkinManager::fontFromFontKey(kTextFontKey));
    returnLabel_->setTextColor(skinColor(30));
    returnButton_->addSubview(returnLabel_);
    layoutReturnButtonContent();
    positionY_ += 46;
}

// The start type decides between camera and home, with 10 standing for the camera as in
// moveToCamera. It is read anew each time, so a changed setting shows on the next appearance.
void SPXSharePageViewController::layoutReturnButtonContent() {
    if (!returnButton_) return;
    const bool toCamera = SPXSettings::getCameraStartType() == 10;
    returnIcon_->setImage(
        SPXSkinManager::shareTintedImage(toCamera ? "share_return_camera_btn" : "share_return_home_btn", 30));
    const std::string text = SPXLocalizedString(toCamera ? "Return to Camera" : "Return to Home");
    returnLabel_->setText(text);
    const CGFloat width = NSStringSPXAdditions::compatibleSizeWithFont(text, SPXSkinManager::fontFromFontKey(kTextFontKey)).width;
    returnLabel_->setFrame(Rect(51, 2, width, 44));
}

// Sets how far the page scrolls, and has to be called after the grid or the sample blocks change.
// It does nothing until the scroll view exists.
void SPXSharePageViewController::updateScrollViewContentSize() {
    if (!scrollView_) return;
    // The 1 stands for Others, which the count leaves out. A count of 4 makes 5 cells and 2.5
    // rounds up to 3 rows; without the cast the integer division would already cut it to 2.
    const CGFloat rows = std::ceil(static_cast<CGFloat>(installedSendToAppCount_ + 1) / 2);
    CGFloat height = sendToPositionY_ + rows * kGridRowHeight + 20;
    // A shown sample block extends the page to 20 below it.
    for (const auto& views : samples_)
        if (views.block && !views.block->isHidden()) height = std::max(height, views.block->frame().maxY() + 20);
    scrollView_->setContentSize(Size(screenSize_.width, height));
}

// ---- Events -------------------------------------------------------------------------------------

void SPXSharePageViewController::didReceiveBecomeActiveNotification() {
    // The user may have installed or removed an application in the meantime, so the grid is built
    // again. The order matters: the rebuild leaves positionY_ at the end of the grid, the sample
    // blocks are placed from there, and the content size is measured last.
    setDisableButtonToFree();
    requestStampData();
    rebuildSendToView();
    placeShopSampleViews();
    updateScrollViewContentSize();
    if (auto app = std::dynamic_pointer_cast<AppDelegate>(Application::sharedApplication().delegate()))
        if (app->callbackURL() && docInteractionController_) docInteractionController_->dismissMenuAnimated(false);
}

void SPXSharePageViewController::rebuildSendToView() {
    if (!scrollView_) return;
    positionY_ = sendToPositionY_;
    // Walks over a copy of the list, because removing a view changes the list it is in. Buttons
    // with a tag of 0 or less are grid cells, except the return and the send-to-friends buttons,
    // which keep the default tag and are named here.
    for (const auto& subview : std::vector<std::shared_ptr<View>>(scrollView_->subviews()))
        if (std::dynamic_pointer_cast<Button>(subview) && subview->tag() <= 0 && subview != returnButton_ &&
            subview != sendToVomoMessageButton_)
            subview->removeFromSuperview();
    gridButtons_.clear();
    updateSendToView();
}

// Expects positionY_ at the end of the grid, where rebuildSendToView leaves it. With the grid
// ending at 600 and a first block 150 high, the blocks start at 619 and at 619 + 150 + 19 = 788.
void SPXSharePageViewController::placeShopSampleViews() {
    // The grid may have gained or lost a row: the blocks follow its new end.
    positionY_ += 19;
    for (auto& views : samples_) {
        // A block that has not been built takes no room. A built one is placed even while hidden,
        // so it is in the right spot when it is shown again.
        if (!views.block) continue;
        Rect frame = views.block->frame();
        frame.origin.y = positionY_;
        views.block->setFrame(frame);
        if (views.eventView) {
            Rect strip = views.eventView->frame();
            // The event strip lies beside the block in the view tree and not inside it, so it does
            // not move along by itself; it is set 39 below the block's top.
            strip.origin.y = frame.origin.y + 39;
            views.eventView->setFrame(strip);
        }
        positionY_ += frame.size.height + 19;
    }
}

void SPXSharePageViewController::reachabilityChanged() {
    // The sample blocks live only while the network does.
    auto reachability = SPXReachability::sharedSPXReachability();
    if (reachability && reachability->m_connect())
        setupShopSampleScrollView();
    else
        hideShopSampleViews();
    // Blocks that were shown or hidden change the page's lower end, so the scroll range is
    // measured again in both cases.
    updateScrollViewContentSize();
}

void SPXSharePageViewController::keyboardDidShow(const platform::foundation::Notification& notification) {
    const auto end = platform::ui::Keyboard::rectFromUserInfo(notification.userInfo, platform::ui::kUIKeyboardFrameEndUserInfoKey);
    const Size size = view()->frame().size;
    // Ends the scroll view at the keyboard's upper edge, so the content behind it can be scrolled
    // into sight. A view of 460 with a keyboard of 216 leaves 244; a notification without a frame
    // counts as height 0.
    scrollView_->setFrame(Rect(0, 0, size.width, size.height - (end ? end->size.height : 0)));
}

void SPXSharePageViewController::keyboardWillHide() {
    const Size size = view()->frame().size;
    scrollView_->setFrame(Rect(0, 0, size.width, size.height));
}

void SPXSharePageViewController::scrollViewDidScroll(ScrollView& scrollView) {
    // Calls from another scroll view are ignored, since their offset says nothing about the page's
    // own content.
    if (&scrollView != scrollView_.get() || !topColorView_) return;
    const CGFloat offset = scrollView.contentOffset().y;
    if (offset < 0) {
        const Rect frame = topColorView_->frame();
        // Fills the gap that opens above the content while it is pulled down. At an offset of -30
        // the strip starts at -30 and is 30 high, so it ends exactly where the content begins.
        topColorView_->setFrame(Rect(frame.origin.x, offset, frame.size.width, -offset));
    }
}

bool SPXSharePageViewController::gestureRecognizer_shouldReceiveTouch(platform::ui::GestureRecognizer&,
                                                                      platform::ui::Touch& touch) {
    const auto& touched = touch.view();
    if (!touched) return true;
    // Touches on a button stay with the button; the recognizer would otherwise take them as taps
    // on free space. The parent is checked as well, for an icon or label lying directly in a
    // button.
    if (dynamic_cast<Button*>(touched.get())) return false;
    auto parent = touched->superview();
    return !(parent && dynamic_cast<Button*>(parent.get()));
}

// ---- Button lock --------------------------------------------------------------------------------

void SPXSharePageViewController::prepareButtonAction() {
    // A lock that is already running is not started anew, so further taps do not prolong it. While
    // it holds, dismissCurrentPage does nothing.
    if (isDisableButton_) return;
    disableButtonStart();
    cancelAllOperation();
}

// Sets the lock and a timer that ends it after kButtonLockSeconds, so a hand-over that reports
// nothing back cannot leave the page locked.
void SPXSharePageViewController::disableButtonStart() {
    auto& loop = platform::dispatch::RunLoop::main();
    // Removes the timer of an earlier lock that was ended by hand; it would otherwise go off
    // during this one and free it too soon.
    loop.cancelPreviousPerformRequests(this, kLockRequestName);
    isDisableButton_ = true;
    std::weak_ptr<SPXSharePageViewController> weak = selfPtr();
    loop.performAfterDelay(this, kLockRequestName, [weak] {
        if (auto page = weak.lock()) page->setDisableButtonToFree();
    }, kButtonLockSeconds);
}

// Leaves a waiting timer in place. If it fires later it clears a flag that is already clear, and
// disableButtonStart cancels it before a new lock begins.
void SPXSharePageViewController::setDisableButtonToFree() { isDisableButton_ = false; }

// Gives the scroll view and the navigation bar their touches back. Despite its name it stops no
// running work.
void SPXSharePageViewController::cancelAllOperation() {
    if (scrollView_) scrollView_->setUserInteractionEnabled(true);
    if (auto navigation = navigationController())
        if (auto bar = navigation->navigationBar()) bar->setUserInteractionEnabled(true);
}

// ---- Ways back ----------------------------------------------------------------------------------

void SPXSharePageViewController::dismissCurrentPage() {
    if (isDisableButton_) return;
    // The delegate is told first, while the page is still on the stack.
    if (auto owner = std::dynamic_pointer_cast<SPXSharePageViewControllerDelegate>(delegate()))
        owner->dismissSharePageViewController(this);
    cancelAllOperation();
    TapsyTracker::didClickWithAreaId_action(std::string("shr_mnu"), std::string("cancel"));
    auto navigation = navigationController();
    if (!navigation) return;
    // On a stack that is not the application's own, the page gives back the navigation bar it
    // restyled. With access to the photo album the bar is hidden; without it the bar returns to
    // its default picture and becomes translucent.
    if (!std::dynamic_pointer_cast<SPXNavigationController>(navigation)) {
        if (SPXUtility::isAvailableAccessPhotoAlbum()) {
            navigation->setNavigationBarHidden_animated(true, false);
        } else if (auto bar = navigation->navigationBar()) {
            bar->setBackgroundImage_forBarMetrics(nullptr, platform::ui::BarMetrics::Default);
            bar->setTranslucent(true);
        }
    }
    navigation->popViewControllerAnimated(true);
}

void SPXSharePageViewController::handleReturnTo() {
    cancelAllOperation();
    TapsyTracker::didClickWithAreaId_action(std::string("shr_mnu"), std::string("camera"));
    std::weak_ptr<SPXSharePageViewController> weak = selfPtr();
    // The way back runs in a later pass of the main queue, so the button has finished handling its
    // tap before the page is taken down. A page that has gone by then is skipped.
    platform::dispatch::DispatchQueue::main()->async([weak] {
        if (auto page = weak.lock()) page->moveToCamera();
    });
}

// Uses the start type saved in the settings. A caller that needs a fixed way back passes its own
// value to the overload.
void SPXSharePageViewController::moveToCamera() { moveToCamera(SPXSettings::getCameraStartType()); }

// Picks the way back by the stack the page is on. On the application's own router startType plays
// no part; elsewhere 10 dismisses the whole presented stack, and another value pops back through
// the navigation delegate.
void SPXSharePageViewController::moveToCamera(std::int64_t startType) {
    cancelAllOperation();
    auto navigation = navigationController();
    if (auto router = std::dynamic_pointer_cast<SPXNavigationController>(navigation)) {
        router->moveToCamera(true);
        return;
    }
    auto owner = navigationControllerDelegate();
    if (startType == 10) {
        // The owner hears of the closing before the stack is dismissed, and the dismissal still
        // happens when there is no owner.
        if (owner) owner->dismissSharePageViewController_animated(this, true);
        if (navigation) navigation->dismissViewControllerAnimated_completion(true);
        return;
    }
    // An owner that is the router goes back to its root first, without animation, so the one
    // animated step is the pop that follows.
    if (auto router = std::dynamic_pointer_cast<SPXNavigationController>(owner)) router->popToRootViewControllerAnimated(false);
    if (owner) owner->popSharePageViewController_animated(this, true);
}

void SPXSharePageViewController::handleSettingButton() {
    prepareButtonAction();
    TapsyTracker::didClickWithAreaId_action(std::string("shr_sns"), std::string("setting"));
    // The router makes the settings root and pushes it on the stack this page stands on; this
    // page hears of its closing. On another stack (the gallery's picker) the router is the
    // page's navigation delegate.
    auto navigation = navigationController();
    if (!navigation) return;
    auto router = std::dynamic_pointer_cast<SPXNavigationController>(navigation);
    if (!router) router = std::dynamic_pointer_cast<SPXNavigationController>(navigationControllerDelegate());
    // With no router on either way the settings cannot be opened, and the tap leaves just the
    // short lock behind.
    if (router)
        router->pushSettingsPageViewControllerFromShare(std::static_pointer_cast<SPXSettingsPageViewControllerDelegate>(selfPtr()),
                                                        navigation);
}

void SPXSharePageViewController::settingsPageViewController_willCloseWithSkinChange(SettingsPageViewController*,
                                                                                  bool changed) {
    // Any value but 10 takes the popping way, so after a change of skin the page does not go by
    // the saved start type. Without a change the page stays.
    if (changed) moveToCamera(2);
}

void SPXSharePageViewController::didTapBack(SettingsPageViewController*) {
    if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

// Opens the viewer with the pictures and the places where they are now on the screen. The lists
// have to stay in step: one frame for each picture, in the same order.
void SPXSharePageViewController::tapResultImageButton(Button* sender) {
    prepareButtonAction();
    if (!sender || !afterButton_) return;
    auto navigation = navigationController();
    // A hidden navigation bar takes no room above the content and counts as 0.
    const CGFloat barHeight =
        navigation && navigation->navigationBar() && !navigation->isNavigationBarHidden() ? navigation->navigationBar()->frame().size.height : 0;
    const CGFloat statusHeight = SPXUtility::isOSVersionOverIOS7() ? Application::sharedApplication().statusBarFrame().size.height : 0;
    // Turns a thumbnail's place into screen coordinates: with a bar of 44, a status bar of 20 and
    // the content scrolled by 10, a y of 14 becomes 44 + 14 - 10 + 20 = 68. It relies on the
    // thumbnails' container being at the very top of the content.
    auto onScreen = [&](const ButtonPtr& button) {
        Rect frame = button->frame();
        frame.origin.y = barHeight + frame.origin.y - scrollView_->contentOffset().y + statusHeight;
        return frame;
    };
    std::vector<ImagePtr> images{afterButton_->imageForState(platform::ui::kControlStateNormal)};
    std::vector<Rect> frames{onScreen(afterButton_)};
    if (beforeShareImage() && beforeButton_) {
        // The earlier picture goes to the front of both lists, giving the order before, after.
        images.insert(images.begin(), beforeButton_->imageForState(platform::ui::kControlStateNormal));
        frames.insert(frames.begin(), onScreen(beforeButton_));
    }
    // The finished picture is at 1 when there is one from before and at 0 when it stands alone.
    // The earlier picture is at 0.
    const unsigned index = (sender == afterButton_.get() && beforeShareImage()) ? 1u : 0u;
    auto viewer = std::make_shared<SPXShareBeforeAfterViewController>(images, frames, index);
    presentViewController_animated_completion(viewer, false);
}
