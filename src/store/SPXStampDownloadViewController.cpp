/*
 * Shows the detail page of one stamp set, offers its download and runs the sponsor missions that
 * can come before it. A cached detail is shown at once and then refreshed by a request; the answer
 * replaces stampDetailInfo_, updates the cache and may lead to a second request for related
 * series. Each redraw goes through updateView, whose steps run from top to bottom and push the
 * shared positionY_ downwards, so their order is the order on screen. A download is handed to the
 * shared manager while a progress page is presented over this one.
 */
#include "store/SPXStampDownloadViewController.h"

#include "store/SPXShopDetailSponsor.h"

#include <algorithm>
#include <cctype>

#include "catalogue/SPXAppADInfo.h"
#include "catalogue/SPXCamStampModels.h"
#include "catalogue/SPXCamStoreList.h"
#include "catalogue/SPXPostDecoList.h"
#include "catalogue/SPXSectionDetailCache.h"
#include "catalogue/SPXSectionStateManager.h"
#include "foundation/NSStringSPXAdditions+Drawing.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXUtility.h"
#include "foundation/UIColorSPXAdditions.h"
#include "foundation/UIImageSPXAdditions.h"
#include "foundation/UIInterfaceSPXAdditions.h"
#include "net/SPXClient.h"
#include "net/SPXReachability.h"
#include "net/TQURLImage.h"
#include "net/TQURLImageButton.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScrollView.h"
#include "skin/SPXSkinManager+Common.h"
#include "skin/SPXSkinManager.h"
#include "stats/TapsyTracker.h"
#include "store/SPXManualStampDownloadManager.h"
#include "store/SPXSkinManager+Store.h"
#include "store/SPXStampDownloadProgressViewController.h"
#include "store/SPXStampProductCell.h"
#include "ui/SPXBaseNavigationController.h"
#include "ui/SPXCustomAlertView.h"
#include "ui/SPXStampListErrorView.h"
#include "ui/SPXWebViewController.h"

using platform::graphics::Color;
using platform::graphics::Rect;
using platform::graphics::Size;
using platform::ui::Label;

namespace {

constexpr const char* kEndOfSaleMessage = "These stamps cannot be downloaded as they are no longer available.";
constexpr const char* kScope = "TQURLImage/Stamp";

// Makes a stretchable one-colour image for button backgrounds. The result is null when no colour
// image could be made, and callers pass it on as it is.
std::shared_ptr<platform::graphics::Image> fillImage(std::uint32_t colour) {
    auto image = UIImageSPXAdditions::colorImage(UIColorSPXAdditions::colorWithRGB(colour));
    return image ? image->resizableImageWithCapInsets(platform::graphics::EdgeInsets{5, 5, 5, 5}) : nullptr;
}

}  // namespace

SPXStampDownloadViewController::SPXStampDownloadViewController(std::int64_t sectionId,
                                                               std::optional<std::string> saleType)
    : SPXPackDetailPageBase(sectionId), stampSaleType_(std::move(saleType)) {
    // White is the starting colour; openers that know the set's own colour replace it before the
    // view loads, because viewDidLoad paints the logo background from it.
    setBackgroundColor(0xFFFFFF);
}

SPXStampDownloadViewController::~SPXStampDownloadViewController() = default;

std::shared_ptr<SPXStampDownloadViewController> SPXStampDownloadViewController::stampDownloadViewControllerForPageIndex_sectionList_delegate(
    std::int64_t pageIndex, const std::vector<std::shared_ptr<SPXCamStampSection>>& sectionList,
    const std::shared_ptr<SPXStampDownloadViewControllerDelegate>& delegate) {
    // An index outside the list and an empty slot both give a null page, so callers must test the
    // result. The sign is checked before the index is used to read the vector.
    if (pageIndex < 0 || pageIndex >= static_cast<std::int64_t>(sectionList.size()) || !sectionList[pageIndex])
        return nullptr;
    const auto& entry = *sectionList[pageIndex];
    auto page = std::make_shared<SPXStampDownloadViewController>(entry.sectionId, entry.saleType);
    page->setBackgroundColor(entry.backgroundColor);
    page->setDelegate(delegate);
    page->setStampDownloadType(entry.downloadType);
    // pageIndex_ and isPageView_ have to be set before the view loads: viewDidLoad leaves out the
    // navigation bar when isPageView_ is true.
    page->pageIndex_ = pageIndex;
    page->isPageView_ = true;
    return page;
}

std::int32_t SPXStampDownloadViewController::maxRepresentativeStamps() {
    // Counts how many stamps fit in one row. A width of 320 gives 288 / 72 = 4 and a width of 414
    // gives 382 / 72 = 5 after cutting the fraction. The value is worked out on the first call and
    // kept for the life of the process, so a later change of screen width has no effect on it.
    static const std::int32_t count = static_cast<std::int32_t>((SPXUtility::screenWidth() - 20 - 12) / 72);
    return count;
}

std::shared_ptr<SPXStampDownloadViewController> SPXStampDownloadViewController::self() {
    // shared_from_this needs a shared_ptr that already owns the page, so this cannot be used in
    // the constructor. That is why callbacks and delegates are connected in viewDidLoad and later.
    return std::static_pointer_cast<SPXStampDownloadViewController>(shared_from_this());
}

void SPXStampDownloadViewController::updateDetailView() { updateView(); }

std::optional<std::int64_t> SPXStampDownloadViewController::detailSectionId() const {
    // The id comes from the loaded detail, not from sectionId_, so it stays empty until a detail
    // has been cached or received.
    return stampDetailInfo_ ? std::optional<std::int64_t>(stampDetailInfo_->sectionId) : std::nullopt;
}

void SPXStampDownloadViewController::checkAppMission(bool force, bool delay) {
    checkTargetAppInstalledWithIsForceAinimation_withDelay(force, delay);
}

