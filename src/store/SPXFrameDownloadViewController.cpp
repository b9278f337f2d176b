/*
 * Shows the detail page of one frame set and leads the user from reading about it to downloading
 * it. viewDidLoad builds the views, shows a detail already held by SPXPostDecoList if there is
 * one, and asks SPXClient for the detail in either case; the reply replaces frameDetailInfo_ and
 * draws the page again. Drawing goes from top to bottom through updateView, whose steps share the
 * running offset positionY_, so their order is the order on screen. The sale type in the detail
 * decides whether a mission panel (install an app, see a page, write a review) is offered.
 * Download and mission progress live in SPXFrameSectionStateManager, which both the button
 * captions and the start of a download consult.
 */
#include "store/SPXFrameDownloadViewController.h"

#include <algorithm>
#include <cctype>

#include "catalogue/SPXAppADInfo.h"
#include "catalogue/SPXCamFrameModels.h"
#include "catalogue/SPXFrameSectionStateManager.h"
#include "catalogue/SPXPostDecoList.h"
#include "foundation/NSStringSPXAdditions+Drawing.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXUtility.h"
#include "foundation/UIColorSPXAdditions.h"
#include "foundation/UIInterfaceSPXAdditions.h"
#include "net/SPXClient.h"
#include "net/SPXReachability.h"
#include "net/TQURLImage.h"
#include "net/TQURLImageButton.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/GradientLayer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScrollView.h"
#include "skin/SPXSkinManager+Common.h"
#include "skin/SPXSkinManager.h"
#include "stats/TapsyTracker.h"
#include "store/SPXFrameDownloadProgressViewController.h"
#include "store/SPXManualFrameDownloadManager.h"
#include "store/SPXShopDetailSponsor.h"
#include "store/SPXSkinManager+Store.h"
#include "store/SPXStampDownloadProgressViewController.h"
#include "ui/SPXBaseNavigationController.h"
#include "ui/SPXCustomAlertView.h"
#include "ui/SPXStampListErrorView.h"
#include "ui/SPXWebViewController.h"

using platform::graphics::Color;
using platform::graphics::Rect;
using platform::graphics::Size;
using platform::ui::Label;

namespace {

// Serves both the end-of-sale view and the alert in handleDownloadButton, where it is also the
// localization key, so changing the wording changes the key.
constexpr const char* kEndOfSaleMessage = "These frames cannot be downloaded as they are no longer available.";
// The logo and the sample and frame pictures are all requested under this one scope.
constexpr const char* kScope = "TQURLImage/Frame";
// The web address of the app store whose pages the app missions open.
constexpr const char* kAppStoreBase = "https://apps.apple.com";

// Recolours gradient layers that are already there and skips other sublayers, so it has no effect
// on a view that has not been through addGradient.
void setGradientColors(platform::ui::View& button, std::uint32_t start, std::uint32_t end) {
    for (const auto& sublayer : button.layer()->sublayers())
        if (auto gradient = std::dynamic_pointer_cast<platform::ui::GradientLayer>(sublayer))
            gradient->setColors({UIColorSPXAdditions::colorWithRGB(start), UIColorSPXAdditions::colorWithRGB(end)});
}

// The gradient takes the view's size at the moment of the call and is not resized here later, so
// the view needs its final frame first. The negative z position keeps it behind sibling layers,
// which would otherwise be covered because it is added last.
void addGradient(platform::ui::View& button) {
    auto gradient = platform::ui::GradientLayer::layer();
    gradient->setFrame(Rect(0, 0, button.frame().size.width, button.frame().size.height));
    gradient->setZPosition(-100);
    button.layer()->addSublayer(gradient);
}

// Gives nullptr when the skin has no such image; otherwise the cap insets keep the image's edges
// unstretched while its middle grows.
std::shared_ptr<platform::graphics::Image> stretchable(const char* name, platform::graphics::EdgeInsets caps) {
    auto image = SPXSkinManager::classicImageWithName(name);
    return image ? image->resizableImageWithCapInsets(caps) : nullptr;
}

}  // namespace

// The sale type given here is kept in frameSaleType_ only; saleType() answers from the loaded
// detail instead.
SPXFrameDownloadViewController::SPXFrameDownloadViewController(std::int64_t sectionId,
                                                               std::optional<std::string> saleType)
    : SPXPackDetailPageBase(sectionId), frameSaleType_(std::move(saleType)) {}

SPXFrameDownloadViewController::~SPXFrameDownloadViewController() = default;

