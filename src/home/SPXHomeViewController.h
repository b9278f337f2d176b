// SPXHomeViewController: the launcher page at the bottom of the router's stack: six tiles, three
// small buttons, the home background, new marks, sparkle, album icon alternation and tooltip.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "catalogue/SPXCamFrameModels.h"
#include "catalogue/SPXCamStampModels.h"
#include "gallery/KXGestureController.h"
#include "home/SPXSkinSettingViewController.h"
#include "net/SPXCampaignList.h"
#include "net/SPXClientDelegate.h"
#include "net/TQURLImageObserving.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/Geometry.h"
#include "ui/SPXBaseViewController.h"
#include "ui/SPXSmartTooltip.h"

namespace platform::dispatch {
class Timer;
}
namespace platform::ui {
class Button;
class ImageView;
class OutlinedLabel;
class View;
}  // namespace platform::ui
class SPXAlphaHighlightedButton;
class SPXHomeThemeModel;
class TQURLImage;
class TQURLImageButton;
class SPXClientOperation;
class SPXHomeViewController;

// The home screen reports every entry to its delegate (the router); every method is optional.
class SPXHomeViewControllerDelegate {
public:
    virtual ~SPXHomeViewControllerDelegate() = default;
    virtual void homeViewControllerDidTapCamera(SPXHomeViewController* sender) { (void)sender; }
    virtual void homeViewControllerDidTapAlbum(SPXHomeViewController* sender) { (void)sender; }
    virtual void homeViewControllerDidTapBeauty(SPXHomeViewController* sender) { (void)sender; }
    virtual void homeViewControllerDidTapBeautyFromAlbum(SPXHomeViewController* sender) { (void)sender; }
    virtual void homeViewControllerDidTapDraw(SPXHomeViewController* sender) { (void)sender; }
    virtual void homeViewControllerDidTapShop_animated_stampGoods(SPXHomeViewController* sender, bool animated,
                                                                 bool stampGoods) {
        (void)sender, (void)animated, (void)stampGoods;
    }
    virtual void homeViewControllerDidTapCollage(SPXHomeViewController* sender) { (void)sender; }
    virtual void homeViewControllerDidTapSettings(SPXHomeViewController* sender) { (void)sender; }
    virtual void homeViewControllerDidTapStyleSetting(SPXHomeViewController* sender) { (void)sender; }
    virtual void homeViewControllerDidTapDirectCamera(SPXHomeViewController* sender) { (void)sender; }
    virtual void homeViewControllerDidTapShop_animated_sectionID(SPXHomeViewController* sender, bool animated,
                                                                std::int64_t sectionID) {
        (void)sender, (void)animated, (void)sectionID;
    }
};


