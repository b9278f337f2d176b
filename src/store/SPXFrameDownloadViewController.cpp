#include "store/SPXFrameDownloadViewController.h"

#include <algorithm>
#include <cctype>

#include "ui/SPXBaseNavigationController.h"
#include "decorations/SPXDecoClock.h"
#include "decorations/SPXPostDecoList.h"
#include "decorations/SPXStampListErrorView.h"
#include "foundation/NSStringSPXAdditions+Drawing.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXUtility.h"
#include "foundation/UIColorSPXAdditions.h"
#include "foundation/UIInterfaceSPXAdditions.h"
#include "skin/UINavigationItemSPXAdditions.h"
#include "frames/SPXCamFrameModels.h"
#include "frames/SPXFrameSectionStateManager.h"
#include "foundation/NSErrorSPXAdditions.h"
#include "net/SPXClient.h"
#include "net/SPXReachability.h"
#include "net/TQURLImage.h"
#include "net/TQURLImageButton.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/GradientLayer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/ScrollView.h"
#include "settings/SPXWebViewController.h"
#include "skin/SPXSkinManager+Common.h"
#include "skin/SPXSkinManager.h"
#include "stats/TapsyTracker.h"
#include "foundation/NSDateStampDownload.h"
#include "store/SPXAppADInfo.h"
#include "store/SPXFrameDownloadProgressViewController.h"
#include "store/SPXImageEndViewController.h"
#include "store/SPXManualFrameDownloadManager.h"
#include "store/SPXShopDetailSponsor.h"
#include "store/SPXSkinManager+Store.h"
#include "store/SPXStampDownloadProgressViewController.h"
#include "store/SPXStoreNotifications.h"
#include "ui/SPXCustomAlertView.h"
#include "ui/SPXProgressView.h"

using platform::dispatch::RunLoop;
using platform::graphics::Color;
using platform::graphics::Rect;
using platform::graphics::Size;
using platform::ui::Label;

namespace {

constexpr const char* kEndOfSaleMessage = "These frames cannot be downloaded as they are no longer available.";
constexpr const char* kScope = "TQURLImage/Frame";
// The web address of the app store whose pages the app missions open.
constexpr const char* kAppStoreBase = "https://apps.apple.com";

Size measure(const std::optional<std::string>& text, const std::shared_ptr<const platform::graphics::Font>& font,
             Size within) {
    if (!text || text->empty()) return Size(0, 0);
    return NSStringSPXAdditions::compatibleSizeWithFont_constrainedToSize(*text, font, within);
}

std::shared_ptr<Label> clearLabel() {
    auto label = std::make_shared<Label>(Rect());
    label->setBackgroundColor(Color::clear());
    return label;
}

void setGradientColors(platform::ui::View& button, std::uint32_t start, std::uint32_t end) {
    for (const auto& sublayer : button.layer()->sublayers())
        if (auto gradient = std::dynamic_pointer_cast<platform::ui::GradientLayer>(sublayer))
            gradient->setColors({UIColorSPXAdditions::colorWithRGB(start), UIColorSPXAdditions::colorWithRGB(end)});
}

void addGradient(platform::ui::View& button) {
    auto gradient = platform::ui::GradientLayer::layer();
    gradient->setFrame(Rect(0, 0, button.frame().size.width, button.frame().size.height));
    gradient->setZPosition(-100);
    button.layer()->addSublayer(gradient);
}

std::shared_ptr<platform::graphics::Image> stretchable(const char* name, platform::graphics::EdgeInsets caps) {
    auto image = SPXSkinManager::classicImageWithName(name);
    return image ? image->resizableImageWithCapInsets(caps) : nullptr;
}

}  // namespace

SPXFrameDownloadViewController::SPXFrameDownloadViewController(std::int64_t sectionId,
                                                               std::optional<std::string> saleType)
    : sectionId_(sectionId), frameSaleType_(std::move(saleType)) {}

SPXFrameDownloadViewController::~SPXFrameDownloadViewController() = default;