void SPXStampDownloadViewController::checkMustMission(bool force, bool delay) {
    checkMustActionViewWithAnimation_delay(force, delay);
}

// ---- Building ----

void SPXStampDownloadViewController::viewDidLoad() {
    SPXBaseViewController::viewDidLoad();
    auto root = view();
    SPXSkinManager::setShopDetailBackgroundColor(root);
    viewSize_ = SPXUtility::screenBoundsFixedToPortraitOrientation().size;
    skipUpdateView_ = false;
    using Page = SPXStampDownloadViewController;
    if (!isPageView_)
        setupNavigationBar("Stamp Details", 77, 0.5556f, weakAction(self(), &Page::tapCloseButton),
                           weakAction(self(), &Page::tapTitleButton));

    setupIndicatorView();
    setupEndOfSaleView(kEndOfSaleMessage, 15, "tapOkButton", weakAction(self(), &Page::tapOkButton));
    stampListErrorView_ = SPXStampListErrorView::initWithFrame_delegate(
        Rect(0, 0, viewSize_.width, viewSize_.height - 44),
        std::static_pointer_cast<SPXStampListErrorViewDelegate>(self()));
    stampListErrorView_->setHidden(true);
    root->addSubview(stampListErrorView_);

    scrollView_ = std::make_shared<platform::ui::ScrollView>(Rect(0, 0, viewSize_.width, viewSize_.height - 44));
    // The height of 1000 is provisional; updateView replaces it with the real end of the content
    // once a detail is known.
    scrollView_->setContentSize(Size(viewSize_.width, 1000));
    root->addSubview(scrollView_);
    // The mission panel is built before any detail is presented, because the mission checks use
    // its label and buttons.
    setupAdvertisementView();
    stampInfoView_ = std::make_shared<platform::ui::ImageView>(Rect(10, 10, viewSize_.width - 20, 202));
    SPXSkinManager::setShopDetailContentBox(stampInfoView_);
    stampInfoView_->setUserInteractionEnabled(true);
    scrollView_->addSubview(stampInfoView_);

    // The logo sits inside the info box, so its coordinates count from the box, which itself
    // starts at (10, 10) in the scroll view.
    logoImageView_ = std::make_shared<TQURLImageButton>(Rect(18, 18, 120, 120));
    logoImageView_->setBackgroundColor(Color::clear());
    logoImageView_->setBackgroundImage_forState(fillImage(pageBackgroundColor()), platform::ui::kControlStateNormal);
    logoImageView_->setAdjustsImageWhenHighlighted(false);
    logoImageView_->imageView()->setContentMode(platform::ui::ContentMode::ScaleAspectFit);
    logoImageView_->setShowIndicator_indicatorStyle(true, platform::ui::ActivityIndicatorViewStyle::Gray);
    stampInfoView_->addSubview(logoImageView_);
    setupInfoBoxLabels(*stampInfoView_, stampNameLabel_, weakAction(self(), &Page::tapHomepageButton),
                       "tapDownloadButton", weakAction(self(), &Page::tapDownloadButton));
    setupDescriptionAndCopyright();
    observeNotifications();

    // With a cached detail the page is filled without a waiting indicator. The request at the end
    // is sent in both cases, so the cached content is only shown until a newer answer arrives.
    if (auto cached = SPXPostDecoList::sharedObject()->sectionDetailCache().sectionDetailInfo(sectionId_)) {
        stampDetailInfo_ = cached;
        setStampDownloadType(cached->downloadType);
        // The stored series are loaded only if the detail says that series exist; otherwise
        // seriesList_ stays empty and setupSeriesStamp draws nothing.
        if (cached->isExistSeries) seriesList_ = SPXSectionDetailCache::loadSeriesStampList(sectionId_);
        presentDetail(false, SPXUtility::deviceType() == 5);
    } else {
        startWaiting();
    }
    requestStampDetailData();
}

void SPXStampDownloadViewController::viewWillAppear(bool animated) {
    SPXBaseViewController::viewWillAppear(animated);
    showEndOfSaleViewOnAppearance();
}

void SPXStampDownloadViewController::viewWillDisappear(bool animated) {
    SPXBaseViewController::viewWillDisappear(animated);
    skipUpdateView_ = false;
}

// ---- Detail ----

void SPXStampDownloadViewController::requestStampDetailData() {
    SPXClient::sharedClient()->getStampSectionDetailWithDelegate_sectionId_apiType(self(), sectionId_, true);
}

void SPXStampDownloadViewController::client_didGetStampSectionDetail_error(
    SPXClient&, const std::shared_ptr<SPXCamStampSectionDetail>& detail, const std::optional<platform::foundation::Error>& error) {
    // Waiting ends before any branch below, so success, failure and an answer without a detail all
    // leave the waiting state.
    stopWaiting();
    auto& cache = SPXPostDecoList::sharedObject()->sectionDetailCache();
    if (error) {
        // With a cached detail a failed refresh is dropped without a message, and the page keeps
        // what it shows.
        if (cache.sectionDetailInfo(sectionId_)) return;
        // A pack whose sale ended shows the end-of-sale view under the error view's kind 6.
        const int kind = detailErrorKind(*error);
        if (kind == 6) showEndOfSaleView();
        showDetailError(stampListErrorView_, kind);
        return;
    }
    if (detail) {
        stampDetailInfo_ = detail;
        // The download type in the answer overrides the one the opener passed in. It is set before
        // the detail is presented because updateStampInfoView uses it to choose the state of the
        // download button.
        setStampDownloadType(detail->downloadType);
        cache.setSectionDetailInfo(detail);
        // A set that no longer has series loses both the stored list and the one in memory.
        // Without this the old rows would be drawn again by the next updateView.
        if (!detail->isExistSeries) {
            SPXSectionDetailCache::removeSerieseStampList(sectionId_);
            seriesList_.reset();
        }
        // When presentDetail returns false the method stops here: the error view is left as it is
        // and no series are requested.
        if (!presentDetail(false, false)) return;
    }
    stampListErrorView_->setHidden(true);
    // Series are requested only after the detail has been presented, since the detail tells
    // whether there are any. Their answer triggers a full redraw of its own.
    if (stampDetailInfo_ && stampDetailInfo_->isExistSeries) requestSeriesStampData();
}