// Makes the page for one position of a swipeable list, or nullptr when the index is out of range
// or the entry is empty. isPageView_ has to be set before the view loads, because viewDidLoad
// reads it to decide whether to set up its own status and navigation bars.
std::shared_ptr<SPXFrameDownloadViewController> SPXFrameDownloadViewController::frameDownloadViewControllerForPageIndex_sectionList_delegate(
    std::int64_t pageIndex, const std::vector<std::shared_ptr<SPXCamFrameSection>>& sectionList,
    const std::shared_ptr<SPXFrameDownloadViewControllerDelegate>& delegate) {
    // The range tests come first so that the element is only read at a valid index; the size is
    // cast to a signed type to match pageIndex.
    if (pageIndex < 0 || pageIndex >= static_cast<std::int64_t>(sectionList.size()) || !sectionList[pageIndex])
        return nullptr;
    const auto& entry = *sectionList[pageIndex];
    auto page = std::make_shared<SPXFrameDownloadViewController>(entry.sectionId, entry.saleType);
    page->setBackgroundColor(entry.backgroundColor);
    page->setEndBackgroundColor(entry.endBackgroundColor);
    page->setFrameDownloadType(entry.downloadType);
    page->setDelegate(delegate);
    page->pageIndex_ = pageIndex;
    page->isPageView_ = true;
    return page;
}

// Counts how many 144-point columns fit after 32 points of margin, rounding down: a width of 320
// gives 288 / 144 = 2, and 768 gives 736 / 144 = 5. The result is worked out on the first call and
// kept for the life of the process. A width under 176 would give 0, which is why
// setupSampleAndFrameImages raises it to at least 1.
std::int32_t SPXFrameDownloadViewController::maxRepresentativeFrames() {
    static const std::int32_t count = static_cast<std::int32_t>((SPXUtility::screenWidth() - 32) / 144);
    return count;
}

// Ids "foo" and "123" give the path /app/foo/id123. A missing id is written as an empty string, so
// the address is still built rather than refused.
std::optional<platform::foundation::URL> SPXFrameDownloadViewController::appStoreURL(
    const std::optional<std::string>& checkId, const std::optional<std::string>& downloadId) {
    std::string address(kAppStoreBase);
    address.append("/app/").append(checkId.value_or("")).append("/id").append(downloadId.value_or(""));
    return platform::foundation::URL::URLWithString(address);
}

bool SPXFrameDownloadViewController::reviewURLHasUsableId(const platform::foundation::URL& url) {
    return SPXPackDetailPageBase::reviewURLHasUsableId(url);
}

// Works only while a shared_ptr owns the page, so it cannot be called from the constructor; the
// factory above uses make_shared for this reason.
std::shared_ptr<SPXFrameDownloadViewController> SPXFrameDownloadViewController::self() {
    return std::static_pointer_cast<SPXFrameDownloadViewController>(shared_from_this());
}

void SPXFrameDownloadViewController::updateDetailView() { updateView(); }

// Empty until a detail has been loaded, even though sectionId_ is known from construction.
std::optional<std::int64_t> SPXFrameDownloadViewController::detailSectionId() const {
    return frameDetailInfo_ ? std::optional<std::int64_t>(frameDetailInfo_->sectionId) : std::nullopt;
}

void SPXFrameDownloadViewController::checkAppMission(bool force, bool delay) {
    checkTargetAppInstalledWithIsForceAinimation_withDelay(force, delay);
}

void SPXFrameDownloadViewController::checkMustMission(bool force, bool delay) {
    checkMustActionViewWithAnimation_delay(force, delay);
}

// Without a detail this is empty, and an empty optional equals none of the sale type strings, so
// the mission checks then do nothing.
std::optional<std::string> SPXFrameDownloadViewController::saleType() const {
    return frameDetailInfo_ ? frameDetailInfo_->saleType : std::nullopt;
}

// ---- Building ----