std::shared_ptr<SPXFrameDownloadViewController> SPXFrameDownloadViewController::frameDownloadViewControllerForPageIndex_sectionList_delegate(
    std::int64_t pageIndex, const std::vector<std::shared_ptr<SPXCamFrameSection>>& sectionList,
    const std::shared_ptr<SPXFrameDownloadViewControllerDelegate>& delegate) {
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

std::int32_t SPXFrameDownloadViewController::maxRepresentativeFrames() {
    static const std::int32_t count = static_cast<std::int32_t>((SPXUtility::screenWidth() - 32) / 144);
    return count;
}

std::optional<platform::foundation::URL> SPXFrameDownloadViewController::appStoreURL(
    const std::optional<std::string>& checkId, const std::optional<std::string>& downloadId) {
    std::string address(kAppStoreBase);
    address.append("/app/").append(checkId.value_or("")).append("/id").append(downloadId.value_or(""));
    return platform::foundation::URL::URLWithString(address);
}

bool SPXFrameDownloadViewController::reviewURLHasUsableId(const platform::foundation::URL& url) {
    const std::string query = url.query().value_or("");
    std::size_t start = 0;
    while (start <= query.size()) {
        std::size_t end = query.find('&', start);
        if (end == std::string::npos) end = query.size();
        const std::string part = query.substr(start, end - start);
        const std::size_t equals = part.find('=');
        if (part.substr(0, equals) == "id") return equals != std::string::npos && equals + 1 < part.size();
        start = end + 1;
    }
    return true;
}

std::shared_ptr<SPXFrameDownloadViewController> SPXFrameDownloadViewController::self() {
    return std::static_pointer_cast<SPXFrameDownloadViewController>(shared_from_this());
}

std::optional<std::string> SPXFrameDownloadViewController::saleType() const {
    return frameDetailInfo_ ? frameDetailInfo_->saleType : std::nullopt;
}

// ---- Building ----

void SPXFrameDownloadViewController::viewDidLoad() {
    SPXBaseViewController::viewDidLoad();
    auto root = view();
    SPXSkinManager::setShopDetailBackgroundColor(root);
    screenSize_ = SPXUtility::screenBoundsFixedToPortraitOrientation().size;
    const float W = screenSize_.width, H = screenSize_.height;
    skipUpdateView_ = false;
    if (!isPageView_) setupNavigationBar();
    std::weak_ptr<SPXFrameDownloadViewController> weakSelf = self();

    indicatorView_ = std::make_shared<platform::ui::View>(Rect(0, 0, W, H - 44));
    indicatorView_->setBackgroundColor(UIColorSPXAdditions::colorWithRGB(0xF3F3F3));
    indicatorView_->setHidden(true);
    auto spinner = std::make_shared<platform::ui::ActivityIndicatorView>(platform::ui::ActivityIndicatorViewStyle::Gray);
    spinner->setCenter(platform::graphics::Point(W / 2, (H - 44) / 2));
    indicatorView_->addSubview(spinner);
    root->addSubview(indicatorView_);

    setupEndOfSaleView();
    Rect errorFrame = root->bounds();
    errorFrame.size.height -= 44;
    listErrorView_ = SPXStampListErrorView::initWithFrame_delegate(
        errorFrame, std::static_pointer_cast<SPXStampListErrorViewDelegate>(self()));
    listErrorView_->setHidden(true);
    root->addSubview(listErrorView_);

    setupAdvertisementView();
    scrollView_ = std::make_shared<platform::ui::ScrollView>(Rect(0, 0, W, calculateScrollViewHeight()));
    scrollView_->setContentSize(Size(W, 1000));
    root->addSubview(scrollView_);
    root->bringSubviewToFront(animationView_);

    frameInfoView_ = std::make_shared<platform::ui::ImageView>(Rect(10, 10, W - 20, 202));
    SPXSkinManager::setShopDetailContentBox(frameInfoView_);
    frameInfoView_->setUserInteractionEnabled(true);
    scrollView_->addSubview(frameInfoView_);

    logoImageButton_ = std::make_shared<TQURLImageButton>(Rect(33.235f, 18, 89.53f, 120));
    logoImageButton_->setBackgroundColor(Color::clear());
    logoImageButton_->setAdjustsImageWhenHighlighted(false);
    logoImageButton_->imageView()->setContentMode(platform::ui::ContentMode::ScaleAspectFit);
    logoImageButton_->setShowIndicator_indicatorStyle(true, platform::ui::ActivityIndicatorViewStyle::Gray);
    addGradient(*logoImageButton_);
    frameInfoView_->addSubview(logoImageButton_);

    sponsorLabel_ = clearLabel();
    SPXSkinManager::setShopDetailSponsorNameLabel(sponsorLabel_);
    sponsorLabel_->setNumberOfLines(0);
    sponsorLabel_->setLineBreakMode(platform::graphics::LineBreakMode::CharWrapping);
    sponsorHomepageButton_ = SPXShopDetailSponsor::makeHomepageButton(weakSelf, [weakSelf] {
        if (auto page = weakSelf.lock()) page->handleHomepageButton();
    });
    frameNameLabel_ = clearLabel();
    SPXSkinManager::setShopDetailStampNameLabel(frameNameLabel_);
    frameNameLabel_->setNumberOfLines(4);
    frameNameLabel_->setLineBreakMode(platform::graphics::LineBreakMode::TruncatingTail);
    lineView_ = std::make_shared<platform::ui::ImageView>(Rect());
    SPXSkinManager::setShopDetailContentDivider(lineView_);
    availableTillLabel_ = clearLabel();
    SPXSkinManager::setShopDetailPeriodLabel(availableTillLabel_);
    availableTillLabel_->setNumberOfLines(2);
    validForLabel_ = clearLabel();
    validForLabel_->setNumberOfLines(2);
    fileSizeLabel_ = clearLabel();
    SPXSkinManager::setShopDetailPeriodLabel(fileSizeLabel_);
    fileSizeLabel_->setNumberOfLines(0);
    for (const auto& label : {availableTillLabel_, validForLabel_, fileSizeLabel_})
        label->setLineBreakMode(platform::graphics::LineBreakMode::CharWrapping);
    for (const auto& label : {sponsorLabel_, frameNameLabel_, availableTillLabel_, validForLabel_, fileSizeLabel_})
        label->setTextAlignment(platform::graphics::TextAlignment::Left);
    frameInfoView_->addSubview(sponsorLabel_);
    frameInfoView_->addSubview(sponsorHomepageButton_);
    frameInfoView_->addSubview(frameNameLabel_);
    frameInfoView_->addSubview(lineView_);
    frameInfoView_->addSubview(availableTillLabel_);
    frameInfoView_->addSubview(validForLabel_);
    frameInfoView_->addSubview(fileSizeLabel_);

    downloadButton_ = std::make_shared<platform::ui::Button>(Rect());
    downloadButton_->setTag(1000);
    SPXSkinManager::setShopDetailButtonDownload(downloadButton_);
    downloadButton_->addTarget_action_forControlEvents(
        weakSelf, "handleDownloadButton:",
        [weakSelf](platform::ui::Control&, platform::ui::Event*) {
            if (auto page = weakSelf.lock()) page->handleDownloadButton();
        },
        platform::ui::kControlEventTouchUpInside);
    downloadLabel_ = clearLabel();
    downloadLabel_->setTag(1001);
    downloadLabel_->setTextAlignment(platform::graphics::TextAlignment::Center);
    SPXSkinManager::setShopDetailButtonDownloadLabel(downloadLabel_);
    downloadButton_->addSubview(downloadLabel_);
    frameInfoView_->addSubview(downloadButton_);

    descriptionLabel_ = clearLabel();
    descriptionLabel_->setFont(UIFontSPXAdditions::normalTextFontOfSize(13));
    descriptionLabel_->setTextColor(UIColorSPXAdditions::colorWithRGB(0x7E848C));
    descriptionLabel_->setTextAlignment(platform::graphics::TextAlignment::Left);
    descriptionLabel_->setNumberOfLines(0);
    descriptionLabel_->setLineBreakMode(platform::graphics::LineBreakMode::WordWrapping);
    scrollView_->addSubview(descriptionLabel_);
    copyrightLabel_ = clearLabel();
    copyrightLabel_->setFont(UIFontSPXAdditions::normalTextFontOfSize(10));
    copyrightLabel_->setTextColor(UIColorSPXAdditions::colorWithRGB(0x949699));
    copyrightLabel_->setTextAlignment(platform::graphics::TextAlignment::Center);
    copyrightLabel_->setNumberOfLines(0);
    copyrightLabel_->setLineBreakMode(platform::graphics::LineBreakMode::WordWrapping);
    scrollView_->addSubview(copyrightLabel_);

    networkErrorView_ = SPXProgressView::initWithFrame(Rect());
    root->addSubview(networkErrorView_);

    auto& center = platform::foundation::NotificationCenter::defaultCenter();
    observers_.push_back(center.addObserver(
        platform::ui::kUIApplicationWillChangeStatusBarFrameNotification, nullptr,
        [weakSelf](const platform::foundation::Notification&) {
            auto page = weakSelf.lock();
            if (!page || !page->scrollView_) return;
            const auto bar = platform::ui::Application::sharedApplication().statusBarFrame();
            if (bar.size.width < page->screenSize_.width) return;
            Rect frame = page->scrollView_->frame();
            frame.size.height = page->calculateScrollViewHeight();
            page->scrollView_->setFrame(frame);
        }));
    observers_.push_back(center.addObserver(
        ZipChangeDownloadStatusNotification, nullptr, [weakSelf](const platform::foundation::Notification& note) {
            auto page = weakSelf.lock();
            if (!page || !page->frameDetailInfo_) return;
            const auto id = note.userInfo.find(kSPXSectionIdKey);
            const auto status = note.userInfo.find(kSPXStatusKey);
            if (id == note.userInfo.end() || status == note.userInfo.end()) return;
            if (id->second.integerValue() != page->frameDetailInfo_->sectionId) return;
            page->updateDownloadButton(static_cast<int>(status->second.integerValue()));
        }));
    observers_.push_back(center.addObserver(ImageEndViewClosedNotification, nullptr,
                                            [weakSelf](const platform::foundation::Notification&) {
                                                if (auto page = weakSelf.lock()) page->skipUpdateView_ = true;
                                            }));
    observers_.push_back(center.addObserver(platform::ui::kUIApplicationDidEnterBackgroundNotification, nullptr,
                                            [weakSelf](const platform::foundation::Notification&) {
                                                if (auto page = weakSelf.lock()) page->didEnterBackgroundNotification();
                                            }));
    observers_.push_back(center.addObserver(platform::ui::kUIApplicationWillEnterForegroundNotification, nullptr,
                                            [weakSelf](const platform::foundation::Notification&) {
                                                if (auto page = weakSelf.lock()) page->willEnterForegroundNotification();
                                            }));

    if (auto known = SPXPostDecoList::sharedObject()->frameSectionDetailInfo(sectionId_)) {
        frameDetailInfo_ = known;
        setFrameDownloadType(known->downloadType);
        if (isDownloadableDateExpired()) {
            showEndOfSaleView();
        } else {
            updateView();
            checkTargetAppInstalledWithIsForceAinimation_withDelay(false, SPXUtility::deviceType() == 5);
            checkMustActionViewWithAnimation_delay(false, false);
        }
    } else {
        root->bringSubviewToFront(indicatorView_);
        indicatorView_->setHidden(false);
        spinner->startAnimating();
    }
    requestFrameDetailData();
}

void SPXFrameDownloadViewController::setupNavigationBar() {
    UIApplicationSPXAdditions::setStatusBarHidden_baseBackgroundColor(
        false, SPXSkinManager::getCommonNavigationTitleBarBackgroundColor().value_or(Color::clear()));
    auto item = navigationItem();
    std::weak_ptr<SPXFrameDownloadViewController> weakSelf = self();
    UINavigationItemSPXAdditions::addLeftCloseXButtonWithTarget_action(
        *item, weakSelf, "tapCloseButton:", [weakSelf](platform::ui::Control& control, platform::ui::Event*) {
            if (auto page = weakSelf.lock()) page->tapCloseButton(dynamic_cast<platform::ui::Button*>(&control));
        });
    auto titleButton = std::make_shared<platform::ui::Button>(Rect(0, 0, 160, 32));
    titleButton->addTarget_action_forControlEvents(
        weakSelf, "tapTitleButton",
        [weakSelf](platform::ui::Control&, platform::ui::Event*) {
            if (auto page = weakSelf.lock()) page->tapTitleButton();
        },
        platform::ui::kControlEventTouchUpInside);
    auto title = std::make_shared<Label>(Rect(0, 0, 160, 32));
    title->setBackgroundColor(Color::clear());
    SPXSkinManager::setCommonNavigationTitleLabel(title);
    title->setText(SPXLocalizedString("Frame Details"));
    title->setTextAlignment(platform::graphics::TextAlignment::Center);
    title->setBaselineAdjustment(platform::ui::BaselineAdjustment::AlignCenters);
    title->setAdjustsFontSizeToFitWidth(true);
    title->setMinimumScaleFactor(0.5555556f);
    titleButton->addSubview(title);
    item->setTitleView(titleButton);
}

void SPXFrameDownloadViewController::setupEndOfSaleView() {
    const float W = screenSize_.width, H = screenSize_.height;
    endOfSaleView_ = std::make_shared<platform::ui::ImageView>(Rect(0, 0, W, H - 44));
    endOfSaleView_->setBackgroundColor(UIColorSPXAdditions::colorWithRGB(0xF3F3F3));
    endOfSaleView_->setUserInteractionEnabled(true);
    endOfSaleView_->setHidden(true);
    auto font = UIFontSPXAdditions::normalTextFontOfSize(14);
    const std::string message = SPXLocalizedString(kEndOfSaleMessage);
    const float messageHeight = std::min<float>(measure(message, font, Size(W - 30, 100)).height, 100);
    const float okWidth = NSStringSPXAdditions::compatibleSizeWithFont(SPXLocalizedString("OK"), font).width + 30;
    float top = (H - 44 - (119 + 5 + messageHeight + 5 + 30)) / 2;
    auto image = std::make_shared<platform::ui::ImageView>(SPXSkinManager::classicImageWithName("list_download_m.png"));
    image->setFrame(Rect((W - 118) / 2, top, 118, 119));
    endOfSaleView_->addSubview(image);
    top += 119 + 5;
    auto label = clearLabel();
    label->setFrame(Rect(15, top, W - 30, messageHeight));
    label->setFont(font);
    label->setTextColor(UIColorSPXAdditions::colorWithRGB(0x666666));
    label->setTextAlignment(platform::graphics::TextAlignment::Center);
    label->setNumberOfLines(0);
    label->setText(message);
    endOfSaleView_->addSubview(label);
    top += messageHeight + 5;
    auto ok = std::make_shared<platform::ui::Button>(Rect((W - okWidth) / 2, top, okWidth, 30));
    const platform::graphics::EdgeInsets caps{0, 15, 0, 15};
    ok->setBackgroundImage_forState(stretchable("list_error_btn01.png", caps), platform::ui::kControlStateNormal);
    ok->setBackgroundImage_forState(stretchable("list_error_btn02.png", caps), platform::ui::kControlStateHighlighted);
    auto okLabel = clearLabel();
    okLabel->setFrame(Rect(0, 0, okWidth, 30));
    okLabel->setFont(font);
    okLabel->setTextColor(UIColorSPXAdditions::colorWithRGB(0x373F49));
    okLabel->setTextAlignment(platform::graphics::TextAlignment::Center);
    okLabel->setText(SPXLocalizedString("OK"));
    ok->addSubview(okLabel);
    std::weak_ptr<SPXFrameDownloadViewController> weakSelf = self();
    ok->addTarget_action_forControlEvents(
        weakSelf, "dismissPage",
        [weakSelf](platform::ui::Control&, platform::ui::Event*) {
            if (auto page = weakSelf.lock()) page->dismissPage();
        },
        platform::ui::kControlEventTouchUpInside);
    endOfSaleView_->addSubview(ok);
    view()->addSubview(endOfSaleView_);
}

void SPXFrameDownloadViewController::setupAdvertisementView() {
    const float W = screenSize_.width;
    animationView_ = std::make_shared<platform::ui::View>(Rect(0, 0, W, 0));
    animationView_->setHidden(true);
    view()->addSubview(animationView_);
    advertisementView_ = std::make_shared<platform::ui::ImageView>(Rect(0, 0, W, 0));
    advertisementView_->setImage(stretchable("list_banner_down.png", platform::graphics::EdgeInsets{6, 2, 6, 2}));
    advertisementView_->setUserInteractionEnabled(true);
    animationView_->addSubview(advertisementView_);
    advertisementLabel_ = clearLabel();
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
    installButtonLabel_->setFrame(Rect(27, (33 - 23) / 2.0f, width, 23));
    installButton_->addSubview(installButtonLabel_);
}

float SPXFrameDownloadViewController::calculateScrollViewHeight() const {
    auto& application = platform::ui::Application::sharedApplication();
    float height = SPXUtility::screenBoundsFixedToPortraitOrientation().size.height - 44;
    if (!application.isStatusBarHidden()) height -= application.statusBarFrame().size.height;
    return height;
}

void SPXFrameDownloadViewController::showEndOfSaleView() {
    view()->bringSubviewToFront(endOfSaleView_);
    endOfSaleView_->setHidden(false);
}

void SPXFrameDownloadViewController::viewWillAppear(bool animated) {
    SPXBaseViewController::viewWillAppear(animated);
    if (!skipUpdateView_ && frameDetailInfo_ && isDownloadableDateExpired()) showEndOfSaleView();
}

void SPXFrameDownloadViewController::viewWillDisappear(bool animated) {
    SPXBaseViewController::viewWillDisappear(animated);
    skipUpdateView_ = false;
}

// ---- Detail ----

void SPXFrameDownloadViewController::requestFrameDetailData() {
    SPXClient::sharedClient()->getFrameSectionDetailWithDelegate_sectionId_apiType(self(), sectionId_, true);
}

void SPXFrameDownloadViewController::showDetail(bool force, bool delay) {
    if (isDownloadableDateExpired()) {
        showEndOfSaleView();
        return;
    }
    updateView();
    checkTargetAppInstalledWithIsForceAinimation_withDelay(force, delay);
    checkMustActionViewWithAnimation_delay(force, false);
}

void SPXFrameDownloadViewController::client_didGetFrameSectionDetail_error(
    SPXClient&, const std::shared_ptr<SPXCamFrameSectionDetail>& detail, const std::optional<platform::foundation::Error>& error) {
    for (const auto& sub : indicatorView_->subviews())
        if (auto spinner = std::dynamic_pointer_cast<platform::ui::ActivityIndicatorView>(sub)) spinner->stopAnimating();
    indicatorView_->setHidden(true);
    auto list = SPXPostDecoList::sharedObject();
    if (error) {
        if (list->frameSectionDetailInfo(sectionId_)) return;
        int kind = 1;
        if (NSErrorSPXAdditions::isNetworkError(*error)) {
            kind = 0;
        } else if (error->domain == SPXServerAPIDomain) {
            switch (error->code) {
                case 1000: kind = 2; break;
                case 1001: kind = 4; break;
                case 1002: kind = 5; break;
                case 1003: kind = 2; break;
                case 1004: showEndOfSaleView(); return;
                default: kind = 1;
            }
        }
        listErrorView_->updateViewWithErrorType(kind);
        view()->bringSubviewToFront(listErrorView_);
        listErrorView_->setHidden(false);
        return;
    }
    listErrorView_->setHidden(true);
    if (!detail) return;
    list->setFrameSectionDetailInfo(detail);
    frameDetailInfo_ = detail;
    setFrameDownloadType(detail->downloadType);
    showDetail(false, false);
}

void SPXFrameDownloadViewController::tapRefreshButton() {
    if (auto known = SPXPostDecoList::sharedObject()->frameSectionDetailInfo(sectionId_)) {
        frameDetailInfo_ = known;
        setFrameDownloadType(known->downloadType);
        listErrorView_->setHidden(true);
        updateView();
        checkTargetAppInstalledWithIsForceAinimation_withDelay(true, false);
        checkMustActionViewWithAnimation_delay(true, false);
        return;
    }
    view()->bringSubviewToFront(indicatorView_);
    indicatorView_->setHidden(false);
    for (const auto& sub : indicatorView_->subviews())
        if (auto spinner = std::dynamic_pointer_cast<platform::ui::ActivityIndicatorView>(sub)) spinner->startAnimating();
    requestFrameDetailData();
}

bool SPXFrameDownloadViewController::isDownloadableDateExpired() const {
    if (frameDownloadType() == 0 || !frameDetailInfo_) return false;
    return SPXDecoClock::now() > NSDateStampDownload::calculateTomorrowMidnight(frameDetailInfo_->downloadableDate);
}

// ---- Content ----

void SPXFrameDownloadViewController::updateFrameInfoView() {
    const auto detail = frameDetailInfo_;
    const float W = screenSize_.width;
    const float boxWidth = frameInfoView_->frame().size.width;

    const std::uint32_t start = detail->backgroundColor, end = detail->endBackgroundColor;
    const auto logoURL = detail->representativeImageURL
                             ? platform::foundation::URL::URLWithString(*detail->representativeImageURL)
                             : std::nullopt;
    auto logo = TQURLImage::imageWithURL_scope(logoURL, std::string(kScope));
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

    positionY_ = 18;
    positionY_ += SPXShopDetailSponsor::placeSupplier(*sponsorLabel_, *sponsorHomepageButton_, detail->author,
                                                      detail->sponsorLink, W, W - 185, positionY_) +
                  6;

    const Size name = measure(detail->name, UIFontSPXAdditions::boldTextFontOfSize(20), Size(W - 185, 100));
    frameNameLabel_->setText(detail->name.value_or(""));
    frameNameLabel_->setFrame(Rect(153, positionY_, W - 185, name.height));
    positionY_ += name.height + 12;

    lineView_->setFrame(Rect(153, positionY_, W - 185, 1));
    positionY_ += 9;

    const auto period = [&](const std::shared_ptr<Label>& label, const std::string& text, float width) {
        const Size size = measure(text, UIFontSPXAdditions::normalTextFontOfSize(11), Size(boxWidth - 165, 100));
        label->setText(text);
        label->setFrame(Rect(153, positionY_, width, size.height));
        return size.height;
    };
    positionY_ += period(availableTillLabel_,
                         SPXStampDownloadProgressViewController::availableUntilText(
                             detail->downloadableDate, "Stamp download page Available until"),
                         boxWidth - 163) + 3;
    SPXSkinManager::setShopDetailPeriodLabel(validForLabel_);
    positionY_ += period(validForLabel_, SPXStampDownloadProgressViewController::validForText(detail->availableDays),
                         boxWidth - 163) + 3;
    positionY_ += period(fileSizeLabel_, SPXStampDownloadProgressViewController::fileSizeText(detail->fileSize), W - 185) + 15;

    Rect button(12, positionY_ > 153 ? positionY_ : 153, W - 44, 36);
    if (frameDownloadType() != 0) {
        downloadButton_->setHidden(false);
        const auto state = SPXFrameSectionStateManager::sharedObject()->sectionStateInfo(detail->sectionId);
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
    } else {
        button.origin.y -= 15;
        button.size.height = 0;
        downloadButton_->setHidden(true);
    }
    downloadButton_->setFrame(button);
    downloadLabel_->setFrame(Rect(0, 0, button.size.width, button.size.height));
    Rect box = frameInfoView_->frame();
    box.size.height = button.origin.y + button.size.height + 13;
    frameInfoView_->setFrame(box);
    positionY_ = box.origin.y + box.size.height + 15;
}

void SPXFrameDownloadViewController::updateView() {
    if (!frameDetailInfo_ || !scrollView_) return;
    const float W = screenSize_.width;
    updateFrameInfoView();
    const Size description = measure(frameDetailInfo_->frameDescription, UIFontSPXAdditions::normalTextFontOfSize(13),
                                     Size(W - 39, 100));
    descriptionLabel_->setText(frameDetailInfo_->frameDescription.value_or(""));
    descriptionLabel_->setFrame(Rect(20, positionY_, W - 39, std::min<float>(description.height, 100)));
    positionY_ += descriptionLabel_->frame().size.height + 15;
    setupSampleAndFrameImages();
    positionY_ += 5;
    const Size copyright = measure(frameDetailInfo_->copyright, UIFontSPXAdditions::normalTextFontOfSize(10),
                                   Size(W - 39, 100));
    copyrightLabel_->setText(frameDetailInfo_->copyright.value_or(""));
    copyrightLabel_->setFrame(Rect(20, positionY_, W - 39, std::min<float>(copyright.height, 100)));
    positionY_ += copyrightLabel_->frame().size.height + 10;
    scrollView_->setContentSize(Size(W, positionY_));
}

void SPXFrameDownloadViewController::setupSampleAndFrameImages() {
    for (const auto& sub : scrollView_->subviews())
        if (std::dynamic_pointer_cast<TQURLImageButton>(sub)) sub->removeFromSuperview();
    sampleButtons_.clear();
    frameButtons_.clear();
    const auto& detail = *frameDetailInfo_;
    const float W = screenSize_.width;
    const int n = std::max(1, maxRepresentativeFrames());
    const float gap = n > 1 ? std::min(20.0f, (W - 40 - 137.0f * n) / (n - 1)) : 20.0f;
    const bool wide = gap == 20.0f;
    const float sw = (W - 40 - (gap + 1)) / 2;
    const float sh = sw * 103 / 137;
    const float s = sh / 103;

    std::string type = detail.sampleImageType.value_or("");
    std::transform(type.begin(), type.end(), type.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const auto& samples = detail.sampleImageList;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const auto url = platform::foundation::URL::URLWithString(SPXClient::getBaseResURL() + "/frame/" +
                                                                  std::to_string(sectionId_) + "/" +
                                                                  samples[i].stringValue() + "_" + type + ".jpg");
        const float x = 20 + static_cast<float>(i % 2) * (gap + 1 + sw);
        sampleButtons_.push_back(setupUrlImageButton(Rect(x, positionY_, sw, sh), url, 0, 0, true,
                                                     10 + static_cast<std::int64_t>(i)));
        // A last sample alone in its row still takes its row, so the frames start below it.
        if (i % 2 == 1 || i + 1 == samples.size()) positionY_ += sh + (wide ? 10 * s : 10);
    }

    int column = 0;
    for (const auto& frame : detail.frameList) {
        if (!frame) continue;
        Rect rect = wide ? Rect(20 + column * (gap + sw), positionY_, sw, sh)
                         : Rect(20 + column * (gap + 137), positionY_, 137, 103);
        if (column < 2) rect.origin.x -= 1;
        frameButtons_.push_back(setupUrlImageButton(rect, frame->combineHorizontalBigURL(), frame->backgroundColor,
                                                    frame->endBackgroundColor, false, -1));
        if ((column + 1) % n == 0) {
            positionY_ += wide ? sh + 8 * s : 111;
            column = 0;
        } else {
            ++column;
        }
    }
    if (frameButtons_.size() % static_cast<std::size_t>(n) == 0)
        positionY_ += 10;
    else
        positionY_ += wide ? sh + 10 : 113;
}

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
        auto layer = target.layer();
        platform::ui::View::animateWithDuration_delay_options_animations_completion(
            0.5, 0, 0, [layer] { layer->setOpacity(1); }, [layer](bool) { layer->setOpacity(1); });
        return true;
    });
    if (clickable) {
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
    if (downloadButton_) downloadButton_->setEnabled(enabled);
}