bool SPXStampDownloadViewController::isDownloadableDateExpired() const {
    // Without a detail the answer is false, so tapDownloadButton goes on to proceedStampDownload,
    // which then returns because it has no detail either.
    return stampDetailInfo_ && downloadPeriodIsOver(stampDownloadType(), stampDetailInfo_->downloadableDate);
}

// ---- Content ----

void SPXStampDownloadViewController::updateStampInfoView() {
    const auto& detail = stampDetailInfo_;
    if (!detail || !stampInfoView_) return;
    // T is the width of the text column beside the logo. On a screen 320 points wide it is 135;
    // the size line starts at x = 153 and so ends at 288, inside the 300-point box.
    const float T = SPXUtility::screenWidth() - 185;
    const float boxWidth = stampInfoView_->frame().size.width;

    std::optional<platform::foundation::URL> logo;
    // The type of the first stamp decides where the logo comes from. If it is not 0, the logo is
    // the thumbnail of the first stamp whose name occurs in the representative image URL, or of
    // the first stamp if no name matches. If it is 0, or the list is empty, the representative
    // image itself is used.
    if (!detail->stampList.empty() && detail->stampList.front() && detail->stampList.front()->type != 0) {
        std::shared_ptr<SPXCamStampV2> chosen = detail->stampList.front();
        for (const auto& stamp : detail->stampList)
            if (stamp && stamp->name && detail->representativeImageURL &&
                detail->representativeImageURL->find(*stamp->name) != std::string::npos) {
                chosen = stamp;
                break;
            }
        logo = chosen->thumbnailURL();
    } else if (detail->representativeImageURL) {
        logo = platform::foundation::URL::URLWithString(*detail->representativeImageURL);
    }
    logoImageView_->setURLImage(TQURLImage::imageWithURL_scope(logo, std::string(kScope)));

    layoutSupplierAndName(*stampNameLabel_, detail->author, detail->sponsorLink, detail->name, T, 0.5f);
    // Each line adds its measured height plus 3 points to positionY_, so a text that wraps moves
    // the lines below it. The texts come from the progress page's static functions, which keeps
    // the wording the same on both pages.
    positionY_ += layoutPeriodLine(*availableTillLabel_, SPXStampDownloadProgressViewController::availableUntilText(*detail),
                                   boxWidth - 163) + 3;
    SPXSkinManager::setShopDetailPeriodLabel(validForLabel_);
    positionY_ += layoutPeriodLine(*validForLabel_, SPXStampDownloadProgressViewController::validForText(detail->availableDays),
                                   boxWidth - 163) + 3;
    // The size line is measured as it is drawn: in the label's own font, at its width, wrapping
    // by word (measured in another font or width its end was cut off; wrapped by character the
    // size itself was split).
    const std::string sizeText = SPXStampDownloadProgressViewController::fileSizeText(detail->fileSize);
    const Size sizeLine = NSStringSPXAdditions::compatibleSizeWithFont_constrainedToSize_lineBreakMode(
        sizeText, fileSizeLabel_->font(), Size(T, 100), platform::graphics::LineBreakMode::WordWrapping);
    fileSizeLabel_->setText(sizeText);
    fileSizeLabel_->setFrame(Rect(153, positionY_, T, sizeLine.height));
    positionY_ += sizeLine.height + 15;

    // The download label is given a text only when the download type is not 0; type 0 goes to
    // layoutDownloadButton with manual set to false.
    const bool manual = stampDownloadType() != 0;
    if (manual) {
        const auto state = SPXSectionStateManager::sharedObject()->sectionStateInfo(detail->sectionId);
        // The finished state is tested first and also disables the button. While a download is
        // running only the caption changes, so a tap can still open the progress page for it.
        if (state->downloadStatus == SPXZipDownloadStatusDownloaded) {
            downloadLabel_->setText(SPXLocalizedString("Downloaded"));
            downloadButton_->setEnabled(false);
        } else if (state->isDownloading) {
            downloadLabel_->setText(SPXLocalizedString("Downloading..."));
        } else {
            downloadLabel_->setText(SPXLocalizedString("Free Download"));
        }
    }
    layoutDownloadButton(*stampInfoView_, manual);
}

// The steps must stay in this order because each one starts at the positionY_ left by the one
// before. The last value becomes the scrollable height, so content added after setContentSize
// could not be scrolled to. This runs again for each new detail or series list, so the steps that
// add views first remove their old ones.
void SPXStampDownloadViewController::updateView() {
    if (!stampDetailInfo_) return;
    updateStampInfoView();
    layoutDescription(stampDetailInfo_->stampDescription);
    setupSampleAndStampImages();
    layoutCopyright(stampDetailInfo_->copyright);
    setupSeriesStamp();
    scrollView_->setContentSize(Size(viewSize_.width, positionY_));
}