void SPXFrameDownloadViewController::viewDidLoad() {
    SPXBaseViewController::viewDidLoad();
    auto root = view();
    SPXSkinManager::setShopDetailBackgroundColor(root);
    // Set before the setup calls below because setupAdvertisementView and the frames in this
    // method take their widths from it. It is the portrait size, whichever way the device is held
    // at this moment.
    viewSize_ = SPXUtility::screenBoundsFixedToPortraitOrientation().size;
    const float W = viewSize_.width;
    skipUpdateView_ = false;
    using Page = SPXFrameDownloadViewController;
    // A page inside a swipeable list leaves the status bar and title bar alone; only a page shown
    // by itself sets them up.
    if (!isPageView_) {
        UIApplicationSPXAdditions::setStatusBarHidden_baseBackgroundColor(
            false, SPXSkinManager::getCommonNavigationTitleBarBackgroundColor().value_or(Color::clear()));
        setupNavigationBar("Frame Details", std::nullopt, 0.5555556f, weakAction(self(), &Page::tapCloseButton),
                           weakAction(self(), &Page::tapTitleButton));
    }

    setupIndicatorView();
    setupEndOfSaleView(kEndOfSaleMessage, 0, "dismissPage", weakAction(self(), &Page::dismissPage));
    Rect errorFrame = root->bounds();
    errorFrame.size.height -= 44;
    listErrorView_ = SPXStampListErrorView::initWithFrame_delegate(
        errorFrame, std::static_pointer_cast<SPXStampListErrorViewDelegate>(self()));
    listErrorView_->setHidden(true);
    root->addSubview(listErrorView_);

    setupAdvertisementView();
    scrollView_ = std::make_shared<platform::ui::ScrollView>(Rect(0, 0, W, calculateScrollViewHeight()));
    // A provisional height; updateView replaces it with the real one once the content has been
    // laid out.
    scrollView_->setContentSize(Size(W, 1000));
    root->addSubview(scrollView_);
    // The scroll view was added after the mission panel and would otherwise cover it when the
    // panel slides in.
    root->bringSubviewToFront(animationView_);

    frameInfoView_ = std::make_shared<platform::ui::ImageView>(Rect(10, 10, W - 20, 202));
    SPXSkinManager::setShopDetailContentBox(frameInfoView_);
    // Image views ignore touches by default, and that would also cut off the buttons placed inside
    // this one.
    frameInfoView_->setUserInteractionEnabled(true);
    scrollView_->addSubview(frameInfoView_);

    logoImageButton_ = std::make_shared<TQURLImageButton>(Rect(33.235f, 18, 89.53f, 120));
    logoImageButton_->setBackgroundColor(Color::clear());
    logoImageButton_->setAdjustsImageWhenHighlighted(false);
    logoImageButton_->imageView()->setContentMode(platform::ui::ContentMode::ScaleAspectFit);
    logoImageButton_->setShowIndicator_indicatorStyle(true, platform::ui::ActivityIndicatorViewStyle::Gray);
    addGradient(*logoImageButton_);
    frameInfoView_->addSubview(logoImageButton_);
    setupInfoBoxLabels(*frameInfoView_, frameNameLabel_, weakAction(self(), &Page::handleHomepageButton),
                       "handleDownloadButton:", weakAction(self(), &Page::handleDownloadButton));
    setupDescriptionAndCopyright();
    observeNotifications();

    // A known detail is drawn at once, without a waiting indicator. With none there is nothing to
    // show yet, so the page waits for the reply.
    if (auto known = SPXPostDecoList::sharedObject()->frameSectionDetailInfo(sectionId_)) {
        frameDetailInfo_ = known;
        setFrameDownloadType(known->downloadType);
        presentDetail(false, SPXUtility::deviceType() == 5);
    } else {
        startWaiting();
    }
    // Sent even when a known detail is already on screen, so the reply refreshes both the page and
    // the shared list.
    requestFrameDetailData();
}

// Builds the contents of the mission panel once, with placeholder geometry.
// updateAdvertisementViewWithType later sets the text, the button width and the positions for the
// mission at hand.
void SPXFrameDownloadViewController::setupAdvertisementView() {
    const float W = viewSize_.width;
    // Has to come first: the lines below use advertisementView_ and animationView_, which this
    // method does not create itself.
    setupMissionPanel();
    advertisementView_->setImage(stretchable("list_banner_down.png", platform::graphics::EdgeInsets{6, 2, 6, 2}));
    advertisementLabel_ = clearLabel();
    // The height starts at 0 and is set from the measured text each time a mission is prepared.
    advertisementLabel_->setFrame(Rect(15, 15, W - 30, 0));
    advertisementLabel_->setFont(UIFontSPXAdditions::normalTextFontOfSize(12));
    advertisementLabel_->setTextColor(UIColorSPXAdditions::colorWithRGB(0x626366));
    advertisementLabel_->setTextAlignment(platform::graphics::TextAlignment::Left);
    advertisementLabel_->setLineBreakMode(platform::graphics::LineBreakMode::CharWrapping);
    advertisementLabel_->setNumberOfLines(0);
    advertisementLabel_->setHidden(true);
    animationView_->addSubview(advertisementLabel_);

    installButton_ = std::make_shared<platform::ui::Button>(Rect((W - 110) / 2, 0, 110, 33));
    const platform::graphics::EdgeInsets caps{0, 15, 0, 15};
    installButton_->setBackgroundImage_forState(stretchable("btn_app_down.png", caps), platform::ui::kControlStateNormal);
    installButton_->setBackgroundImage_forState(stretchable("btn_app_down_pressed.png", caps),
                                                platform::ui::kControlStateHighlighted);
    // The page owns the button and the button owns this handler, so a strong pointer here would
    // form a cycle and the page would never be freed.
    std::weak_ptr<SPXFrameDownloadViewController> weakSelf = self();
    installButton_->addTarget_action_forControlEvents(
        weakSelf, "handleInstallButton:",
        [weakSelf](platform::ui::Control&, platform::ui::Event*) {
            if (auto page = weakSelf.lock()) page->handleInstallButton();
        },
        platform::ui::kControlEventTouchUpInside);
    installButton_->setHidden(true);
    animationView_->addSubview(installButton_);
    installImageView_ = std::make_shared<platform::ui::ImageView>(SPXSkinManager::classicImageWithName("list_icon_store_app_dl.png"));
    installImageView_->setFrame(Rect(0, 5, 24, 24));
    installButton_->addSubview(installImageView_);
    installButtonLabel_ = clearLabel();
    installButtonLabel_->setFont(UIFontSPXAdditions::boldTextFontOfSize(13));
    installButtonLabel_->setTextColor(Color::whiteColor());
    const std::string caption = SPXLocalizedString("Install AD app");
    installButtonLabel_->setText(caption);
    const float width = measure(caption, installButtonLabel_->font(), Size(100, 23)).width;
    // The caption starts at 27, which leaves 3 points after the 24-point icon, and is centred in
    // the 33-point button: (33 - 23) / 2 = 5.
    installButtonLabel_->setFrame(Rect(27, (33 - 23) / 2.0f, width, 23));
    installButton_->addSubview(installButtonLabel_);
}