void SPXFrameDownloadViewController::handleDownloadButton() {
    TapsyTracker::didClickWithAreaId_action_documentId(std::string("cmr_fdl"), std::string("select"),
                                                       std::to_string(sectionId_));
    if (!SPXReachability::sharedSPXReachability()->m_connect()) {
        networkErrorView_->hide();
        networkErrorView_->setViewType_withText_withText2(2, SPXLocalizedString("Network Error"), std::nullopt);
        networkErrorView_->showWithDuration(3.0f);
        return;
    }
    if (isDownloadableDateExpired()) {
        SPXCustomAlertView::init()->showMessage_animated(SPXLocalizedString(kEndOfSaleMessage), true);
        return;
    }
    proceedFrameDownload();
}

void SPXFrameDownloadViewController::proceedFrameDownload() {
    if (!frameDetailInfo_) return;
    auto progress = std::make_shared<SPXFrameDownloadProgressViewController>(frameDetailInfo_);
    progress->setBackgroundColor(backgroundColor().value_or(0));
    progress->setEndBackgroundColor(endBackgroundColor().value_or(0));
    auto navigation = SPXBaseNavigationController::initWithRootViewController(progress);
    SPXSkinManager::setCommonNavigationTitleBar(navigation->navigationBar());
    presentViewController_animated_completion(navigation, true);
    const auto state = SPXFrameSectionStateManager::sharedObject()->sectionStateInfo(frameDetailInfo_->sectionId);
    if (state->downloadStatus == SPXSectionDownloadStatusNone && !state->isDownloading) {
        SPXManualFrameDownloadManager::defaultManager()->startDownload_resId(frameDetailInfo_->frameZIPURL(),
                                                                              frameDetailInfo_->sectionId);
        SPXClient::sharedClient()->sendSectionDownloadEvent_logType(frameDetailInfo_->sectionId, 1);
    }
}