void SPXStampDownloadViewController::setupSampleAndStampImages() {
    // The buttons of the previous pass are taken out of the scroll view before the vectors are
    // cleared; clearing alone would leave them on screen under the new ones.
    for (const auto& button : sampleButtons_) button->removeFromSuperview();
    for (const auto& button : stampButtons_) button->removeFromSuperview();
    sampleButtons_.clear();
    stampButtons_.clear();
    const auto& detail = *stampDetailInfo_;
    const float screen = SPXUtility::screenWidth();
    const int n = maxRepresentativeStamps();
    // The gap spreads n stamps of 65 points between margins of 20. With a width of 375 and n = 4
    // it is (375 - 40 - 260) / 3 = 25, so the last stamp starts at 290 and ends at 355. The test
    // for n > 1 prevents a division by zero.
    const float gap = n > 1 ? (screen - 40 - 65.0f * n) / (n - 1) : 0;
    // Two samples share a row, separated by the stamp gap plus 1. With a gap of 25 on a width of
    // 375 each is (335 - 26) / 2 = 154.5 wide, and the height follows at a ratio of 103 to 137.
    const float sampleWidth = (screen - 40 - (gap + 1)) / 2;
    const float sampleHeight = sampleWidth * 103 / 137;

    std::string type = detail.sampleImageType.value_or("");
    // The type becomes part of the file name in lower case: name "3" with type "A" gives 3_a.jpg.
    // The parameter is an unsigned char because tolower is undefined for negative values other
    // than EOF.
    std::transform(type.begin(), type.end(), type.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const auto& samples = detail.sampleImageList;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const std::string name = samples[i].stringValue();
        const auto url = platform::foundation::URL::URLWithString(SPXClient::getBaseResURL() + "/stamp/" +
                                                                  std::to_string(sectionId_) + "/" + name + "_" + type + ".jpg");
        const float x = 20 + static_cast<float>(i % 2) * (gap + 1 + sampleWidth);
        // Sample tags start at 10, so the third sample carries 12. handleSampleImage passes this
        // tag on unchanged, so the numbering here has to stay in step with what presentSamples
        // expects.
        sampleButtons_.push_back(setupUrlImageButton(Rect(x, positionY_, sampleWidth, sampleHeight), url, 0xFFFFFF, true,
                                                     10 + static_cast<std::int64_t>(i)));
        // The position moves down after the right-hand sample, or after the last one if it stands
        // alone on the left. Five samples therefore take three rows.
        if (i % 2 == 1 || i + 1 == samples.size()) positionY_ += sampleHeight + 10;
    }

    const bool white = pageBackgroundColor() == 0xFFFFFF;
    // Rows are 4 points further apart on a coloured page, where the first two columns also move 1
    // point to the left.
    const float step = white ? 70 : 74;
    int column = 0;
    for (const auto& stamp : detail.stampList) {
        // An empty entry is passed over without using up a column, so the remaining stamps close
        // up.
        if (!stamp) continue;
        const float dx = white || column >= 2 ? 0 : -1;
        stampButtons_.push_back(setupUrlImageButton(Rect(20 + column * (gap + 65) + dx, positionY_, 65, 65),
                                                    stamp->thumbnailURL(), white ? 0xFFFFFF : stamp->backgroundColor,
                                                    false, -1));
        if (++column == n) {
            positionY_ += step;
            column = 0;
        }
    }
    // Full rows have already moved the position inside the loop, so this adds room only for a row
    // left unfinished. Nine stamps with n = 4 on a white page take 70 + 70 + 80 = 220 points;
    // eight take 140. Testing n first prevents a remainder by zero.
    if (n > 0 && detail.stampList.size() % static_cast<std::size_t>(n) != 0) positionY_ += 80;
}

std::shared_ptr<TQURLImageButton> SPXStampDownloadViewController::setupUrlImageButton(
    const Rect& frame, const std::optional<platform::foundation::URL>& url, std::uint32_t colour, bool clickable,
    std::int64_t tag) {
    auto button = std::make_shared<TQURLImageButton>(frame);
    button->setAdjustsImageWhenHighlighted(false);
    // An image that arrives later is made transparent, set, and then faded in over half a second.
    // An image that is already loaded takes the branch further down and appears at once, so a
    // redraw does not make the whole page flicker.
    button->setUpdateCallback([](TQURLImageButton& target, const std::shared_ptr<platform::graphics::Image>& image) {
        target.setAlpha(0);
        target.setImage_forState(image, platform::ui::kControlStateNormal);
        platform::ui::View::animateWithDuration_animations(0.5, [&target] { target.setAlpha(1); });
        return false;
    });
    button->imageView()->setContentMode(platform::ui::ContentMode::ScaleAspectFit);
    button->setTag(tag);
    if (clickable) {
        // The page keeps its sample buttons and each button keeps its callback, so a strong
        // pointer here would form a cycle and the page would never be freed.
        std::weak_ptr<SPXStampDownloadViewController> weakSelf = self();
        button->addTarget_action_forControlEvents(
            weakSelf, "handleSampleImage:",
            [weakSelf](platform::ui::Control& sender, platform::ui::Event*) {
                if (auto page = weakSelf.lock()) page->handleSampleImage(sender.tag());
            },
            platform::ui::kControlEventTouchUpInside);
    }
    scrollView_->addSubview(button);
    auto urlImage = TQURLImage::imageWithURL_scope(url, std::string(kScope));
    // urlImage can be null, for instance without a URL, so it is tested before its image is asked
    // for; in that case the null is handed to the button.
    if (urlImage && urlImage->image()) {
        button->setAlpha(1);
        button->setImage_forState(urlImage->image(), platform::ui::kControlStateNormal);
    } else {
        button->setURLImage_placeholderImage(urlImage, nullptr);
    }
    if (colour != 0xFFFFFF)
        button->setBackgroundImage_forState(fillImage(pageBackgroundColor()), platform::ui::kControlStateNormal);
    return button;
}

// ---- Download ----

void SPXStampDownloadViewController::tapDownloadButton() {
    const std::string document = std::to_string(sectionId_);
    // The tap is counted before any check, so attempts made offline or after the sale has ended
    // are included. The network test comes before the expiry test, so an offline user sees the
    // network hint even for an expired set.
    TapsyTracker::didClickWithAreaId_action_documentId(std::string("cmr_sds"), std::string("select"), document);
    if (!SPXReachability::sharedSPXReachability()->m_connect()) {
        showNetworkErrorHint();
        return;
    }
    if (isDownloadableDateExpired()) {
        TapsyTracker::didClickWithAreaId_action_documentId(std::string("cmr_ssd"), std::string("okselect"), document);
        SPXCustomAlertView::init()->showMessage_animated(SPXLocalizedString(kEndOfSaleMessage), true);
        return;
    }
    proceedStampDownload();
}