float SPXFrameDownloadViewController::calculateScrollViewHeight() const { return scrollViewHeightUnderBars(); }

void SPXFrameDownloadViewController::showEndOfSaleView() { SPXPackDetailPageBase::showEndOfSaleView(); }

void SPXFrameDownloadViewController::viewWillAppear(bool animated) {
    SPXBaseViewController::viewWillAppear(animated);
    showEndOfSaleViewOnAppearance();
}

void SPXFrameDownloadViewController::viewWillDisappear(bool animated) {
    SPXBaseViewController::viewWillDisappear(animated);
    skipUpdateView_ = false;
}

// ---- Detail ----

void SPXFrameDownloadViewController::requestFrameDetailData() {
    // The page passes itself as the delegate, and the answer comes back through
    // client_didGetFrameSectionDetail_error.
    SPXClient::sharedClient()->getFrameSectionDetailWithDelegate_sectionId_apiType(self(), sectionId_, true);
}

// Ends the waiting state first, whatever the outcome, then handles three cases: an error, a reply
// without a detail, and a new detail that is stored and shown.
void SPXFrameDownloadViewController::client_didGetFrameSectionDetail_error(
    SPXClient&, const std::shared_ptr<SPXCamFrameSectionDetail>& detail, const std::optional<platform::foundation::Error>& error) {
    stopWaiting();
    auto list = SPXPostDecoList::sharedObject();
    if (error) {
        // A failed refresh is ignored while the shared list still holds a detail for this set, so
        // an error view does not replace usable content.
        if (list->frameSectionDetailInfo(sectionId_)) return;
        // A pack whose sale ended shows the end-of-sale view only.
        const int kind = detailErrorKind(*error);
        if (kind == 6)
            showEndOfSaleView();
        else
            showDetailError(listErrorView_, kind);
        return;
    }
    // Hidden before the detail is checked, so a reply with neither error nor detail clears an
    // earlier error view and otherwise leaves the page as it was.
    listErrorView_->setHidden(true);
    if (!detail) return;
    // Stored for later use: viewDidLoad of a new page and tapRefreshButton both look here before
    // they wait for the network.
    list->setFrameSectionDetailInfo(detail);
    frameDetailInfo_ = detail;
    setFrameDownloadType(detail->downloadType);
    presentDetail(false, false);
}

// Retries after an error. If the shared list has gained the detail in the meantime it is shown
// without a request; otherwise the page waits and asks again.
void SPXFrameDownloadViewController::tapRefreshButton() {
    if (auto known = SPXPostDecoList::sharedObject()->frameSectionDetailInfo(sectionId_)) {
        frameDetailInfo_ = known;
        setFrameDownloadType(known->downloadType);
        listErrorView_->setHidden(true);
        updateView();
        // Both checks can be called in a row because each acts only on its own sale types, so at
        // most one of them brings up a panel.
        checkTargetAppInstalledWithIsForceAinimation_withDelay(true, false);
        checkMustActionViewWithAnimation_delay(true, false);
        return;
    }
    startWaiting();
    requestFrameDetailData();
}

// False while no detail is loaded. A tap on the download button then passes this test and stops at
// the detail check in proceedFrameDownload.
bool SPXFrameDownloadViewController::isDownloadableDateExpired() const {
    return frameDetailInfo_ && downloadPeriodIsOver(frameDownloadType(), frameDetailInfo_->downloadableDate);
}

// ---- Content ----