void SPXFrameDownloadViewController::updateDownloadButton(int status) {
    std::weak_ptr<SPXFrameDownloadViewController> weakSelf = self();
    RunLoop::main().post([weakSelf, status] {
        auto page = weakSelf.lock();
        if (!page || !page->frameDetailInfo_ || !page->frameInfoView_) return;
        auto button = std::dynamic_pointer_cast<platform::ui::Button>(page->frameInfoView_->viewWithTag(1000));
        auto label = button ? std::dynamic_pointer_cast<Label>(button->viewWithTag(1001)) : nullptr;
        if (!button || !label) return;
        switch (status) {
            case 2:
                button->setEnabled(false);
                label->setText(SPXLocalizedString("Downloaded"));
                break;
            case 1:
                button->setEnabled(true);
                label->setText(SPXLocalizedString("Downloading..."));
                break;
            case 0:
                button->setEnabled(true);
                label->setText(SPXLocalizedString("Free Download"));
                break;
            default:
                break;
        }
    });
}

// ---- Missions ----

void SPXFrameDownloadViewController::updateAdvertisementViewWithType(std::int32_t type) {
    if (!frameDetailInfo_) return;
    const float W = screenSize_.width;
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

    const char* key = type == SPXSponsorMissionTypeMustReview ? "must_review_button"
                      : type == SPXSponsorMissionTypeMustSee  ? "must_see_button"
                                                              : "Install AD app";
    const std::string caption = SPXLocalizedString(key);
    const float tw = measure(caption, UIFontSPXAdditions::boldTextFontOfSize(13), Size(200, 23)).width;
    Rect button = installButton_->frame();
    button.size.width = std::max(110.0f, tw + 63);
    button.origin.x = (W - button.size.width) / 2;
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

    adViewHeight_ = button.origin.y + button.size.height + 15;
    Rect banner = advertisementView_->frame();
    banner.size.height = adViewHeight_;
    advertisementView_->setFrame(banner);
    adViewHeight_ += 5;
    Rect container = animationView_->frame();
    container.size.height = adViewHeight_;
    animationView_->setFrame(container);
}

