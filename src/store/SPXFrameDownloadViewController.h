// SPXFrameDownloadViewController: the page that presents one frame set before the user takes it:
// the info box (representative image, sponsor, name, download period, validity, size, download
// button), the description, the sample pictures, every frame of the set and the copyright line.
// Its download button opens the frame progress page and starts the set's package download; a
// sponsored free set first asks for its mission (install an app, see a page, review the app) in
// a panel that slides in above the page. Opened alone (under its own bar) or as a pager page.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "net/SPXClientDelegate.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/Geometry.h"
#include "store/SPXPackDetailPageBase.h"
#include "ui/SPXBaseViewController.h"
#include "ui/SPXStampListErrorView.h"

class SPXCamFrameSection;
class SPXCamFrameSectionDetail;
class SPXStampListErrorView;
class SPXProgressView;
class TQURLImageButton;
namespace platform::ui {
class Button;
class ImageView;
class Label;
class ScrollView;
class View;
}  // namespace platform::ui

class SPXFrameDownloadViewController;

class SPXFrameDownloadViewControllerDelegate {
public:
    virtual ~SPXFrameDownloadViewControllerDelegate() = default;
    virtual void frameDownloadViewControllerTapClose(SPXFrameDownloadViewController* page) { (void)page; }
};

// The panel types of the sponsor missions.
enum SPXSponsorMissionType : std::int32_t {
    SPXSponsorMissionTypeAppAdvertisement = 0,
    SPXSponsorMissionTypeMustSee = 1,
    SPXSponsorMissionTypeMustReview = 2,
};