// SPXHomeViewController: the home screen, the root of the router's stack. It is also the
// delegate of the home design screen opened from it.
// Taps do not open screens themselves: each counts the click (area "hom_mem"), stops the
// animations and tells the delegate (the router), which writes the camera start type and opens
// the next screen. The campaign tile is the exception: it opens its campaign's link.
// Geometry, from the portrait screen width W and height H (points): tile gap
// m = (W - 200) / 4 - 10; panel (m + 200) x (2(m + 5) + 314) at x = 3(W - 200) / 8 + 5,
// y = (H - height) / 2 - 5; tiles 100 x 100 at x 0 and m + 100, y 0, m + 105 and 2(m + 105).
// The background view starts below a gap of 20 points (0 under a double-height status bar).
// Results of server requests, catalogue checks and the notice service are applied only while
// the screen still has a delegate. Main thread only.
// Tests: tests/home/SPXHomeViewControllerTest.cpp
class SPXHomeViewController : public SPXBaseViewController,
                              public SPXSkinSettingViewControllerDelegate,
                              public SPXSmartTooltipDelegate,
                              public TQURLImageObserving,
                              public SPXCamStampListDelegate,
                              public SPXCamFrameListDelegate,
                              public KXGestureControllerDelegate,
                              public SPXClientDelegate {
public:
    using CGFloat = platform::graphics::CGFloat;
    using ImagePtr = std::shared_ptr<platform::graphics::Image>;

    static constexpr const char* kAreaId = "hom_mem";
    static constexpr double kRequestStampDelay = 1.818;
    static constexpr double kTooltipDelay = 0.588;
    static constexpr double kSparkleInterval = 1.7;
    static constexpr double kAlbumChangeDelay = 1.7;
    static constexpr double kAlbumChangeInterval = 3.4;
    static constexpr double kAlbumChangeDuration = 0.75;
    static constexpr std::int64_t kBeautyIconTag = 100;
    static constexpr std::int64_t kAlbumIconTag = 200;
    static constexpr std::int64_t kDirectCameraNewmarkTag = 666;
    static constexpr int kHomeDesignTooltipType = 7;

    SPXHomeViewController();
    ~SPXHomeViewController() override;
    std::string className() const override { return "SPXHomeViewController"; }

    void setDelegate(const std::shared_ptr<SPXHomeViewControllerDelegate>& delegate) { delegate_ = delegate; }
    std::shared_ptr<SPXHomeViewControllerDelegate> delegate() const { return delegate_.lock(); }

    // ---- Life of the screen ----
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // Background, new theme model, theme applied (also on every appearance).
    // Applies the current skin and home background again.
    virtual void reloadHomeSkin();
    // Lays the background, panel and the two lower small buttons out again when the status-bar
    // gap changed; after the first layout only while this screen is the visible one.
    void checkStatusBarChanged();
    // Applies a pending push: the router's deep link, or the stamp shop.
    void didReceiveBecomeActiveNotification();
    void willEnterForegroundNotification();

    // ---- Taps and gestures ----
    void handleCameraButton();
    void handleAlbumButton();
    void handlePaintButton();
    void handleCollageButton();
    void handleShopButton();
    void handleCampaignButton();
    void handleSettingsButton();
    void handleStyleSettingButton();
    void handleDirectCameraButton();
    void swipeCamera();
    // The gallery gesture reported a selection.
    void gestureControllerDidSelectGallery();
    // The pull-up gesture: always allowed here.
    bool gestureController_shouldBeginGesture(KXGestureController& controller,
                                              platform::ui::PanGestureRecognizer& gesture) override;
    void gestureControllerDidSelectGallery(KXGestureController& controller) override { gestureControllerDidSelectGallery(); }
    // The home screen's pan-to-gallery gesture controller.
    virtual std::shared_ptr<KXGestureController> galleryGestureController() { return galleryGestureController_; }

    // ---- Delegates ----
    void smartTooltipDidTapIcon(std::int32_t tooltipType) override;
    void smartTooltipDidTapClose(std::int32_t tooltipType) override;
    void skinSettingViewController_willCloseMenuView(SPXSkinSettingViewController* controller,
                                                     bool changed) override;
    void skinSettingViewController_didCloseMenuView(SPXSkinSettingViewController* controller,
                                                    bool changed) override;
    void URLImage_didLoadImage_error(const std::shared_ptr<TQURLImage>& urlImage, const ImagePtr& image,
                                     const std::optional<platform::foundation::Error>& error) override {}

    // ---- Campaign banner ----
    void loadCampaignData();
    // Asks the client for the campaign list (the screen is the requester); a 304 for the
    // archive already read by loadCampaignData reports nothing. Answers the request's operation
    // (null offline, where the banner is drawn again at once among the cached pictures).
    std::shared_ptr<SPXClientOperation> requestCampaignData();
    void client_didGetCameraCampaignList_error(SPXClient& client, const std::shared_ptr<SPXCampaignList>& list,
                                               const std::optional<platform::foundation::Error>& error) override;
    void client_didGetCameraCampaignList_error(const std::shared_ptr<SPXCampaignList>& list,
                                               const std::optional<platform::foundation::Error>& error);
    // index -1 draws one by lottery.
    void updateCampaignButton(int index = -1);
    int getCampainRandomIndex() const;
    bool isAvailableCampainImage() const;
    void updateCampaignText(const SPXCampaign& campaign);
    const std::shared_ptr<SPXCampaignList>& campaignList() const { return campaignList_; }
    void setCampaignList(std::shared_ptr<SPXCampaignList> list) { campaignList_ = std::move(list); }
    int currentCampainIndex() const { return currentCampainIndex_; }

    // ---- Shop tile ----
    // Asks the content server for the stamp overviews (each changed one is installed into the
    // catalogue): a success refreshes the mark and the picture and asks for the store overview,
    // a failure asks for the store overview only.
    void requestStampData();
    void requestStoreData();
    // A received store overview refreshes the mark; an error changes nothing.
    void client_didGetStoreOverview_error(SPXClient& client, const std::shared_ptr<SPXCamStoreList>& list,
                                          const std::optional<platform::foundation::Error>& error) override;
    // The new-goods check of the stamp and frame catalogues, on a global queue.
    void updateShopNewmark();
    void updateShopButton();
    void updateNewmarkStamp_backgroundColor(const std::optional<std::string>& url, std::uint32_t color) override;
    void updateNewmarkFrame_backgroundColor_endBackgroundColor(const std::optional<std::string>& url,
                                                               std::uint32_t color, std::uint32_t endColor) override;
    // Stores the two check results as the check does and shows or hides the mark (exposed for
    // the priority rules).
    void applyShopNewmarkResults(int stampResult, int frameResult);
    int stampNewmarkResult() const { return shopResults_->stamp; }
    int frameNewmarkResult() const { return shopResults_->frame; }
    bool isShopStampGoods() const { return shopResults_->stampGoods; }
    const std::optional<std::string>& currentStampUrl() const { return currentStampUrl_; }
    const ImagePtr& shopImage() const { return shopImage_; }

    // ---- State, for the router and tests ----
    CGFloat marginBetweenButton() const { return marginBetweenButton_; }
    CGFloat statusBarDummyGap() const { return statusBarDummyGap_; }
    const std::shared_ptr<platform::ui::ImageView>& backgroundImageView() const { return backgroundImageView_; }
    const std::shared_ptr<platform::ui::View>& pannelView() const { return pannelView_; }
    std::shared_ptr<SPXAlphaHighlightedButton> cameraButton() const { return cameraButton_; }
    std::shared_ptr<SPXAlphaHighlightedButton> albumButton() const { return albumButton_; }
    std::shared_ptr<SPXAlphaHighlightedButton> paintButton() const { return paintButton_; }
    std::shared_ptr<SPXAlphaHighlightedButton> collageButton() const { return collageButton_; }
    std::shared_ptr<SPXAlphaHighlightedButton> shopButton() const { return shopButton_; }
    std::shared_ptr<SPXAlphaHighlightedButton> campaignButton() const { return campaignButton_; }
    std::shared_ptr<platform::ui::Button> directCameraButton() const { return directCameraButton_; }
    std::shared_ptr<platform::ui::Button> skinSettingButton() const { return skinSettingButton_; }
    std::shared_ptr<platform::ui::Button> settingsButton() const { return settingsButton_; }
    std::shared_ptr<platform::ui::OutlinedLabel> cameraButtonLabel() const { return cameraButtonLabel_; }
    std::shared_ptr<platform::ui::OutlinedLabel> campaignButtonLabel() const { return campaignButtonLabel_; }
    std::shared_ptr<platform::ui::ImageView> cameraButtonNewmarkView() const { return cameraButtonNewmarkView_; }
    std::shared_ptr<platform::ui::ImageView> settingsNewmarkImageView() const { return settingsNewmarkImageView_; }
    std::shared_ptr<platform::ui::ImageView> skinSettingNewmarkImageView() const { return skinSettingNewmarkImageView_; }
    std::shared_ptr<platform::ui::ImageView> shopNewmarkImageView() const { return shopNewmarkImageView_; }
    std::shared_ptr<platform::ui::ImageView> newmarkAnimationView() const { return newmarkAnimationView_; }
    const std::shared_ptr<SPXHomeThemeModel>& currentThemeModel() const { return currentThemeModel_; }
    bool isAlbumButtonBeauty() const { return isAlbumButtonBeauty_; }
    bool isAlbumChangeAnimationRunning() const { return albumChangeAnimationTimer_ != nullptr; }
    // The sparkle frames (missing files skipped).
    static std::vector<ImagePtr> getAnimationImages();

private:
    std::weak_ptr<SPXHomeViewControllerDelegate> delegate_;
    void setupBaseView();
    void setupTiles();
    void setupAlbumButton();
    void setupShopButton();
    void setupCampaignButton();
    void setupSmallButtons();
    void setupSkinSettingsNewMark();
    void setupSettingsNewMark();
    void layoutForGap();
    void updateMenuText();
    void reloadBackgroundView();
    void applyHomeThemeModel(const std::shared_ptr<SPXHomeThemeModel>& model);
    void updateSettingsNewMark();
    void scheduleTooltip();
    void showHomeSettingSmartTooltip();
    void removeHomeSettingSmartTooltip();
    void startNewmarkAnimation();
    void startNewmarkAnimationByTimer();
    void stopNewmarkAnimation(bool animated);
    void placeAlbumIcons();
    void startAlbumButtonChangeAnimation();
    void albumButtonChangeAnimationBlock();
    void stopAlbumButtonChangeAnimation();
    void checkCameraButtonEnableThread();
    void showCameraAccessAlert();
    void countClick(const char* action, const std::optional<std::string>& documentId = std::nullopt);
    // A tap that leaves home: counts it under the action and stops the new marks' animation; returns the
    // delegate to tell where to go, nil when there is none.
    std::shared_ptr<SPXHomeViewControllerDelegate> leaveHome(const char* action,
                                                             const std::optional<std::string>& documentId = std::nullopt);
    std::shared_ptr<SPXAlphaHighlightedButton> createAlphaButtonWithFrame(const platform::graphics::Rect& frame,
                                                                          void (SPXHomeViewController::*handler)());
    std::shared_ptr<platform::ui::OutlinedLabel> createAlphaButtonLabelWithFrame(const platform::graphics::Rect& frame);
    std::shared_ptr<platform::ui::Button> createSmallButton(const platform::graphics::Rect& frame,
                                                            void (SPXHomeViewController::*handler)());
    std::shared_ptr<SPXHomeViewController> selfPtr();
    // Shop pictures.
    void updateShopStampButton();
    void updateShopFrameButton();
    void updateShopDefaultButton(bool animated);
    void updateShopButtonFrame();
    void updateShopButtonCleanFrame();
    void showShopPicture(const std::shared_ptr<TQURLImage>& urlImage, CGFloat longSide, bool enlarge);

    CGFloat marginBetweenButton_ = 20;
    CGFloat statusBarDummyGap_ = -1;
    bool isAlbumButtonBeauty_ = false;

    std::shared_ptr<platform::ui::ImageView> backgroundImageView_;
    std::shared_ptr<platform::ui::View> pannelView_;
    std::shared_ptr<KXGestureController> galleryGestureController_;
    std::shared_ptr<SPXAlphaHighlightedButton> cameraButton_, albumButton_, paintButton_, collageButton_, shopButton_,
        campaignButton_;
    std::shared_ptr<platform::ui::OutlinedLabel> cameraButtonLabel_, albumButtonLabel_, paintButtonLabel_,
        collageButtonLabel_, shopButtonLabel_, campaignButtonLabel_;
    std::shared_ptr<platform::ui::Button> directCameraButton_, skinSettingButton_, settingsButton_;
    std::shared_ptr<platform::ui::ImageView> settingsNewmarkImageView_, skinSettingNewmarkImageView_,
        cameraButtonNewmarkView_, newmarkAnimationView_, shopNewmarkImageView_, shopButtonInnerBackgroundImageView_;
    std::shared_ptr<platform::ui::View> directCameraNewmarkView_;
    std::shared_ptr<TQURLImageButton> shopButtonInnerImage_;
    std::shared_ptr<SPXHomeThemeModel> currentThemeModel_;

    // Shop state.
    ImagePtr shopImage_;
    std::optional<std::string> currentStampUrl_;
    std::uint32_t backgroundColor_ = 0xFFFFFF;
    std::uint32_t endBackgroundColor_ = 0;
    // The new-goods check's results and the shop a tap opens. The check writes them from its
    // global queue as each catalogue answers, so that the goods reports it queued on the main
    // queue are judged against the results of the check that sent them.
    struct ShopNewmarkResults {
        std::atomic<int> stamp{0};  // 0 nothing new, 1 new in the shop category, 2 new elsewhere
        std::atomic<int> frame{0};
        std::atomic<bool> stampGoods{true};
        // The stamp check's result; true when it alone makes a mark due (1).
        bool storeStamp(int result);
        // The frame check's result after a stamp result other than 1; whether a mark is due.
        bool storeFrame(int result);
    };
    std::shared_ptr<ShopNewmarkResults> shopResults_ = std::make_shared<ShopNewmarkResults>();
    void showShopNewmark(bool due);

    // Campaign state.
    std::shared_ptr<SPXCampaignList> campaignList_;
    std::shared_ptr<TQURLImage> campaignURLImage_;
    int currentCampainIndex_ = -1;

    std::recursive_mutex newmarkAnimationLock_;
    std::shared_ptr<platform::dispatch::Timer> newmarkAnimationTimer_;
    std::shared_ptr<platform::dispatch::Timer> albumChangeAnimationTimer_;
    // Pending delayed calls, cancelled by invalidating them.
    std::shared_ptr<platform::dispatch::Timer> albumChangeStartTimer_;
    std::shared_ptr<platform::dispatch::Timer> tooltipTimer_;
    std::shared_ptr<platform::dispatch::Timer> requestStampTimer_;
    platform::foundation::ObserverToken foregroundObserver_;
    platform::foundation::ObserverToken becomeActiveObserver_;
};