void SPXStampDownloadViewController::proceedStampDownload() {
    if (!stampDetailInfo_) return;
    // The progress page gets its colour and mode before it is presented, because it reads the
    // colour only while its view loads.
    auto progress = std::make_shared<SPXStampDownloadProgressViewController>(stampDetailInfo_);
    progress->setBackgroundColor(pageBackgroundColor());
    progress->setIsLiveStampMode(isLiveStampMode_);
    auto navigation = SPXBaseNavigationController::initWithRootViewController(progress);
    SPXSkinManager::setCommonNavigationTitleBar(navigation->navigationBar());
    presentViewController_animated_completion(navigation, true);
    const auto state = SPXSectionStateManager::sharedObject()->sectionStateInfo(stampDetailInfo_->sectionId);
    // The progress page is presented in every case, but a download starts only for a set that has
    // none and is not loading now. A second tap during a download thus shows the running one and
    // neither starts nor counts another.
    if (state->downloadStatus == SPXZipDownloadStatusNone && !state->isDownloading) {
        auto manager = SPXManualStampDownloadManager::defaultManager();
        // The manager is shared between pages, so the mode is written before each start; otherwise
        // the value left by an earlier page would apply.
        manager->setIsLiveStampMode(isLiveStampMode_);
        manager->startDownload_resId(stampDetailInfo_->stampZIPURL(), stampDetailInfo_->sectionId);
        SPXClient::sharedClient()->sendSectionDownloadEvent_logType(stampDetailInfo_->sectionId, 0);
    }
}

void SPXStampDownloadViewController::updateDownloadButton(int status) { updateDownloadButtonOnMain(status); }

// ---- Closing and other actions ----

void SPXStampDownloadViewController::tapCloseButton(platform::ui::Button* sender) {
    // The state is saved and the delegate informed whether or not a button was tapped. The page
    // dismisses itself only for a real sender; a caller that passes null has to remove the page
    // itself.
    SPXSectionStateManager::sharedObject()->saveStampSectionState();
    if (auto target = delegate()) target->stampDownloadViewControllerTapClose(this);
    if (sender) dismissPage();
}

void SPXStampDownloadViewController::handleSampleImage(std::int64_t tag) {
    if (stampDetailInfo_) presentSamples("stamp", stampDetailInfo_->sampleImageList, tag);
}

void SPXStampDownloadViewController::tapTitleButton() {
    scrollToTop();
}

// Copies the date of the set's new mark into its section state. Nothing is saved here, in contrast
// to tapCloseButton, which calls saveStampSectionState.
void SPXStampDownloadViewController::updateSectionNewMark(const SPXCamStampSection& section) {
    SPXSectionStateManager::sharedObject()->sectionStateInfo(section.sectionId)->sectionNewMarkDate = section.newmarkDate;
}

// Serves the button of the end-of-sale view set up in viewDidLoad. It reports the same area and
// action as the expiry alert in tapDownloadButton, so the two cannot be told apart by those names.
void SPXStampDownloadViewController::tapOkButton() {
    TapsyTracker::didClickWithAreaId_action_documentId(std::string("cmr_ssd"), std::string("okselect"),
                                                       std::to_string(sectionId_));
    dismissPage();
}

void SPXStampDownloadViewController::tapRefreshButton() {
    TapsyTracker::didClickWithAreaId_action(std::string("cmr_sss"), std::string("refreshbutton"));
    // If a detail is in the cache by now, it is shown directly and no request is sent. Otherwise
    // the page waits again, and the error view is hidden only when the answer has been presented.
    if (auto cached = SPXPostDecoList::sharedObject()->sectionDetailCache().sectionDetailInfo(sectionId_)) {
        stampDetailInfo_ = cached;
        stampListErrorView_->setHidden(true);
        updateView();
        // The app check runs before the must-see check because it can set isEventStore_, which
        // makes the second check return early.
        checkTargetAppInstalledWithIsForceAinimation_withDelay(true, false);
        checkMustActionViewWithAnimation_delay(true, false);
        return;
    }
    startWaiting();
    requestStampDetailData();
}

// ---- Sponsor missions ----

namespace {
// The web host of the app store whose pages the app missions open.
constexpr const char* kAppStoreHost = "apps.apple.com";
}  // namespace

std::optional<platform::foundation::URL> SPXStampDownloadViewController::appStoreURL(
    const std::optional<std::string>& checkId, const std::optional<std::string>& downloadId) {
    if (!downloadId || downloadId->empty()) return std::nullopt;
    if (downloadId->find("http://") != std::string::npos) return platform::foundation::URL::URLWithString(*downloadId);
    std::string address("https://");
    address.append(kAppStoreHost).append("/app/").append(checkId.value_or("")).append("/id").append(*downloadId);
    return platform::foundation::URL::URLWithString(address);
}