// An automatic set (download type 0) has no download button and never ends on this page; a
// manual one ends after 23:59:59 of its last download day (SPXDecoClock's moment). The app
// mission is never stored: it is fulfilled while the advertised scheme can be opened. The
// must-see and must-review missions count as done from the tap on and are saved at once.
// Main thread; the status notifications it follows may come from any thread.
// Tests: tests/store/SPXFrameDownloadViewControllerTest.cpp
class SPXFrameDownloadViewController : public SPXBaseViewController,
                                       public SPXClientDelegate,
                                       public SPXStampListErrorViewDelegate,
                                       public SPXPackDetailPageBase {
public:
    // initWithSectionId:saleType:
    SPXFrameDownloadViewController(std::int64_t sectionId, std::optional<std::string> saleType);
    ~SPXFrameDownloadViewController() override;
    std::string className() const override { return "SPXFrameDownloadViewController"; }
    // initWithPageIndex:sectionList:delegate:; nullptr for an index outside the list.
    static std::shared_ptr<SPXFrameDownloadViewController> frameDownloadViewControllerForPageIndex_sectionList_delegate(
        std::int64_t pageIndex, const std::vector<std::shared_ptr<SPXCamFrameSection>>& sectionList,
        const std::shared_ptr<SPXFrameDownloadViewControllerDelegate>& delegate);
    // Frames in a row of the grid: (int)((screen width - 32) / 144).
    static std::int32_t maxRepresentativeFrames();
    // The store page of the advertised app: "<store>/app/<check id>/id<download id>".
    static std::optional<platform::foundation::URL> appStoreURL(const std::optional<std::string>& checkId,
                                                                const std::optional<std::string>& downloadId);
    // A review link goes on unless its query's first "id" part has no value.
    static bool reviewURLHasUsableId(const platform::foundation::URL& url);

    void setDelegate(const std::shared_ptr<SPXFrameDownloadViewControllerDelegate>& delegate) { delegate_ = delegate; }
    std::shared_ptr<SPXFrameDownloadViewControllerDelegate> delegate() const { return delegate_.lock(); }
    // 0xRRGGBB
    void setBackgroundColor(std::optional<std::uint32_t> color) { backgroundColor_ = color; }
    std::optional<std::uint32_t> backgroundColor() const { return backgroundColor_; }
    void setEndBackgroundColor(std::optional<std::uint32_t> color) { endBackgroundColor_ = color; }
    std::optional<std::uint32_t> endBackgroundColor() const { return endBackgroundColor_; }
    // 0 automatic, 1 manual.
    void setFrameDownloadType(std::int64_t type) { frameDownloadType_ = type; }
    std::int64_t frameDownloadType() const { return frameDownloadType_; }

    std::int64_t sectionId() const { return sectionId_; }
    const std::optional<std::string>& frameSaleType() const { return frameSaleType_; }
    const std::shared_ptr<SPXCamFrameSectionDetail>& frameDetailInfo() const { return frameDetailInfo_; }
    bool isPageView() const { return isPageView_; }
    // A pager page's index in its list; -1 for a page made alone.
    virtual std::int64_t pageIndex() const { return pageIndex_; }
    float positionY() const { return positionY_; }
    float adViewHeight() const { return adViewHeight_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // ---- Owners ----
    // The pager's close (no sender: the pager dismisses itself) and title taps.
    void tapCloseButton(platform::ui::Button* sender);
    void tapTitleButton();
    // Marks the pack's new mark seen (the pagers call it on the page they step to).
    void updateSectionNewMark(const SPXCamFrameSection& section);

    // ---- Detail ----
    void client_didGetFrameSectionDetail_error(SPXClient& client, const std::shared_ptr<SPXCamFrameSectionDetail>& detail,
                                               const std::optional<platform::foundation::Error>& error) override;
    void tapRefreshButton() override;
    bool isDownloadableDateExpired() const;
    void updateView();
    void showEndOfSaleView();
    float calculateScrollViewHeight() const;

    // ---- Download ----
    void handleDownloadButton();
    void proceedFrameDownload();
    void updateDownloadButton(int status);
    void setDownloadButtonEnabled(bool enabled);

    // ---- Missions ----
    void updateAdvertisementViewWithType(std::int32_t type);
    void checkTargetAppInstalledWithIsForceAinimation_withDelay(bool force, bool delay);
    void checkMustActionViewWithAnimation_delay(bool force, bool delay);
    void handleInstallButton();
    void didEnterBackgroundNotification();
    void willEnterForegroundNotification();

    // ---- Samples ----
    void handleSampleImage(platform::ui::Button& sender);
    void handleHomepageButton();

    const std::shared_ptr<platform::ui::ScrollView>& scrollView() const { return scrollView_; }
    const std::shared_ptr<platform::ui::ImageView>& frameInfoView() const { return frameInfoView_; }
    const std::shared_ptr<platform::ui::Button>& downloadButton() const { return downloadButton_; }
    const std::shared_ptr<platform::ui::Label>& downloadLabel() const { return downloadLabel_; }
    const std::shared_ptr<platform::ui::Label>& sponsorLabel() const { return sponsorLabel_; }
    const std::shared_ptr<platform::ui::Button>& sponsorHomepageButton() const { return sponsorHomepageButton_; }
    const std::shared_ptr<platform::ui::Label>& availableTillLabel() const { return availableTillLabel_; }
    const std::shared_ptr<platform::ui::Label>& validForLabel() const { return validForLabel_; }
    const std::shared_ptr<platform::ui::Label>& fileSizeLabel() const { return fileSizeLabel_; }
    const std::shared_ptr<platform::ui::Label>& descriptionLabel() const { return descriptionLabel_; }
    const std::shared_ptr<platform::ui::View>& endOfSaleView() const { return endOfSaleView_; }
    const std::shared_ptr<SPXStampListErrorView>& listErrorView() const { return listErrorView_; }
    const std::shared_ptr<platform::ui::View>& indicatorView() const { return indicatorView_; }
    const std::shared_ptr<platform::ui::View>& animationView() const { return animationView_; }
    const std::shared_ptr<platform::ui::Label>& advertisementLabel() const { return advertisementLabel_; }
    const std::shared_ptr<platform::ui::Button>& installButton() const { return installButton_; }
    const std::shared_ptr<platform::ui::Label>& installButtonLabel() const { return installButtonLabel_; }
    // The sample and frame buttons of the last layout, in order.
    const std::vector<std::shared_ptr<TQURLImageButton>>& sampleButtons() const { return sampleButtons_; }
    const std::vector<std::shared_ptr<TQURLImageButton>>& frameButtons() const { return frameButtons_; }

private:
    std::shared_ptr<SPXFrameDownloadViewController> self();
    SPXBaseViewController& detailPage() override { return *this; }
    std::optional<std::int64_t> detailSectionId() const override;
    bool saleHasEnded() const override { return isDownloadableDateExpired(); }
    void checkAppMission(bool force, bool delay) override;
    void checkMustMission(bool force, bool delay) override;
    void updateDetailView() override;
    void setupAdvertisementView();
    void requestFrameDetailData();
    void updateFrameInfoView();
    void setupSampleAndFrameImages();
    std::shared_ptr<TQURLImageButton> setupUrlImageButton(const platform::graphics::Rect& frame,
                                                          const std::optional<platform::foundation::URL>& url,
                                                          std::uint32_t start, std::uint32_t end, bool clickable,
                                                          std::int64_t tag);
    void showMissionPanel(std::int32_t type, bool force, bool delay);
    std::optional<std::string> saleType() const;

    std::weak_ptr<SPXFrameDownloadViewControllerDelegate> delegate_;
    std::optional<std::uint32_t> backgroundColor_;
    std::optional<std::uint32_t> endBackgroundColor_;
    std::int64_t frameDownloadType_ = 0;
    std::optional<std::string> frameSaleType_;
    std::shared_ptr<SPXCamFrameSectionDetail> frameDetailInfo_;
    std::int64_t pageIndex_ = -1;

    std::shared_ptr<SPXStampListErrorView> listErrorView_;
    std::shared_ptr<platform::ui::ImageView> frameInfoView_;
    std::shared_ptr<TQURLImageButton> logoImageButton_;
    std::shared_ptr<platform::ui::Label> frameNameLabel_;
    std::shared_ptr<platform::ui::ImageView> installImageView_;
    std::vector<std::shared_ptr<TQURLImageButton>> frameButtons_;
};