void SPXFrameDownloadViewController::updateFrameInfoView() {
    // Read below without a null check, so this method may only be called once a detail is set;
    // updateView ensures that. The local copy also keeps the detail alive until the layout is
    // finished.
    const auto detail = frameDetailInfo_;
    const float W = viewSize_.width;
    const float boxWidth = frameInfoView_->frame().size.width;

    // Copied into plain values so that the picture callback below can use the colours without
    // holding on to the page or the detail.
    const std::uint32_t start = detail->backgroundColor, end = detail->endBackgroundColor;
    const auto logoURL = detail->representativeImageURL
                             ? platform::foundation::URL::URLWithString(*detail->representativeImageURL)
                             : std::nullopt;
    auto logo = TQURLImage::imageWithURL_scope(logoURL, std::string(kScope));
    // A picture already in memory is set directly together with its colours. Otherwise the colours
    // are applied by the callback when the picture arrives, and the callback is installed before
    // the load is requested so that it is in place for the result.
    if (logo && logo->image()) {
        logoImageButton_->setImage_forState(logo->image(), platform::ui::kControlStateNormal);
        setGradientColors(*logoImageButton_, start, end);
    } else {
        logoImageButton_->setUpdateCallback([start, end](TQURLImageButton& button, const TQURLImageButton::ImagePtr&) {
            setGradientColors(button, start, end);
            return true;
        });
        logoImageButton_->setURLImage(logo);
    }

    layoutSupplierAndName(*frameNameLabel_, detail->author, detail->sponsorLink, detail->name, W - 185, 1);
    // Each line is placed at the current positionY_ and then moves it on by its own height plus a
    // gap of 3, or 15 after the file size, so these three statements cannot be reordered without
    // moving the text.
    positionY_ += layoutPeriodLine(*availableTillLabel_,
                                   SPXStampDownloadProgressViewController::availableUntilText(
                                       detail->downloadableDate, "Stamp download page Available until"),
                                   boxWidth - 163) + 3;
    SPXSkinManager::setShopDetailPeriodLabel(validForLabel_);
    positionY_ += layoutPeriodLine(*validForLabel_, SPXStampDownloadProgressViewController::validForText(detail->availableDays),
                                   boxWidth - 163) + 3;
    positionY_ += layoutPeriodLine(*fileSizeLabel_, SPXStampDownloadProgressViewController::fileSizeText(detail->fileSize),
                                   W - 185) + 15;

    // Download type 0 gets no caption here, and layoutDownloadButton is told so through this flag.
    const bool manual = frameDownloadType() != 0;
    if (manual) {
        const auto state = SPXFrameSectionStateManager::sharedObject()->sectionStateInfo(detail->sectionId);
        // Any sign of a download, a status other than None or the running flag, rules out "Free
        // Download". A status of None with isDownloading set therefore reads "Downloading...".
        // That button is not disabled here: a tap on it opens the progress page again without
        // starting a second download.
        if (state->downloadStatus != SPXSectionDownloadStatusNone || state->isDownloading) {
            if (state->downloadStatus == SPXSectionDownloadStatusDownloaded) {
                downloadLabel_->setText(SPXLocalizedString("Downloaded"));
                downloadButton_->setEnabled(false);
            } else {
                downloadLabel_->setText(SPXLocalizedString("Downloading..."));
            }
        } else {
            downloadLabel_->setText(SPXLocalizedString("Free Download"));
        }
    }
    layoutDownloadButton(*frameInfoView_, manual);
}

void SPXFrameDownloadViewController::updateView() {
    // Redraw requests can come before the detail has arrived or the views exist, and both are
    // needed below.
    if (!frameDetailInfo_ || !scrollView_) return;
    updateFrameInfoView();
    layoutDescription(frameDetailInfo_->frameDescription);
    setupSampleAndFrameImages();
    layoutCopyright(frameDetailInfo_->copyright);
    scrollView_->setContentSize(Size(viewSize_.width, positionY_));
}

// Rebuilds the picture grid: samples in two columns, then frames in up to n columns, moving
// positionY_ past each row. Everything is made anew on each call, so the old buttons go first or
// they would pile up under the new ones.
void SPXFrameDownloadViewController::setupSampleAndFrameImages() {
    // Only direct children of the scroll view are examined, so the logo button inside
    // frameInfoView_ is kept.
    for (const auto& sub : scrollView_->subviews())
        if (std::dynamic_pointer_cast<TQURLImageButton>(sub)) sub->removeFromSuperview();
    sampleButtons_.clear();
    frameButtons_.clear();
    const auto& detail = *frameDetailInfo_;
    const float W = viewSize_.width;
    const int n = std::max(1, maxRepresentativeFrames());
    // Spreads n columns of 137 points between two 20-point margins, with the gap capped at 20. For
    // W = 320 and n = 2 it is (320 - 40 - 274) / 1 = 6; for W = 375 it would be 61 and is capped.
    // With one column the division by n - 1 is avoided.
    const float gap = n > 1 ? std::min(20.0f, (W - 40 - 137.0f * n) / (n - 1)) : 20.0f;
    // An exact comparison is fine here, since the cap hands back this very 20. A capped gap means
    // there is room to spare, so the frames take the larger sample size instead of 137 by 103.
    const bool wide = gap == 20.0f;
    // Half the width between the margins, less the gap. For W = 375 that is (335 - 21) / 2 = 157,
    // and the height keeps the 137:103 ratio, about 118. s is the resulting scale, about 1.15, and
    // also stretches some of the row gaps.
    const float sw = (W - 40 - (gap + 1)) / 2;
    const float sh = sw * 103 / 137;
    const float s = sh / 103;

    std::string type = detail.sampleImageType.value_or("");
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // a plain char outside ASCII may have.
    std::transform(type.begin(), type.end(), type.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const auto& samples = detail.sampleImageList;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // For set 42, sample value 7 and type "ABC" the path ends in /frame/42/7_abc.jpg. Without
        // a type it ends in 7_.jpg.
        const auto url = platform::foundation::URL::URLWithString(SPXClient::getBaseResURL() + "/frame/" +
                                                                  std::to_string(sectionId_) + "/" +
                                                                  samples[i].stringValue() + "_" + type + ".jpg");
        // For W = 375 the two columns start at 20 and 198, so the right one ends at 355, again 20
        // from the edge.
        const float x = 20 + static_cast<float>(i % 2) * (gap + 1 + sw);
        // The tag, 10 plus the sample's index, is what handleSampleImage later passes on to tell
        // which picture was tapped. It also differs from -1, so these buttons get no gradient and
        // the two colours of 0 are unused.
        sampleButtons_.push_back(setupUrlImageButton(Rect(x, positionY_, sw, sh), url, 0, 0, true,
                                                     10 + static_cast<std::int64_t>(i)));
        // A last sample alone in its row still takes its row, so the frames start below it.
        if (i % 2 == 1 || i + 1 == samples.size()) positionY_ += sh + (wide ? 10 * s : 10);
    }

    int column = 0;
    for (const auto& frame : detail.frameList) {
        // An empty entry takes no cell, so the following frame moves up into its place.
        if (!frame) continue;
        Rect rect = wide ? Rect(20 + column * (gap + sw), positionY_, sw, sh)
                         : Rect(20 + column * (gap + 137), positionY_, 137, 103);
        // The first two columns sit one point further left: with a gap of 6 they start at 19 and
        // 162.
        if (column < 2) rect.origin.x -= 1;
        frameButtons_.push_back(setupUrlImageButton(rect, frame->combineHorizontalBigURL(), frame->backgroundColor,
                                                    frame->endBackgroundColor, false, -1));
        // A full row moves the offset on by the frame height plus 8, which is 103 + 8 = 111 at the
        // fixed size, and the count starts again at the left.
        if ((column + 1) % n == 0) {
            positionY_ += wide ? sh + 8 * s : 111;
            column = 0;
        } else {
            ++column;
        }
    }
    // Closes the grid. If the last row was full, the loop has already moved below it and only a
    // margin of 10 is due; this also covers a set without frames. A partly filled row has not been
    // counted yet: three frames with n = 2 leave one over, so its height is added along with the
    // margin.
    if (frameButtons_.size() % static_cast<std::size_t>(n) == 0)
        positionY_ += 10;
    else
        positionY_ += wide ? sh + 10 : 113;
}