void SPXStampDownloadViewController::setupAdvertisementView() {
    const float W = viewSize_.width;
    // Has to run first, since the lines below put their views into advertisementView_.
    setupMissionPanel();
    advertisementView_->setBackgroundColor(SPXSkinManager::colorFromColorKey(30).value_or(Color::whiteColor()));
    auto hairline = std::make_shared<platform::ui::View>(Rect(0, 0, W, 1));
    // updateAdvertisementViewWithType finds the line again by this tag and moves it to the bottom
    // edge of the panel, so the two numbers must match.
    hairline->setTag(100);
    hairline->setBackgroundColor(SPXSkinManager::colorFromColorKey(52).value_or(Color::clear()));
    advertisementView_->addSubview(hairline);
    advertisementLabel_ = clearLabel();
    // The height of 0 is a placeholder: the text is not known yet, and
    // updateAdvertisementViewWithType measures it for each mission.
    advertisementLabel_->setFrame(Rect(18, 16, W - 30, 0));
    advertisementLabel_->setFont(UIFontSPXAdditions::normalTextFontOfSize(12));
    advertisementLabel_->setTextColor(SPXSkinManager::colorFromColorKey(71).value_or(Color::rgb(0, 0, 0)));
    advertisementLabel_->setTextAlignment(platform::graphics::TextAlignment::Left);
    advertisementLabel_->setLineBreakMode(platform::graphics::LineBreakMode::CharWrapping);
    advertisementLabel_->setNumberOfLines(0);
    advertisementLabel_->setHidden(true);
    advertisementView_->addSubview(advertisementLabel_);
    installButton_ = std::make_shared<platform::ui::Button>(Rect((W - 110) / 2, 0, 110, 36));
    SPXSkinManager::setShopDetailAdvertisementInstallButton(installButton_);
    std::weak_ptr<SPXStampDownloadViewController> weakSelf = self();
    installButton_->addTarget_action_forControlEvents(
        weakSelf, "tapInstallButton",
        [weakSelf](platform::ui::Control&, platform::ui::Event*) {
            if (auto page = weakSelf.lock()) page->tapInstallButton();
        },
        platform::ui::kControlEventTouchUpInside);
    installButton_->setHidden(true);
    advertisementView_->addSubview(installButton_);
    installButtonLabel_ = clearLabel();
    installButtonLabel_->setFrame(Rect(0, (36 - 26) / 2.0f, 110, 26));
    installButtonLabel_->setFont(UIFontSPXAdditions::boldTextFontOfSize(13));
    installButtonLabel_->setTextAlignment(platform::graphics::TextAlignment::Center);
    installButtonLabel_->setTextColor(Color::whiteColor());
    installButtonLabel_->setText(SPXLocalizedString("Install AD app"));
    installButton_->addSubview(installButtonLabel_);
}

// Fills the panel for one mission. Type 0 is the set's own app mission, 1 a must-see page, 2 a
// must-review page and 3 the app mission of the store; the two check methods below choose the
// number. When the matching description is missing, the text is empty and only the button remains.
void SPXStampDownloadViewController::updateAdvertisementViewWithType(std::int32_t type) {
    if (!stampDetailInfo_ || !animationView_) return;
    const float W = viewSize_.width;
    std::optional<std::string> text;
    if (type == 1 || type == 2)
        text = stampDetailInfo_->appDescription;
    else if (type == 0 && stampDetailInfo_->appAdvertisementInfo)
        text = stampDetailInfo_->appAdvertisementInfo->appDescription;
    else if (type == 3 && stampStore())
        text = stampStore()->appDescription;
    Rect label = advertisementLabel_->frame();
    // The text is allowed at most 100 points of height, so a long description cannot push the
    // button further down than that.
    label.size.height = std::min<float>(measure(text, advertisementLabel_->font(), Size(label.size.width, 100)).height, 100);
    advertisementLabel_->setFrame(label);
    advertisementLabel_->setText(text.value_or(""));
    const std::string caption = missionButtonCaption(type);
    installButtonLabel_->setText(caption);
    const float tw = measure(caption, UIFontSPXAdditions::boldTextFontOfSize(13), Size(200, 23)).width;
    // The button grows with its caption but is never narrower than 110. A caption 40 points wide
    // stays at 110 because 103 is less; one of 80 points gives 143, and the button is centred
    // again for that width.
    const float width = std::max(110.0f, tw + 63);
    const Rect button((W - width) / 2, label.origin.y + label.size.height + 12, width, 36);
    installButton_->setFrame(button);
    Rect caption_frame = installButtonLabel_->frame();
    installButtonLabel_->setFrame(Rect(0, caption_frame.origin.y, width, caption_frame.size.height));
    const float banner = fitMissionPanel(button);
    if (auto hairline = advertisementView_->viewWithTag(100)) hairline->setFrame(Rect(0, banner - 1, W, 1));
}

void SPXStampDownloadViewController::setDownloadButtonEnabled(bool enabled) {
    SPXPackDetailPageBase::setDownloadButtonEnabled(enabled);
}

void SPXStampDownloadViewController::checkTargetAppInstalledWithIsForceAinimation_withDelay(bool force, bool delay) {
    if (!stampDetailInfo_ || !animationView_) return;
    const auto state = SPXSectionStateManager::sharedObject()->sectionStateInfo(stampDetailInfo_->sectionId);
    // A set that is already downloaded needs no mission, so neither the panel nor the buttons are
    // touched.
    if (state->downloadStatus == SPXZipDownloadStatusDownloaded) return;
    // A mission of the set itself takes precedence over one of the store: it decides both the
    // scheme to look for and the panel type. saleType is optional, and an empty one compares as
    // different, so it counts as no mission.
    const bool setLevel = stampDetailInfo_->saleType == "APP_ADVERTISEMENT";
    const auto store = stampStore();
    const bool storeLevel = store && store->missionType == "APP_ADVERTISEMENT";
    if (!setLevel && !storeLevel) return;
    const auto& info = stampDetailInfo_->appAdvertisementInfo;
    const std::string scheme = setLevel ? (info ? info->appInstallationCheckId.value_or("") : std::string())
                                        : store->appScheme.value_or("");
    const auto url = platform::foundation::URL::URLWithString(scheme);
    // The app counts as installed when the system can open its URL scheme. Then the download is
    // released and no panel slides in. For a mission of the store, isEventStore_ is also set and
    // the info box is laid out again.
    if (url && platform::ui::Application::sharedApplication().canOpenURL(*url)) {
        installButton_->setEnabled(false);
        setDownloadButtonEnabled(true);
        if (!setLevel) {
            isEventStore_ = true;
            updateStampInfoView();
        }
        return;
    }
    updateAdvertisementViewWithType(setLevel ? 0 : 3);
    if (!setLevel) updateStampInfoView();
    installButton_->setEnabled(true);
    slideMissionPanelIn(force, delay, viewSize_.height - 44);
}

