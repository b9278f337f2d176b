// SPXSharePageViewController: the screen after a save. It shows the saved result (and the
// unedited source beside it when there is one, opening the before/after viewer on a tap), a
// button back to the camera or home, the send-to-friends button, and a grid of other
// applications to hand the photo to: the messenger and game applications through pasteboards and
// URLs, Facebook and Twitter through the post composer, the photo-sharing application as a
// square through the crop screen and the open-in menu, any other application through the open-in
// menu. A settings button in its bar opens the settings pages.
//
// The button lock: a target button, the settings button or a thumbnail locks the back button for
// 4 seconds (or until the page appears again, the application becomes active, an alert button or
// the open-in menu ends); Facebook, Twitter and send-to-friends do not lock.
//
// The layout and the ways back live in SPXSharePageViewController.cpp; the grid and the
// hand-overs in SPXSharePageViewController+Targets.cpp.
// Main thread only (the square arrives on a background queue and is handed to the main queue).
// Tests: tests/share/SPXSharePageViewControllerTest.cpp
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/URL.h"
#include "platform/graphics/Geometry.h"
#include "platform/system/DocumentInteractionControllerDelegate.h"
#include "platform/ui/GestureRecognizerDelegate.h"
#include "platform/ui/ScrollViewDelegate.h"
#include "ui/SPXBaseViewController.h"
#include "platform/graphics/Image.h"
#include "share/SPXShareImageCropViewControllerDelegate.h"
#include "share/SPXVomoClient.h"
#include "share/SPXVomoFriendsListViewControllerDelegate.h"
#include "store/SPXDownloadPageViewController.h"
#include "store/SPXFrameDownloadViewController.h"
#include "store/SPXStampDownloadViewController.h"
#include "ui/SPXSettingsPageViewControllerDelegate.h"

namespace platform::system {
class DocumentInteractionController;
}
namespace platform::ui {
class Button;
class ImageView;
class Label;
class ScrollView;
class View;
}  // namespace platform::ui

class SPXShareImageCropViewController;
class SPXCamStampSection;
class SPXCamFrameSection;
class SPXSharePageViewController;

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
    virtual void dismissSharePageViewController_animated(SPXSharePageViewController* page, bool animated) {
        (void)page, (void)animated;
    }
    virtual void popSharePageViewController_animated(SPXSharePageViewController* page, bool animated) {
        (void)page, (void)animated;
    }
};

// The targets of the send grid (there is no code 1).
enum SPXShareTargetType : std::int32_t {
    SPXShareTargetTypeVomo = 0,
    SPXShareTargetTypeFacebook = 2,
    SPXShareTargetTypeTwitter = 3,
    SPXShareTargetTypeInstagram = 4,
    SPXShareTargetTypeTiramo = 5,
    SPXShareTargetTypeOthers = 6,
};