// Makes one picture button and adds it to the scroll view. A tag of -1 marks a frame, which gets
// the gradient in its own colours; samples are the clickable ones.
std::shared_ptr<TQURLImageButton> SPXFrameDownloadViewController::setupUrlImageButton(
    const Rect& frame, const std::optional<platform::foundation::URL>& url, std::uint32_t start, std::uint32_t end,
    bool clickable, std::int64_t tag) {
    auto button = std::make_shared<TQURLImageButton>(frame);
    button->setAdjustsImageWhenHighlighted(false);
    button->setContentHorizontalAlignment(platform::ui::ControlContentHorizontalAlignment::Fill);
    button->setContentVerticalAlignment(platform::ui::ControlContentVerticalAlignment::Fill);
    button->setTag(tag);
    // Images fade in as they arrive.
    button->setUpdateCallback([](TQURLImageButton& target, const TQURLImageButton::ImagePtr&) {
        // The completion sets full opacity whatever its flag says, so a fade that is cut short
        // still ends with a visible picture.
        auto layer = target.layer();
        platform::ui::View::animateWithDuration_delay_options_animations_completion(
            0.5, 0, 0, [layer] { layer->setOpacity(1); }, [layer](bool) { layer->setOpacity(1); });
        return true;
    });
    if (clickable) {
        // Held weakly for the same reason as in the install button: the page owns the button
        // through sampleButtons_.
        std::weak_ptr<SPXFrameDownloadViewController> weakSelf = self();
        button->addTarget_action_forControlEvents(
            weakSelf, "handleSampleImage:",
            [weakSelf](platform::ui::Control& sender, platform::ui::Event*) {
                if (auto page = weakSelf.lock()) page->handleSampleImage(static_cast<platform::ui::Button&>(sender));
            },
            platform::ui::kControlEventTouchUpInside);
    }
    scrollView_->addSubview(button);
    auto urlImage = TQURLImage::imageWithURL_scope(url, std::string(kScope));
    // A picture already in memory appears at once, without a fade. Otherwise the button starts
    // fully transparent, its gradient included because that is a sublayer, and the update callback
    // brings both in together.
    if (urlImage && urlImage->image()) {
        button->layer()->setOpacity(1);
        button->setImage_forState(urlImage->image(), platform::ui::kControlStateNormal);
    } else {
        button->layer()->setOpacity(0);
        button->setURLImage_placeholderImage(urlImage, nullptr);
    }
    if (tag == -1) {
        addGradient(*button);
        setGradientColors(*button, start, end);
    }
    return button;
}

// ---- Download ----

void SPXFrameDownloadViewController::setDownloadButtonEnabled(bool enabled) {
    SPXPackDetailPageBase::setDownloadButtonEnabled(enabled);
}

void SPXFrameDownloadViewController::handleDownloadButton() {
    // Logged before any check, so taps that are then refused for lack of network or an ended sale
    // are counted too.
    TapsyTracker::didClickWithAreaId_action_documentId(std::string("cmr_fdl"), std::string("select"),
                                                       std::to_string(sectionId_));
    if (!SPXReachability::sharedSPXReachability()->m_connect()) {
        showNetworkErrorHint();
        return;
    }
    if (isDownloadableDateExpired()) {
        SPXCustomAlertView::init()->showMessage_animated(SPXLocalizedString(kEndOfSaleMessage), true);
        return;
    }
    proceedFrameDownload();
}