void SPXFrameDownloadViewController::showMissionPanel(std::int32_t type, bool force, bool delay) {
    updateAdvertisementViewWithType(type);
    animationView_->setHidden(false);
    advertisementLabel_->setHidden(false);
    installButton_->setHidden(false);
    setDownloadButtonEnabled(false);
    scrollView_->setShowsVerticalScrollIndicator(false);
    if (!force && scrollView_->frame().origin.y != 0) return;
    const float W = screenSize_.width;
    const float h = calculateScrollViewHeight();
    Rect container = animationView_->frame();
    container.origin.y = -adViewHeight_;
    animationView_->setFrame(container);
    scrollView_->setFrame(Rect(0, 0, W, h));
    std::weak_ptr<SPXFrameDownloadViewController> weakSelf = self();
    const Rect target(0, adViewHeight_ - 5, W, h - adViewHeight_ + 5);
    platform::ui::View::animateWithDuration_delay_options_animations_completion(
        0.5, delay ? 1.8 : 0.5, platform::ui::kViewAnimationOptionCurveEaseIn,
        [weakSelf, target] {
            auto page = weakSelf.lock();
            if (!page) return;
            Rect frame = page->animationView_->frame();
            frame.origin.y = 0;
            page->animationView_->setFrame(frame);
            page->scrollView_->setFrame(target);
        },
        [weakSelf, target](bool) {
            if (auto page = weakSelf.lock()) page->scrollView_->setFrame(target);
        });
}

