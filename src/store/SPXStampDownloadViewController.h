// SPXStampDownloadViewController: the page that presents one stamp set before the user takes it:
// the info box (image, supplier, name, download period, validity, size, download button), the
// description, the sample photos, the set's stamps and the copyright line. Its download button
// opens the download progress page and starts the set's package download. It is opened alone
// (under its own bar) or as a page of the detail pager.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "net/SPXClientDelegate.h"
#include "platform/foundation/NotificationCenter.h"
#include "store/SPXPackDetailPageBase.h"
#include "ui/SPXBaseViewController.h"
#include "ui/SPXStampListErrorView.h"

class SPXCamStampSection;
class SPXCamStampSectionDetail;
class SPXCamSeriesStampList;
class SPXCamStore;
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

class SPXCamStampSection;
class SPXStampDownloadViewController;

class SPXStampDownloadViewControllerDelegate {
public:
    virtual ~SPXStampDownloadViewControllerDelegate() = default;
    virtual void stampDownloadViewControllerTapClose(SPXStampDownloadViewController* page) { (void)page; }
};

// A free set's mission (install the advertised app, see a page, write a review) slides a panel
// in above the page and keeps Download disabled until it is done; see and review count as done
// from the tap on (saved at once), the app install while its scheme can be opened. A page opened
// from a store page also takes that store's app mission (once the store's app is found, the page
// shows no must-see or must-review panel). Related sets show as series rows under the copyright;
// a row opens its set's page (a chain of rows replaces the page opened from a row). A sample tap
// opens the sample viewer. A set the server has ended shows the end-of-sale view.
// Main thread; the status notifications it follows may come from any thread.
// Tests: tests/store/SPXStampDownloadViewControllerTest.cpp
class SPXStampDownloadViewController : public SPXBaseViewController,
                                       public SPXClientDelegate,
                                       public SPXStampListErrorViewDelegate,
                                       public SPXPackDetailPageBase {
public:
    // initWithSectionId:saleType:
    SPXStampDownloadViewController(std::int64_t sectionId, std::optional<std::string> saleType);
    ~SPXStampDownloadViewController() override;
    // initWithPageIndex:sectionList:delegate: (a pager page).
    static std::shared_ptr<SPXStampDownloadViewController> stampDownloadViewControllerForPageIndex_sectionList_delegate(
        std::int64_t pageIndex, const std::vector<std::shared_ptr<SPXCamStampSection>>& sectionList,
        const std::shared_ptr<SPXStampDownloadViewControllerDelegate>& delegate);
    std::string className() const override { return "SPXStampDownloadViewController"; }
    void setDelegate(const std::shared_ptr<SPXStampDownloadViewControllerDelegate>& delegate) { delegate_ = delegate; }
    std::shared_ptr<SPXStampDownloadViewControllerDelegate> delegate() const { return delegate_.lock(); }
    // 0xRRGGBB
    void setBackgroundColor(std::optional<std::uint32_t> color) { backgroundColor_ = color; }
    std::optional<std::uint32_t> backgroundColor() const { return backgroundColor_; }
    // 0 automatic, 1 manual.
    void setStampDownloadType(std::int64_t type) { stampDownloadType_ = type; }
    std::int64_t stampDownloadType() const { return stampDownloadType_; }
    // Stamp thumbnails in a row: (int)((screen width - 32) / 72).
    static std::int32_t maxRepresentativeStamps();

    std::int64_t sectionId() const { return sectionId_; }
    const std::optional<std::string>& stampSaleType() const { return stampSaleType_; }
    const std::shared_ptr<SPXCamStampSectionDetail>& stampDetailInfo() const { return stampDetailInfo_; }
    bool isLiveStampMode() const { return isLiveStampMode_; }
    void setIsLiveStampMode(bool flag) { isLiveStampMode_ = flag; }
    bool isContinuousView() const { return isContinuousView_; }
    void setIsContinuousView(bool flag) { isContinuousView_ = flag; }
    bool isPageView() const { return isPageView_; }
    // A pager page's index in its list; -1 for a page made alone.
    std::int64_t pageIndex() const { return pageIndex_; }
    std::uint32_t pageBackgroundColor() const { return backgroundColor().value_or(0xFFFFFF); }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // ---- Owners ----
    // Saves the pack states, tells the delegate, and (own close button only) dismisses the page.
    void tapCloseButton(platform::ui::Button* sender);
    void tapTitleButton();
    void updateSectionNewMark(const SPXCamStampSection& section);
    // A sample button (tag 10 + index): the sample viewer, once the button shows its picture.
    void handleSampleImage(std::int64_t tag);

    // ---- Missions ----
    // The app's page: a download id holding "http://" as it is, else the store's web page
    // "/app/<check id>/id<download id>"; nothing without a download id.
    static std::optional<platform::foundation::URL> appStoreURL(const std::optional<std::string>& checkId,
                                                                const std::optional<std::string>& downloadId);
    void updateAdvertisementViewWithType(std::int32_t type);
    void checkTargetAppInstalledWithIsForceAinimation_withDelay(bool force, bool delay);
    void checkMustActionViewWithAnimation_delay(bool force, bool delay);
    void tapInstallButton();
    void setDownloadButtonEnabled(bool enabled);
    float adViewHeight() const { return adViewHeight_; }
    // The store the page was opened from (the one-store page sets it), held weakly.
    void setStampStore(const std::shared_ptr<SPXCamStore>& store) { stampStore_ = store; }
    std::shared_ptr<SPXCamStore> stampStore() const { return stampStore_.lock(); }
    bool isEventStore() const { return isEventStore_; }
    const std::shared_ptr<platform::ui::View>& animationView() const { return animationView_; }
    const std::shared_ptr<platform::ui::Button>& installButton() const { return installButton_; }
    const std::shared_ptr<platform::ui::Label>& installButtonLabel() const { return installButtonLabel_; }
    const std::shared_ptr<platform::ui::Label>& advertisementLabel() const { return advertisementLabel_; }

    // ---- Actions ----
    void tapDownloadButton();
    // The sponsor's home page in the browser (sets with a sponsor link).
    void tapHomepageButton();
    void proceedStampDownload();
    void tapOkButton();
    void tapRefreshButton() override;
    void updateDownloadButton(int status);
    bool isDownloadableDateExpired() const;

    // ---- Content ----
    void updateView();
    void updateStampInfoView();
    float positionY() const { return positionY_; }

    void client_didGetStampSectionDetail_error(SPXClient& client, const std::shared_ptr<SPXCamStampSectionDetail>& detail,
                                               const std::optional<platform::foundation::Error>& error) override;
    void client_didGetSeriesStampList_error(SPXClient& client, const std::shared_ptr<SPXCamSeriesStampList>& list,
                                            const std::optional<platform::foundation::Error>& error) override;

    // ---- Series ----
    const std::shared_ptr<SPXCamSeriesStampList>& seriesList() const { return seriesList_; }
    const std::shared_ptr<platform::ui::View>& seriesStampView() const { return seriesStampView_; }
    // A series row's tag: 100 x (series + 1) + 1 + row.
    void tapSeriesStamp(std::int64_t tag);

    const std::shared_ptr<platform::ui::ScrollView>& scrollView() const { return scrollView_; }
    const std::shared_ptr<platform::ui::ImageView>& stampInfoView() const { return stampInfoView_; }
    const std::shared_ptr<platform::ui::Button>& downloadButton() const { return downloadButton_; }
    const std::shared_ptr<platform::ui::Button>& sponsorHomepageButton() const { return sponsorHomepageButton_; }
    const std::shared_ptr<platform::ui::Label>& fileSizeLabel() const { return fileSizeLabel_; }
    const std::shared_ptr<platform::ui::Label>& availableTillLabel() const { return availableTillLabel_; }
    const std::shared_ptr<platform::ui::Label>& sponsorLabel() const { return sponsorLabel_; }
    const std::shared_ptr<platform::ui::Label>& downloadLabel() const { return downloadLabel_; }
    const std::shared_ptr<platform::ui::View>& endOfSaleView() const { return endOfSaleView_; }
    const std::shared_ptr<SPXStampListErrorView>& stampListErrorView() const { return stampListErrorView_; }
    const std::shared_ptr<platform::ui::View>& indicatorView() const { return indicatorView_; }
    // The sample and stamp buttons of the last layout, in order.
    const std::vector<std::shared_ptr<TQURLImageButton>>& sampleButtons() const { return sampleButtons_; }
    const std::vector<std::shared_ptr<TQURLImageButton>>& stampButtons() const { return stampButtons_; }

private:
    std::weak_ptr<SPXStampDownloadViewControllerDelegate> delegate_;
    std::optional<std::uint32_t> backgroundColor_;
    std::int64_t stampDownloadType_ = 0;
    std::shared_ptr<SPXStampDownloadViewController> self();
    SPXBaseViewController& detailPage() override { return *this; }
    std::optional<std::int64_t> detailSectionId() const override;
    bool saleHasEnded() const override { return isDownloadableDateExpired(); }
    void checkAppMission(bool force, bool delay) override;
    void checkMustMission(bool force, bool delay) override;
    void updateDetailView() override;
    void requestStampDetailData();
    void setupSampleAndStampImages();
    std::shared_ptr<TQURLImageButton> setupUrlImageButton(const platform::graphics::Rect& frame,
                                                          const std::optional<platform::foundation::URL>& url,
                                                          std::uint32_t colour, bool clickable, std::int64_t tag);
    void setupAdvertisementView();
    void requestSeriesStampData();
    void setupSeriesStamp();

    std::optional<std::string> stampSaleType_;
    std::shared_ptr<SPXCamStampSectionDetail> stampDetailInfo_;
    bool isLiveStampMode_ = false;
    bool isContinuousView_ = false;
    std::int64_t pageIndex_ = 0;

    std::shared_ptr<platform::ui::ImageView> stampInfoView_;
    std::shared_ptr<TQURLImageButton> logoImageView_;
    std::shared_ptr<platform::ui::Label> stampNameLabel_;
    std::shared_ptr<SPXStampListErrorView> stampListErrorView_;
    std::vector<std::shared_ptr<TQURLImageButton>> stampButtons_;
    std::shared_ptr<SPXCamSeriesStampList> seriesList_;
    std::weak_ptr<SPXCamStore> stampStore_;
    bool isEventStore_ = false;
    std::shared_ptr<platform::ui::View> seriesStampView_;
};