// Shows the progress page on every call but starts the download only if none is recorded, so the
// same path also serves to reopen the page while a download runs.
void SPXFrameDownloadViewController::proceedFrameDownload() {
    if (!frameDetailInfo_) return;
    auto progress = std::make_shared<SPXFrameDownloadProgressViewController>(frameDetailInfo_);
    progress->setBackgroundColor(backgroundColor().value_or(0));
    progress->setEndBackgroundColor(endBackgroundColor().value_or(0));
    auto navigation = SPXBaseNavigationController::initWithRootViewController(progress);
    SPXSkinManager::setCommonNavigationTitleBar(navigation->navigationBar());
    presentViewController_animated_completion(navigation, true);
    const auto state = SPXFrameSectionStateManager::sharedObject()->sectionStateInfo(frameDetailInfo_->sectionId);
    // The exact opposite of the test that picks the caption in updateFrameInfoView, so a download
    // starts only in the "Free Download" state; the two conditions have to be changed together.
    if (state->downloadStatus == SPXSectionDownloadStatusNone && !state->isDownloading) {
        SPXManualFrameDownloadManager::defaultManager()->startDownload_resId(frameDetailInfo_->frameZIPURL(),
                                                                              frameDetailInfo_->sectionId);
        // Sent only along with a real start, so reopening the progress page does not report the
        // same download again.
        SPXClient::sharedClient()->sendSectionDownloadEvent_logType(frameDetailInfo_->sectionId, 1);
    }
}

void SPXFrameDownloadViewController::updateDownloadButton(int status) { updateDownloadButtonOnMain(status); }

// ---- Missions ----

void SPXFrameDownloadViewController::updateAdvertisementViewWithType(std::int32_t type) {
    if (!frameDetailInfo_) return;
    const float W = viewSize_.width;
    std::optional<std::string> text;
    if (type == SPXSponsorMissionTypeMustSee || type == SPXSponsorMissionTypeMustReview)
        text = frameDetailInfo_->appDescription;
    else if (frameDetailInfo_->appAdvertisementInfo)
        text = frameDetailInfo_->appAdvertisementInfo->appDescription;
    const Size textSize = measure(text, advertisementLabel_->font(), Size(W, 100));
    Rect label = advertisementLabel_->frame();
    label.size.height = textSize.height;
    advertisementLabel_->setFrame(label);
    advertisementLabel_->setText(text.value_or(""));

    const std::string caption = missionButtonCaption(type);
    const float tw = measure(caption, UIFontSPXAdditions::boldTextFontOfSize(13), Size(200, 23)).width;
    Rect button = installButton_->frame();
    // The 63 points are 27 for the icon and its gap plus 18 on either side. A caption 60 wide
    // gives a button of 123, with the icon at 18 and the caption at 45. One 40 wide would need
    // only 103, so the minimum of 110 applies and the icon moves to 21.5.
    button.size.width = std::max(110.0f, tw + 63);
    button.origin.x = (W - button.size.width) / 2;
    // The button sits 8 below the text: with the label at 15 and a text 30 high it starts at 53.
    button.origin.y = label.origin.y + label.size.height + 8;
    installButton_->setFrame(button);
    Rect icon = installImageView_->frame();
    icon.origin.x = (button.size.width - (tw + 27)) / 2;
    installImageView_->setFrame(icon);
    Rect captionFrame = installButtonLabel_->frame();
    captionFrame.origin.x = icon.origin.x + 27;
    captionFrame.size.width = tw;
    installButtonLabel_->setFrame(captionFrame);
    installButtonLabel_->setText(caption);

    // Called last because it is given the button's final frame, the lowest item laid out here.
    fitMissionPanel(button);
}

void SPXFrameDownloadViewController::showMissionPanel(std::int32_t type, bool force, bool delay) {
    // The text and button are laid out before the slide, so the panel comes in with the contents
    // of this mission.
    updateAdvertisementViewWithType(type);
    slideMissionPanelIn(force, delay, calculateScrollViewHeight());
}

// Offers the app mission unless it is not needed: it stops without a detail, for a set already
// downloaded and for other sale types. If the app is present, the download button is enabled and
// the install button disabled; if not, the panel is shown and the download button is left as it
// is.
void SPXFrameDownloadViewController::checkTargetAppInstalledWithIsForceAinimation_withDelay(bool force, bool delay) {
    if (!frameDetailInfo_) return;
    const auto state = SPXFrameSectionStateManager::sharedObject()->sectionStateInfo(frameDetailInfo_->sectionId);
    if (state->downloadStatus == SPXSectionDownloadStatusDownloaded) return;
    if (saleType() != "APP_ADVERTISEMENT") return;
    const auto& info = frameDetailInfo_->appAdvertisementInfo;
    const auto url = platform::foundation::URL::URLWithString(
        (info ? info->appInstallationCheckId.value_or("") : std::string()) + "://");
    if (url && platform::ui::Application::sharedApplication().canOpenURL(*url)) {
        installButton_->setEnabled(false);
        setDownloadButtonEnabled(true);
        return;
    }
    showMissionPanel(SPXSponsorMissionTypeAppAdvertisement, force, delay);
    installButton_->setEnabled(true);
}