void SPXStampDownloadViewController::checkMustActionViewWithAnimation_delay(bool force, bool delay) {
    if (!stampDetailInfo_ || !animationView_) return;
    const auto& type = stampDetailInfo_->saleType;
    const bool mustSee = type == "MUST_SEE";
    // Sets of other sale types stop here, as do those without one. So does a page whose store
    // mission was already met, because checkTargetAppInstalledWithIsForceAinimation_withDelay has
    // set isEventStore_.
    if ((!mustSee && type != "MUST_REVIEW") || isEventStore_) return;
    const auto state = SPXSectionStateManager::sharedObject()->sectionStateInfo(stampDetailInfo_->sectionId);
    // The done flag that fits the mission is passed in together with the download status. The
    // callback captures the local variables by reference, so it may run only during this call and
    // must not be stored for later.
    applyMustMission(mustSee, mustSee ? state->isMustSeeDone : state->isMustReviewDone,
                     state->downloadStatus == SPXZipDownloadStatusDownloaded, [&] {
                         updateAdvertisementViewWithType(mustSee ? 1 : 2);
                         slideMissionPanelIn(force, delay, viewSize_.height - 44);
                     });
}

void SPXStampDownloadViewController::tapInstallButton() {
    if (!stampDetailInfo_) return;
    const auto& type = stampDetailInfo_->saleType;
    const std::string document = std::to_string(sectionId_);
    auto& application = platform::ui::Application::sharedApplication();
    const bool mustSee = type == "MUST_SEE";
    // The three kinds of mission are told apart by the sale type of the loaded detail: the app
    // mission first, then whatever is neither must-see nor must-review, and last those two.
    if (type == "APP_ADVERTISEMENT") {
        TapsyTracker::didClickWithAreaId_action_documentId(std::string("cmr_sds"), std::string("installbutton"), document);
        const auto& info = stampDetailInfo_->appAdvertisementInfo;
        if (const auto url = appStoreURL(info ? info->appInstallationCheckId : std::nullopt,
                                         info ? info->appDownloadId : std::nullopt))
            application.openURL(*url);
        return;
    }
    if (!mustSee && type != "MUST_REVIEW") {
        // The store's app mission: its download link, not counted.
        const auto store = stampStore();
        if (store && store->missionType == "APP_ADVERTISEMENT" && store->appDownloadLink)
            if (const auto url = platform::foundation::URL::URLWithString(*store->appDownloadLink)) application.openURL(*url);
        return;
    }
    // The callback records the mission as done in the section state and saves it at once, so that
    // a later checkMustActionViewWithAnimation_delay finds the flag set. If no URL comes back,
    // nothing is opened and finishMustSee is not called.
    const auto url = takeMustMission("cmr_sds", mustSee, stampDetailInfo_->mustURL, [this, mustSee] {
        auto states = SPXSectionStateManager::sharedObject();
        auto state = states->sectionStateInfo(stampDetailInfo_->sectionId);
        if (mustSee)
            state->isMustSeeDone = true;
        else
            state->isMustReviewDone = true;
        states->saveStampSectionState();
    });
    if (!url) return;
    // A must-see page in the app store opens there; any other in the browser.
    if (stampDetailInfo_->mustURL->find(std::string(kAppStoreHost) + "/app/") != std::string::npos) {
        application.openURL(*url);
        // finishMustSee also runs for must-review sets. Here it follows the hand-over to the
        // system directly; with the built-in browser it waits until the browser has been
        // presented, and does nothing if the page is gone by then.
        finishMustSee();
        return;
    }
    auto browser = SPXWebViewController::initWithURL(*url);
    std::weak_ptr<SPXStampDownloadViewController> weakSelf = self();
    presentViewController_animated_completion(browser, true, [weakSelf] {
        if (auto page = weakSelf.lock()) page->finishMustSee();
    });
}

// ---- Series ----

void SPXStampDownloadViewController::requestSeriesStampData() {
    // The client enqueues its request and answers on the main queue.
    SPXClient::sharedClient()->getSeriesStampListWithDelegate_sectionId_productIds(self(), sectionId_, std::nullopt);
}

void SPXStampDownloadViewController::client_didGetSeriesStampList_error(
    SPXClient&, const std::shared_ptr<SPXCamSeriesStampList>& list, const std::optional<platform::foundation::Error>& error) {
    if (error || !list) return;  // the page keeps the list it had
    seriesList_ = list;
    // The whole page is laid out again, not just the series part, because the series start at the
    // positionY_ that the steps before them work out afresh.
    updateView();
}