void SPXFrameDownloadViewController::hideMissionPanel() {
    Rect frame = scrollView_->frame();
    frame = Rect(0, 0, screenSize_.width, frame.size.height + animationView_->frame().size.height);
    animationView_->setHidden(true);
    scrollView_->setFrame(frame);
}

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
    const bool done = mustSee ? state->isMustSeeDone : state->isMustReviewDone;
    if (!done) {
        showMissionPanel(mustSee ? SPXSponsorMissionTypeMustSee : SPXSponsorMissionTypeMustReview, force, delay);
        return;
    }
    setDownloadButtonEnabled(state->downloadStatus != SPXSectionDownloadStatusDownloaded);
    if (animationView_->isHidden()) return;
    if (mustSee) {
        animationView_->setHidden(true);
        return;
    }
    std::weak_ptr<SPXFrameDownloadViewController> weakSelf = self();
    platform::ui::View::animateWithDuration_delay_options_animations_completion(
        0.3, 0.5, platform::ui::kViewAnimationOptionCurveEaseIn,
        [weakSelf] {
            auto page = weakSelf.lock();
            if (!page) return;
            Rect container = page->animationView_->frame();
            const float height = container.size.height;
            container.origin.y = -height;
            page->animationView_->setFrame(container);
            const Rect scroll = page->scrollView_->frame();
            page->scrollView_->setFrame(Rect(0, 0, page->screenSize_.width, scroll.size.height + height));
        },
        [weakSelf](bool) {
            if (auto page = weakSelf.lock()) page->animationView_->setHidden(true);
        });
}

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
    if (!SPXReachability::sharedSPXReachability()->m_connect()) {
        SPXCustomAlertView::init()->showMessage_withButtonText_action_animated(
            SPXLocalizedString("Network Error"), SPXLocalizedString("OK"), nullptr, true);
        return;
    }
    if (!frameDetailInfo_->mustURL || frameDetailInfo_->mustURL->empty()) return;
    const auto url = platform::foundation::URL::URLWithString(*frameDetailInfo_->mustURL);
    if (!url) return;
    if (mustReview && !reviewURLHasUsableId(*url)) return;
    TapsyTracker::didClickWithAreaId_action_documentId(std::string("cmr_fdl"),
                                                       std::string(mustSee ? "mustseebutton" : "mustreviewbutton"), document);
    auto states = SPXFrameSectionStateManager::sharedObject();
    auto state = states->sectionStateInfo(frameDetailInfo_->sectionId);
    if (mustSee)
        state->isMustSeeDone = true;
    else
        state->isMustReviewDone = true;
    states->saveFrameSectionState();
    installButton_->setEnabled(false);
    if (mustReview) {
        setDownloadButtonEnabled(true);
        application.openURL(*url);
        return;
    }
    auto browser = SPXWebViewController::initWithURL(*url);
    std::weak_ptr<SPXFrameDownloadViewController> weakSelf = self();
    presentViewController_animated_completion(browser, true, [weakSelf] {
        auto page = weakSelf.lock();
        if (!page) return;
        page->setDownloadButtonEnabled(true);
        page->hideMissionPanel();
    });
}