class SPXSharePageViewController : public SPXBaseViewController,
                                   public platform::ui::ScrollViewDelegate,
                                   public platform::ui::GestureRecognizerDelegate,
                                   public platform::system::DocumentInteractionControllerDelegate,
                                   public SPXSettingsPageViewControllerDelegate,
                                   public SPXVomoClientDelegate,
                                   public SPXVomoFriendsListViewControllerDelegate,
                                   public SPXDownloadPageViewControllerDelegate,
                                   public SPXDownloadPageSource,
                                   public SPXStampDownloadViewControllerDelegate,
                                   public SPXFrameDownloadViewControllerDelegate,
                                   public SPXShareImageCropViewControllerDelegate {
public:
    using ImagePtr = std::shared_ptr<platform::graphics::Image>;
    using CGFloat = platform::graphics::CGFloat;
    using Rect = platform::graphics::Rect;
    using ButtonPtr = std::shared_ptr<platform::ui::Button>;

    // The bundle identifier the messenger pasteboard is named after when the bundle names none.
    static constexpr const char* kApplicationBundleIdentifier = "com.snapora.app";
    // The game application's bundle identifier, inside its hand-over URL.
    static constexpr const char* kTiramoBundleIdentifier = "com.snapora.tiramo";
    // The brand words of the messenger and the photo-sharing caption.
    static constexpr const char* kVomoBrand = "VOMO";
    static constexpr const char* kInstagramBrand = "velmo";
    static constexpr const char* kInstagramUTI = "com.instagram.exclusivegram";
    static constexpr const char* kInstagramCaptionKey = "InstagramCaption";
    // The store page of the messenger application.
    static constexpr const char* kVomoStoreURL =
        "itms-apps://itunes.apple.com/app/id443904275?pt=1000000&ct=velmo_share_screen&mt=8";
    static constexpr double kButtonLockSeconds = 4.0;
    // A login for send-to-friends that has told nothing by then (the messenger application or its
    // store page never came back) ends with a message, so the spinner never stays: longer than
    // the login requests' own 30-second time-out.
    static constexpr double kVomoLoginWaitSeconds = 40.0;
    static constexpr CGFloat kGridRowHeight = 48;


    SPXSharePageViewController();
    ~SPXSharePageViewController() override;
    std::string className() const override { return "SPXSharePageViewController"; }

    void setAfterShareImage(const ImagePtr& image) { afterShareImage_ = image; }
    const ImagePtr& afterShareImage() const { return afterShareImage_; }
    void setBeforeShareImage(const ImagePtr& image) { beforeShareImage_ = image; }
    const ImagePtr& beforeShareImage() const { return beforeShareImage_; }
    void setPreviewImageHeightForPick(float height) { previewImageHeightForPick_ = height; }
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

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // ---- Layout ----
    void setupNavigationBar();
    void setupViews();
    void setupBeforeAfterView();
    void setupReturnButton();
    void setupSendToVomoMessage();
    void setupSendToView();
    void updateSendToView();
    void setupSendButtonOfType_index(std::int32_t type, std::int32_t index);
    void updateScrollViewContentSize();
    void updateSettingsNewMark();

    // ---- Ways back and the lock ----
    void dismissCurrentPage();
    void handleReturnTo();
    void moveToCamera();
    void moveToCamera(std::int64_t startType);
    void handleSettingButton();
    void prepareButtonAction();
    void disableButtonStart();
    void setDisableButtonToFree();
    void cancelAllOperation();
    // sender: the tapped thumbnail.
    void tapResultImageButton(platform::ui::Button* sender);

    // ---- Targets ----
    void handleSendToVomoMessage();
    void handleSendToVomo();
    void handleSendToFacebook();
    void handleSendToTwitter();
    void handleSendToInstagram();
    void handleSendToTiramo();
    void handleSendToOthers();
    bool isVomoInstalled() const;
    std::string sendToVomoURL() const;
    void sendToVomo();
    bool isInstagramInstalled() const;
    bool isTiramoInstalled() const;
    std::string sendToTiramoURL() const;
    void sendToTiramo();
    // Writes the JPEG of image (afterShareImage when nil) to Caches as
    // "snapora_shareimage.<extension>" and points the hand-over controller at it.
    bool prepareDocumentControllerWithFileExtension_image(const std::string& extension, const ImagePtr& image);
    void showVomoFriendsListView(bool animated);

    // ---- Store sample carousels (kind: YES stamps, NO frames) ----
    void setupStampShopSampleView();
    void setupFrameShopSampleView();
    void requestStampData();
    void requestFrameData();
    void setupShopSampleScrollView();
    bool setStampShopSampleData();
    bool setFrameShopSampleData();
    void setupStampShopSampleScrollView();
    void setupFrameShopSampleScrollView();
    void showStampShopSampleView();
    void showFrameShopSampleView();
    std::int32_t getShopSampleIndex(bool stamp) const;
    std::int32_t getPrevShopSampleIndex(bool stamp) const;
    std::int32_t getNextShopSampleIndex(bool stamp) const;
    std::int32_t getNextNextShopSampleIndex(bool stamp) const;
    static std::int32_t validPageIndex_withListCount(std::int32_t index, std::int32_t count);
    void updateSampleImageWithType(bool stamp);
    void updateSampleImageWithIndex_type(std::int32_t index, bool stamp);
    void updateScrollView_withType(platform::ui::ScrollView& scrollView, bool stamp);
    // x: the tap's x in the block.
    void handleShopSampleTapAtX_type(CGFloat x, bool stamp);
    void handleShopSampleTap(bool stamp);
    // The carousel's page width P, picture width B and height H.
    static CGFloat shopSamplePageWidth();
    static CGFloat shopSamplePictureWidth();
    static CGFloat shopSamplePictureHeight();
    const std::vector<std::shared_ptr<SPXCamStampSection>>& stampShopSampleList() const { return stampShopSampleList_; }
    const std::vector<std::shared_ptr<SPXCamFrameSection>>& frameShopSampleList() const { return frameShopSampleList_; }
    const std::shared_ptr<platform::ui::ImageView>& shopSampleView(bool stamp) const { return samples_[stamp ? 0 : 1].block; }
    const std::shared_ptr<platform::ui::Label>& shopSampleLabel(bool stamp) const { return samples_[stamp ? 0 : 1].label; }
    const std::shared_ptr<platform::ui::ScrollView>& shopSampleScrollView(bool stamp) const { return samples_[stamp ? 0 : 1].scroll; }
    const std::shared_ptr<platform::ui::View>& shopSampleScrollEventView(bool stamp) const {
        return samples_[stamp ? 0 : 1].eventView;
    }
    std::int32_t previousPageIndex() const { return previousPageIndex_; }
    // The pager and its pages.
    void downloadPageViewController_didTapPrevButton(SPXDownloadPageViewController* pager,
                                                     const std::shared_ptr<platform::ui::ViewController>& page) override;
    void downloadPageViewController_didTapNextButton(SPXDownloadPageViewController* pager,
                                                     const std::shared_ptr<platform::ui::ViewController>& page) override;
    std::shared_ptr<platform::ui::ViewController> pageViewController_viewControllerBeforeViewController(
        SPXDownloadPageViewController* pager, const std::shared_ptr<platform::ui::ViewController>& page) override;
    std::shared_ptr<platform::ui::ViewController> pageViewController_viewControllerAfterViewController(
        SPXDownloadPageViewController* pager, const std::shared_ptr<platform::ui::ViewController>& page) override;
    void pageViewController_didFinishAnimating_previousViewControllers_transitionCompleted(
        SPXDownloadPageViewController* pager, bool finished,
        const std::vector<std::shared_ptr<platform::ui::ViewController>>& previousViewControllers, bool completed) override;
    void stampDownloadViewControllerTapClose(SPXStampDownloadViewController* page) override;
    void frameDownloadViewControllerTapClose(SPXFrameDownloadViewController* page) override;

    // ---- Delegates ----
    void scrollViewDidScroll(platform::ui::ScrollView& scrollView) override;
    void scrollViewDidEndDecelerating(platform::ui::ScrollView& scrollView) override;
    bool gestureRecognizer_shouldReceiveTouch(platform::ui::GestureRecognizer& recognizer,
                                              platform::ui::Touch& touch) override;
    std::shared_ptr<platform::ui::ViewController> documentInteractionControllerViewControllerForPreview(
        platform::system::DocumentInteractionController& controller) override;
    void documentInteractionController_didEndSendingToApplication(platform::system::DocumentInteractionController& controller,
                                                                 const std::string& application) override;
    void documentInteractionControllerDidDismissOpenInMenu(platform::system::DocumentInteractionController& controller) override;
    void settingsPageViewController_willCloseWithSkinChange(SettingsPageViewController* page, bool changed) override;
    void didTapBack(SettingsPageViewController* page) override;
    void vomoClientDidLogin() override;
    void vomoClientDidLoginFailWithErrorCode_errorMessage(std::int64_t code, const std::string& message) override;
    void vomoClientDidTokenRefreshFail() override;
    // The login's wait ran out: the spinner goes and a message says the login failed.
    void vomoLoginDidTimeOut();
    bool isWaitingForVomoLogin() const { return isWaitingForVomoLogin_; }
    void vomoFriendsListViewController_willClose(SPXVomoFriendsListViewController& controller, bool willClose) override;
    // Called on the crop screen's background queue.
    void shareImageCropViewController_didCropImage(SPXShareImageCropViewController* controller,
                                                   const ImagePtr& image) override;

    // ---- State ----
    bool isDisableButton() const { return isDisableButton_; }
    bool isFirst() const { return isFirst_; }
    std::int32_t installedSendToAppCount() const { return installedSendToAppCount_; }
    CGFloat sendToPositionY() const { return sendToPositionY_; }
    CGFloat positionY() const { return positionY_; }
    const std::shared_ptr<platform::ui::ScrollView>& scrollView() const { return scrollView_; }
    const std::shared_ptr<platform::ui::View>& topColorView() const { return topColorView_; }
    const ButtonPtr& beforeThumbnailButton() const { return beforeButton_; }
    const ButtonPtr& afterThumbnailButton() const { return afterButton_; }
    const ButtonPtr& returnButton() const { return returnButton_; }
    const std::shared_ptr<platform::ui::Label>& returnLabel() const { return returnLabel_; }
    const std::shared_ptr<platform::ui::ImageView>& returnIcon() const { return returnIcon_; }
    const ButtonPtr& sendToVomoMessageButton() const { return sendToVomoMessageButton_; }
    const std::shared_ptr<platform::ui::Label>& sendToVomoMessageLabel() const { return sendToVomoMessageLabel_; }
    const std::shared_ptr<platform::ui::Label>& openInLabel() const { return openInLabel_; }
    const std::shared_ptr<platform::ui::ImageView>& noticeNewMark() const { return noticeNewMark_; }
    // The grid buttons (tag 0 and below) in index order, with their types and background names.
    struct GridButton {
        std::int32_t type;
        std::int32_t index;
        std::string backgroundName;
        ButtonPtr button;
    };
    const std::vector<GridButton>& gridButtons() const { return gridButtons_; }
    const std::shared_ptr<platform::system::DocumentInteractionController>& docInteractionController() const {
        return docInteractionController_;
    }
    const std::optional<std::string>& vomoOid() const { return vomoOid_; }
    const std::shared_ptr<platform::ui::ViewController>& vomoFriendsViewController() const { return vomoFriendsViewController_; }
    const std::shared_ptr<SPXShareImageCropViewController>& cropViewController() const { return cropViewController_; }
    // The messenger session this page and its friends list logs in and out with: the one handed in, else the shared
    // session (nullptr when the messenger kit is not configured).
    std::shared_ptr<SPXVomoClient> vomoClient() const { return vomoClient_ ? vomoClient_ : SPXVomoClient::sharedVomoClient(); }
    void setVomoClient(std::shared_ptr<SPXVomoClient> client) { vomoClient_ = std::move(client); }

private:
    ImagePtr afterShareImage_;
    ImagePtr beforeShareImage_;
    float previewImageHeightForPick_ = 0;
    std::weak_ptr<SPXSharePageViewNavigationDelegate> navigationControllerDelegate_;
    std::weak_ptr<platform::foundation::Object> delegate_;
    // The views of one carousel block.
    struct ShopSampleViews {
        std::shared_ptr<platform::ui::ImageView> block;
        std::shared_ptr<platform::ui::Label> label;
        std::shared_ptr<platform::ui::ScrollView> scroll;
        std::shared_ptr<platform::ui::View> eventView;
    };
    void setupShopSampleView(bool stamp);
    void setupShopSampleCarousel(bool stamp);
    void showShopSampleView(bool stamp);
    void hideShopSampleViews();
    std::int32_t shopSampleCount(bool stamp) const;
    std::optional<platform::foundation::URL> shopSamplePictureURL(std::int32_t index, bool stamp, bool second) const;
    std::string shopSampleName(std::int32_t index, bool stamp) const;
    void loadShopSamplePicture(const std::shared_ptr<platform::ui::Button>& button, std::int32_t index, bool stamp, bool second);
    // A new detail page of the kind for the sample set at index (nullptr outside the list or
    // when the kind's detail page is not built in).
    std::shared_ptr<platform::ui::ViewController> shopSampleDetailPage(std::int32_t index, bool stamp);
    void showShopSamplePage(SPXDownloadPageViewController* pager, std::int32_t index, bool stamp, bool forward);
    void markShopSampleSeen(const std::shared_ptr<platform::ui::ViewController>& page, std::int32_t index, bool stamp);

    std::shared_ptr<SPXSharePageViewController> selfPtr();
    // A custom button on the scroll view calling the member on touch-up inside.
    ButtonPtr makeButton(const Rect& frame, const char* selector, void (SPXSharePageViewController::*action)());
    void layoutReturnButtonContent();
    void layoutSendToVomoMessageText();
    void layoutOpenInCaption();
    void didReceiveBecomeActiveNotification();
    void reachabilityChanged();
    void keyboardDidShow(const platform::foundation::Notification& notification);
    void keyboardWillHide();
    // Removes the grid buttons and builds the grid again from sendToPositionY.
    void rebuildSendToView();
    // The sample blocks and their tap strips again below the grid, after it was rebuilt.
    void placeShopSampleViews();
    void showConfirmMessage(const std::string& message, bool unlocks);
    void presentOpenInMenuOverCropScreen();
    void presentComposerForService(bool facebook);

    std::shared_ptr<platform::ui::ScrollView> scrollView_;
    std::shared_ptr<platform::ui::View> topColorView_;
    std::shared_ptr<platform::ui::ImageView> noticeNewMark_;
    std::int64_t noticeNewCount_ = 0;
    CGFloat positionY_ = 0;
    bool isWaitingForVomoLogin_ = false;
    CGFloat sendToPositionY_ = 0;
    platform::graphics::Size screenSize_{};
    std::int32_t installedSendToAppCount_ = 0;
    Rect othersPopupViewFrame_{};
    bool isDisableButton_ = false;
    bool isFirst_ = false;
    std::string defaultLanguage_;
    std::shared_ptr<platform::system::DocumentInteractionController> docInteractionController_;
    std::shared_ptr<SPXShareImageCropViewController> cropViewController_;
    std::shared_ptr<platform::ui::ViewController> vomoFriendsViewController_;
    std::optional<std::string> vomoOid_;

    ButtonPtr beforeButton_;
    ButtonPtr afterButton_;
    ButtonPtr returnButton_;
    std::shared_ptr<platform::ui::ImageView> returnIcon_;
    std::shared_ptr<platform::ui::Label> returnLabel_;
    ButtonPtr sendToVomoMessageButton_;
    std::shared_ptr<platform::ui::Label> sendToVomoMessageLabel_;
    std::shared_ptr<platform::ui::Label> openInLabel_;
    std::vector<GridButton> gridButtons_;

    std::vector<platform::foundation::ObserverToken> observers_;
    platform::foundation::ObserverToken enterBackgroundObserver_;

    std::vector<std::shared_ptr<SPXCamStampSection>> stampShopSampleList_;
    std::vector<std::shared_ptr<SPXCamFrameSection>> frameShopSampleList_;
    ShopSampleViews samples_[2];
    std::int32_t previousPageIndex_ = 0;
    std::shared_ptr<SPXVomoClient> vomoClient_;
};