void SPXFrameDownloadViewController::checkMustActionViewWithAnimation_delay(bool force, bool delay) {
    if (!frameDetailInfo_) return;
    const auto type = saleType();
    const bool mustSee = type == "MUST_SEE";
    if (!mustSee && type != "MUST_REVIEW") return;
    const auto state = SPXFrameSectionStateManager::sharedObject()->sectionStateInfo(frameDetailInfo_->sectionId);
    // The lambda captures local variables by reference, so applyMustMission has to call it before
    // returning and must not store it.
    applyMustMission(mustSee, mustSee ? state->isMustSeeDone : state->isMustReviewDone,
                     state->downloadStatus == SPXSectionDownloadStatusDownloaded, [&] {
                         showMissionPanel(mustSee ? SPXSponsorMissionTypeMustSee : SPXSponsorMissionTypeMustReview,
                                          force, delay);
                     });
}

// Carries out the mission behind the panel's button. Any sale type other than the two must
// missions takes the store branch and ends there; the must missions record progress and open a
// page inside the app.
void SPXFrameDownloadViewController::handleInstallButton() {
    if (!frameDetailInfo_) return;
    const auto type = saleType();
    const std::string document = std::to_string(sectionId_);
    const bool mustSee = type == "MUST_SEE";
    const bool mustReview = type == "MUST_REVIEW";
    auto& application = platform::ui::Application::sharedApplication();
    if (!mustSee && !mustReview) {
        TapsyTracker::didClickWithAreaId_action_documentId(std::string("cmr_fdl"), std::string("installbutton"), document);
        const auto& info = frameDetailInfo_->appAdvertisementInfo;
        if (const auto url = appStoreURL(info ? info->appInstallationCheckId : std::nullopt,
                                         info ? info->appDownloadId : std::nullopt))
            application.openURL(*url);
        return;
    }
    // The callback records the mission under the flag that checkMustActionViewWithAnimation_delay
    // reads and saves the states at once, so the result does not depend on the page being closed
    // properly. It captures the page by plain pointer and so must run while the page is alive.
    const auto url = takeMustMission("cmr_fdl", mustSee, frameDetailInfo_->mustURL, [this, mustSee] {
        auto states = SPXFrameSectionStateManager::sharedObject();
        auto state = states->sectionStateInfo(frameDetailInfo_->sectionId);
        if (mustSee)
            state->isMustSeeDone = true;
        else
            state->isMustReviewDone = true;
        states->saveFrameSectionState();
    });
    // Without an address no browser is opened and finishMustSee is not called.
    if (!url) return;
    auto browser = SPXWebViewController::initWithURL(*url);
    std::weak_ptr<SPXFrameDownloadViewController> weakSelf = self();
    // Runs as the completion of presenting the browser, so it is tied to the browser being shown
    // and not to its being closed. Despite its name, finishMustSee is called for review missions
    // as well.
    presentViewController_animated_completion(browser, true, [weakSelf] {
        if (auto page = weakSelf.lock()) page->finishMustSee();
    });
}

void SPXFrameDownloadViewController::didEnterBackgroundNotification() { hideForBackground(); }

void SPXFrameDownloadViewController::willEnterForegroundNotification() { returnFromBackground(); }

// ---- Samples and other actions ----

void SPXFrameDownloadViewController::handleSampleImage(platform::ui::Button& sender) {
    // The tag is passed on unchanged: the third sample sends 12, and the offset of 10 is not
    // removed here.
    if (frameDetailInfo_) presentSamples("frame", frameDetailInfo_->sampleImageList, sender.tag());
}

void SPXFrameDownloadViewController::handleHomepageButton() {
    if (frameDetailInfo_) SPXShopDetailSponsor::openHomepage(*this, frameDetailInfo_->sponsorLink);
}

// Saves the states and tells the delegate, if there is one, before the page goes away. Only a call
// with a button dismisses the page; a null sender gets the saving and the notice alone.
void SPXFrameDownloadViewController::tapCloseButton(platform::ui::Button* sender) {
    SPXFrameSectionStateManager::sharedObject()->saveFrameSectionState();
    if (auto target = delegate()) target->frameDownloadViewControllerTapClose(this);
    if (sender) dismissPage();
}

void SPXFrameDownloadViewController::tapTitleButton() {
    scrollToTop();
}

void SPXFrameDownloadViewController::updateSectionNewMark(const SPXCamFrameSection& section) {
    // Changes the shared state in memory only; it is written out with the next
    // saveFrameSectionState, for example when the page is closed. The section may be a different
    // one from the page's own set.
    SPXFrameSectionStateManager::sharedObject()->sectionStateInfo(section.sectionId)->sectionNewMarkDate = section.newmarkDate;
}