void SPXStampDownloadViewController::setupSeriesStamp() {
    // The old block is removed before the test for a list, so a page whose series were dropped
    // also loses the rows drawn earlier.
    if (seriesStampView_) seriesStampView_->removeFromSuperview();
    seriesStampView_.reset();
    if (!seriesList_) return;
    const float V = SPXUtility::screenWidth();
    // Each series that has sets needs a 37-point header less the 1-point overlap, plus 112 per
    // row, and the starting 1 covers the last bottom line. One series with two rows gives 1 + 36 +
    // 224 = 261.
    float height = 1;
    for (const auto& series : seriesList_->seriesStampList)
        if (series && !series->stampList.empty()) height += 36 + 112.0f * static_cast<float>(series->stampList.size());
    seriesStampView_ = std::make_shared<platform::ui::View>(Rect(0, positionY_, V, height));
    seriesStampView_->setUserInteractionEnabled(true);
    scrollView_->addSubview(seriesStampView_);
    auto pattern = SPXSkinManager::classicImageWithName("list_section_bg.png");
    if (pattern) pattern = pattern->resizableImageWithCapInsets(platform::graphics::EdgeInsets{});
    std::weak_ptr<SPXStampDownloadViewController> weakSelf = self();
    float y = 0;
    const auto& all = seriesList_->seriesStampList;
    for (std::size_t k = 0; k < all.size(); ++k) {
        const auto& series = all[k];
        if (!series || series->stampList.empty()) continue;
        // The tag encodes the position in the full list, so k counts empty series too. The first
        // series has header tag 100 and rows from 101, the second 200 and from 201; tapSeriesStamp
        // reverses this.
        const std::int64_t base = 100 * static_cast<std::int64_t>(k + 1);
        auto header = std::make_shared<platform::ui::ImageView>(Rect(0, y, V, 37));
        header->setTag(base);
        if (pattern) header->setBackgroundColor(Color::patternWithImage(pattern));
        auto title = clearLabel();
        title->setFrame(Rect(14, 0, V - 14, 37));
        title->setTag(77);
        title->setFont(UIFontSPXAdditions::boldTextFontOfSize(12));
        title->setTextColor(UIColorSPXAdditions::colorWithRGB(0x6D7275));
        title->setTextAlignment(platform::graphics::TextAlignment::Left);
        title->setNumberOfLines(1);
        title->setLineBreakMode(platform::graphics::LineBreakMode::TruncatingTail);
        title->setText(series->title.value_or(""));
        header->addSubview(title);
        seriesStampView_->addSubview(header);
        y += 37;
        // At most 99 rows are made per series: the last tag is then base + 99, and one more row
        // would collide with the header tag of the next series.
        for (std::size_t j = 0; j < series->stampList.size() && j < 99; ++j) {
            auto row = std::make_shared<platform::ui::Button>(Rect(0, y, V, 112));
            row->setTag(base + 1 + static_cast<std::int64_t>(j));
            row->setBackgroundImage_forState(UIImageSPXAdditions::colorSquareImage(UIColorSPXAdditions::colorWithRGB(0xDFDFDF)),
                                             platform::ui::kControlStateHighlighted);
            row->addTarget_action_forControlEvents(
                weakSelf, "tapSeriesStamp:",
                [weakSelf](platform::ui::Control& sender, platform::ui::Event*) {
                    if (auto page = weakSelf.lock()) page->tapSeriesStamp(sender.tag());
                },
                platform::ui::kControlEventTouchUpInside);
            auto cell = SPXStampProductCell::create(std::string());
            cell->setTag(777);
            cell->setFrame(Rect(0, 0, V, 112));
            // The cell only draws. With its own touch handling turned off, taps reach the button
            // beneath it, which carries the tag.
            cell->setUserInteractionEnabled(false);
            cell->updateTitleThinLabel();
            // An empty entry still gets its row, so the tags of the rows after it stay right; the
            // cell is just not filled, and tapSeriesStamp ignores a tap on it.
            if (series->stampList[j]) cell->updateCellWithStampSection(*series->stampList[j]);
            row->addSubview(cell);
            seriesStampView_->addSubview(row);
            y = row->frame().origin.y + 112;
        }
        y -= 1;  // the next header overlaps the last row's bottom line
    }
    // Moves the position past the block, so the scrollable height that updateView sets next
    // includes the series.
    positionY_ = seriesStampView_->frame().origin.y + seriesStampView_->frame().size.height;
}

void SPXStampDownloadViewController::tapSeriesStamp(std::int64_t tag) {
    if (!seriesList_ || tag < 100) return;
    // Takes the tag apart again: 203 gives series 203 / 100 - 1 = 1 and row 203 - 200 - 1 = 2, the
    // third set of the second series. A header tag such as 200 gives row -1 and is turned away
    // below.
    const std::int64_t seriesIndex = tag / 100 - 1;
    const std::int64_t row = tag - 100 * (tag / 100) - 1;
    const auto& all = seriesList_->seriesStampList;
    // The list may have been replaced since the button was made, so both indexes and both pointers
    // are checked before use.
    if (seriesIndex < 0 || seriesIndex >= static_cast<std::int64_t>(all.size()) || !all[seriesIndex]) return;
    const auto& sets = all[seriesIndex]->stampList;
    if (row < 0 || row >= static_cast<std::int64_t>(sets.size()) || !sets[row]) return;
    const auto set = sets[row];
    TapsyTracker::didClickWithAreaId_action_documentId(std::string("cmr_sds"), std::string("series"),
                                                       std::to_string(sectionId_) + "_" + std::to_string(set->sectionId));
    auto page = std::make_shared<SPXStampDownloadViewController>(set->sectionId, set->saleType);
    page->setBackgroundColor(set->backgroundColor);
    page->setIsLiveStampMode(isLiveStampMode_);
    page->setDelegate(delegate());
    // Marks the new page as opened from a series row. A tap on one of its own rows then takes the
    // replacing branch below.
    page->setIsContinuousView(true);
    page->setStampDownloadType(set->downloadType);
    auto navigation = SPXBaseNavigationController::initWithRootViewController(page);
    SPXSkinManager::setCommonNavigationTitleBar(navigation->navigationBar());
    if (isContinuousView_) {
        // A chain of series rows replaces the page instead of stacking pages.
        std::shared_ptr<platform::ui::ViewController> mine = navigationController();
        if (!mine) mine = self();
        // The presenter has to be fetched before the dismissal, which breaks the link to it. If
        // page A showed B and a row in B leads to C, B is dismissed and A then presents C. The
        // closure keeps the new navigation controller alive until then, while the presenter is
        // held weakly and nothing is shown if it has gone.
        std::weak_ptr<platform::ui::ViewController> presenter = mine->presentingViewController();
        mine->dismissViewControllerAnimated_completion(true, [presenter, navigation] {
            if (auto shown = presenter.lock()) shown->presentViewController_animated_completion(navigation, true);
        });
    } else {
        presentViewController_animated_completion(navigation, true);
    }
    SPXClient::sharedClient()->sendSectionDetailEvent_logType(set->sectionId, 0);
}

void SPXStampDownloadViewController::tapHomepageButton() {
    if (stampDetailInfo_) SPXShopDetailSponsor::openHomepage(*this, stampDetailInfo_->sponsorLink);
}