void SPXFrameDownloadViewController::didEnterBackgroundNotification() {
    if (scrollView_) scrollView_->setHidden(true);
    if (animationView_) animationView_->setHidden(true);
}

void SPXFrameDownloadViewController::willEnterForegroundNotification() {
    if (frameDetailInfo_ && isDownloadableDateExpired()) {
        showEndOfSaleView();
        return;
    }
    scrollView_->setHidden(false);
    checkTargetAppInstalledWithIsForceAinimation_withDelay(true, false);
    animationView_->setHidden(false);
    checkMustActionViewWithAnimation_delay(true, false);
}

// ---- Samples and other actions ----

void SPXFrameDownloadViewController::handleSampleImage(platform::ui::Button& sender) {
    if (!frameDetailInfo_) return;
    std::vector<std::optional<platform::foundation::URL>> urls;
    for (const auto& sample : frameDetailInfo_->sampleImageList)
        urls.push_back(platform::foundation::URL::URLWithString(SPXClient::getBaseResURL() + "/frame/" +
                                                                std::to_string(sectionId_) + "/" + sample.stringValue() + ".jpg"));
    auto navigation = navigationController();
    SPXImageEndViewController::presentSamples(*this, *scrollView_, navigation ? navigation->view().get() : view().get(),
                                              std::move(urls), sender.tag());
}

void SPXFrameDownloadViewController::handleHomepageButton() {
    if (frameDetailInfo_) SPXShopDetailSponsor::openHomepage(*this, frameDetailInfo_->sponsorLink);
}

void SPXFrameDownloadViewController::dismissPage() {
    std::shared_ptr<platform::ui::ViewController> presented = navigationController();
    if (!presented) presented = self();
    presented->dismissViewControllerAnimated_completion(true);
}

void SPXFrameDownloadViewController::tapCloseButton(platform::ui::Button* sender) {
    SPXFrameSectionStateManager::sharedObject()->saveFrameSectionState();
    if (auto target = delegate()) target->frameDownloadViewControllerTapClose(this);
    if (sender) dismissPage();
}

void SPXFrameDownloadViewController::tapTitleButton() {
    if (scrollView_) scrollView_->setContentOffset_animated(platform::graphics::Point(0, 0), true);
}

void SPXFrameDownloadViewController::updateSectionNewMark(const SPXCamFrameSection& section) {
    SPXFrameSectionStateManager::sharedObject()->sectionStateInfo(section.sectionId)->sectionNewMarkDate = section.newmarkDate;
}
