#include "store/SPXFrameDownloadProgressViewController.h"

#include <algorithm>

#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXUtility.h"
#include "foundation/UIColorSPXAdditions.h"
#include "foundation/UIInterfaceSPXAdditions.h"
#include "foundation/UINavigationItemSPXAdditions.h"
#include "frames/SPXCamFrameModels.h"
#include "frames/SPXFrameSectionStateManager.h"
#include "net/TQURLImage.h"
#include "net/TQURLImageButton.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/ui/Button.h"
#include "platform/ui/GradientLayer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "skin/SPXSkinManager+Common.h"
#include "stats/TapsyTracker.h"
#include "store/SPXButtonFactory.h"
#include "store/SPXManualFrameDownloadManager.h"
#include "store/SPXProgressFactory.h"
#include "store/SPXSkinManager+Store.h"
#include "store/SPXStampDownloadProgressViewController.h"
#include "store/SPXStoreNotifications.h"
#include "ui/SPXCustomAlertView.h"

using platform::dispatch::RunLoop;
using platform::foundation::Value;
using platform::graphics::Rect;
using platform::graphics::Size;
using platform::ui::Label;

namespace {

std::shared_ptr<Label> rowLabel(std::shared_ptr<const platform::graphics::Font> font, std::uint32_t colour, int lines) {
    auto label = std::make_shared<Label>();
    label->setBackgroundColor(platform::graphics::Color::clear());
    label->setTextAlignment(platform::graphics::TextAlignment::Center);
    label->setFont(std::move(font));
    label->setTextColor(UIColorSPXAdditions::colorWithRGB(colour));
    label->setNumberOfLines(lines);
    if (lines > 0) label->setLineBreakMode(platform::graphics::LineBreakMode::TruncatingTail);
    return label;
}

float placeRow(const std::shared_ptr<Label>& label, float x, float y, float width) {
    const Size fit = label->sizeThatFits(Size(width, 100));
    label->setFrame(Rect(x, y, width, std::min<float>(fit.height, 100)));
    return y + label->frame().size.height;
}

void setGradientColors(platform::ui::View& button, std::uint32_t start, std::uint32_t end) {
    for (const auto& sublayer : button.layer()->sublayers())
        if (auto gradient = std::dynamic_pointer_cast<platform::ui::GradientLayer>(sublayer))
            gradient->setColors({UIColorSPXAdditions::colorWithRGB(start), UIColorSPXAdditions::colorWithRGB(end)});
}

}  // namespace

SPXFrameDownloadProgressViewController::SPXFrameDownloadProgressViewController(
    std::shared_ptr<SPXCamFrameSectionDetail> detail)
    : frameDetailInfo_(std::move(detail)) {}

SPXFrameDownloadProgressViewController::~SPXFrameDownloadProgressViewController() = default;

std::shared_ptr<SPXFrameDownloadProgressViewController> SPXFrameDownloadProgressViewController::self() {
    return std::static_pointer_cast<SPXFrameDownloadProgressViewController>(shared_from_this());
}

std::int64_t SPXFrameDownloadProgressViewController::sectionId() const {
    return frameDetailInfo_ ? frameDetailInfo_->sectionId : 0;
}

void SPXFrameDownloadProgressViewController::viewDidLoad() {
    SPXBaseViewController::viewDidLoad();
    progressPercentage_ = 0;
    auto root = view();
    root->setBackgroundColor(UIColorSPXAdditions::colorWithRGB(0xF3F3F3));

    std::weak_ptr<SPXFrameDownloadProgressViewController> weakSelf = self();
    auto item = navigationItem();
    UINavigationItemSPXAdditions::addLeftCloseXButtonWithTarget_action_tag(
        *item, weakSelf, "handleCloseButton:",
        [weakSelf](platform::ui::Control&, platform::ui::Event*) {
            if (auto page = weakSelf.lock()) page->handleCloseButton();
        },
        77);
    auto title = std::make_shared<Label>(Rect(0, 0, 160, 32));
    title->setText(SPXLocalizedString("Download"));
    title->setBaselineAdjustment(platform::ui::BaselineAdjustment::AlignCenters);
    SPXSkinManager::setCommonNavigationTitleLabel(title);
    item->setTitleView(title);

    const float W = SPXUtility::screenBoundsFixedToPortraitOrientation().size.width;
    downloadProgressView_ = std::make_shared<platform::ui::ImageView>(Rect(10, 10, W - 20, 300));
    SPXSkinManager::setShopDetailContentBox(downloadProgressView_);
    downloadProgressView_->setUserInteractionEnabled(true);
    root->addSubview(downloadProgressView_);
    const float B = W - 20;
    const auto& detail = frameDetailInfo_;

    supplierLabel_ = rowLabel(UIFontSPXAdditions::boldTextFontOfSize(12), 0x313233, 2);
    supplierLabel_->setText(detail ? detail->author.value_or("") : std::string());
    float y = placeRow(supplierLabel_, 25, 26, B - 50);
    frameNameLabel_ = rowLabel(UIFontSPXAdditions::boldTextFontOfSize(20), 0x2F3033, 4);
    frameNameLabel_->setText(detail ? detail->name.value_or("") : std::string());
    y = placeRow(frameNameLabel_, 25, y + 6, B - 50);
    availableUntilLabel_ = rowLabel(UIFontSPXAdditions::normalTextFontOfSize(12), 0x949699, 1);
    availableUntilLabel_->setText(SPXStampDownloadProgressViewController::availableUntilText(
        detail ? detail->downloadableDate : std::nullopt, "Stamp downloading page Available until"));
    y = placeRow(availableUntilLabel_, 25, y + 5, B - 50);
    validForLabel_ = rowLabel(UIFontSPXAdditions::normalTextFontOfSize(12), 0x8A9099, 1);
    validForLabel_->setText(SPXStampDownloadProgressViewController::validForText(detail ? detail->availableDays : 0));
    y = placeRow(validForLabel_, 25, y + 5, B - 50);
    fileSizeLabel_ = rowLabel(UIFontSPXAdditions::normalTextFontOfSize(12), 0x8A9099, 1);
    fileSizeLabel_->setText(SPXStampDownloadProgressViewController::fileSizeText(detail ? detail->fileSize : 0));
    y = placeRow(fileSizeLabel_, 25, y + 5, B - 50);
    for (const auto& label : {supplierLabel_, frameNameLabel_, availableUntilLabel_, validForLabel_, fileSizeLabel_})
        downloadProgressView_->addSubview(label);

    // The sample: the first frame over its gradient.
    logoImageView_ = std::make_shared<TQURLImageButton>(Rect((B - 137) / 2, y + 20, 137, 103));
    logoImageView_->setBackgroundColor(platform::graphics::Color::clear());
    logoImageView_->setAdjustsImageWhenHighlighted(false);
    logoImageView_->imageView()->setContentMode(platform::ui::ContentMode::ScaleAspectFit);
    logoImageView_->setShowIndicator_indicatorStyle(true, platform::ui::ActivityIndicatorViewStyle::Gray);
    auto gradient = platform::ui::GradientLayer::layer();
    gradient->setFrame(Rect(0, 0, 137, 103));
    gradient->setZPosition(-100);
    logoImageView_->layer()->addSublayer(gradient);
    const auto first = detail && !detail->frameList.empty() ? detail->frameList.front() : nullptr;
    if (first) {
        const std::uint32_t start = first->backgroundColor, end = first->endBackgroundColor;
        auto urlImage = TQURLImage::imageWithURL_scope(first->combineHorizontalBigURL(), std::string("TQURLImage/Frame"));
        if (urlImage && urlImage->image()) {
            logoImageView_->setImage_forState(urlImage->image(), platform::ui::kControlStateNormal);
            setGradientColors(*logoImageView_, start, end);
        } else {
            logoImageView_->setUpdateCallback([start, end](TQURLImageButton& button, const TQURLImageButton::ImagePtr&) {
                setGradientColors(button, start, end);
                return true;
            });
            logoImageView_->setURLImage(urlImage);
        }
    }
    downloadProgressView_->addSubview(logoImageView_);
    y = logoImageView_->frame().origin.y + 103;

    progressTrackView_ = SPXProgressFactory::getProgressTrackView();
    progressTrackView_->setFrame(Rect((B - 158 - 3 - 16) / 2, y + 24, 158, 18));
    downloadProgressView_->addSubview(progressTrackView_);
    progressBarView_ = SPXProgressFactory::getProgressBarView();
    progressBarView_->setFrame(Rect(1.5f, 0, 0, 18));
    progressTrackView_->addSubview(progressBarView_);
    const Rect track = progressTrackView_->frame();
    downloadCancelButton_ = SPXButtonFactory::getButtonX();
    downloadCancelButton_->setFrame(Rect(track.origin.x + track.size.width + 3 - 5, track.origin.y - 5, 26, 28));
    downloadCancelButton_->addTarget_action_forControlEvents(
        weakSelf, "handleDownloadCancelButton:",
        [weakSelf](platform::ui::Control&, platform::ui::Event*) {
            if (auto page = weakSelf.lock()) page->handleDownloadCancelButton();
        },
        platform::ui::kControlEventTouchUpInside);
    downloadProgressView_->addSubview(downloadCancelButton_);

    auto downloading = rowLabel(UIFontSPXAdditions::normalTextFontOfSize(14), 0x939699, 1);
    downloading->setText(SPXLocalizedString("Downloading..."));
    const float downloadingBottom = placeRow(downloading, 0, track.origin.y + track.size.height + 10, B);
    downloadProgressView_->addSubview(downloading);
    Rect box = downloadProgressView_->frame();
    box.size.height = downloadingBottom + 22;
    downloadProgressView_->setFrame(box);

    descriptionLabel_ = rowLabel(UIFontSPXAdditions::normalTextFontOfSize(13), 0x7E848C, 0);
    descriptionLabel_->setLineBreakMode(platform::graphics::LineBreakMode::WordWrapping);
    descriptionLabel_->setText(SPXLocalizedString("Frame download description"));
    const Size fit = descriptionLabel_->sizeThatFits(Size(W - 38, 100));
    descriptionLabel_->setFrame(Rect(19, box.origin.y + box.size.height + 14, W - 38, std::min<float>(fit.height, 100)));
    root->addSubview(descriptionLabel_);

    // The manager's notifications (any thread).
    auto& center = platform::foundation::NotificationCenter::defaultCenter();
    const std::int64_t id = sectionId();
    const auto sectionOf = [](const platform::foundation::Notification& note) -> std::optional<std::int64_t> {
        const auto found = note.userInfo.find(kSPXSectionIdKey);
        if (found == note.userInfo.end()) return std::nullopt;
        return found->second.integerValue();
    };
    observers_.push_back(center.addObserver(
        ZipChangeDownloadProgressNotification, nullptr, [weakSelf, id, sectionOf](const platform::foundation::Notification& note) {
            if (sectionOf(note) != id) return;
            const auto found = note.userInfo.find(kSPXPercentageKey);
            if (found == note.userInfo.end()) return;
            if (auto page = weakSelf.lock()) page->updateProgress(static_cast<float>(found->second.doubleValue()));
        }));
    observers_.push_back(center.addObserver(
        ZipChangeDownloadStatusNotification, nullptr, [weakSelf, id, sectionOf](const platform::foundation::Notification& note) {
            if (sectionOf(note) != id) return;
            const auto found = note.userInfo.find(kSPXStatusKey);
            if (found == note.userInfo.end() || found->second.integerValue() != SPXSectionDownloadStatusDownloaded) return;
            const auto state = SPXFrameSectionStateManager::sharedObject()->sectionStateInfo(id);
            const std::string validity = SPXStampDownloadProgressViewController::validUntilText(state->useValidDate);
            RunLoop::main().post([weakSelf, validity] {
                auto page = weakSelf.lock();
                if (!page) return;
                const auto& detail = page->frameDetailInfo_;
                page->alertMessage_ = (detail ? detail->name.value_or("") : std::string()) + "\n" + validity;
                page->showCompletionAlert();
            });
        }));
    observers_.push_back(center.addObserver(
        ZipDownloadCancelNotification, nullptr, [weakSelf, id, sectionOf](const platform::foundation::Notification& note) {
            if (sectionOf(note) != id) return;
            RunLoop::main().post([weakSelf] {
                if (auto page = weakSelf.lock()) page->dismissPage();
            });
        }));

    if (const auto recorded = SPXManualFrameDownloadManager::defaultManager()->downloadProgress(id)) updateProgress(*recorded);
}

void SPXFrameDownloadProgressViewController::viewWillAppear(bool animated) {
    SPXBaseViewController::viewWillAppear(animated);
    if (alertMessage_) showCompletionAlert();
    updateProgress(progressPercentage_);
}

void SPXFrameDownloadProgressViewController::updateProgress(float percentage) {
    const auto tracked = SPXManualFrameDownloadManager::defaultManager()->downloadProgress(sectionId());
    if (tracked && percentage < progressPercentage_) return;
    progressPercentage_ = percentage;
    std::weak_ptr<SPXFrameDownloadProgressViewController> weakSelf = self();
    RunLoop::main().post([weakSelf] {
        if (auto page = weakSelf.lock()) page->drawBar();
    });
}

void SPXFrameDownloadProgressViewController::drawBar() {
    if (!progressBarView_ || !progressTrackView_) return;
    Rect bar = progressBarView_->frame();
    bar.size.width = progressPercentage_ * (progressTrackView_->frame().size.width - 3);
    progressBarView_->setFrame(bar);
}

void SPXFrameDownloadProgressViewController::showCompletionAlert() {
    const auto detail = frameDetailInfo_;
    const std::int64_t id = sectionId();
    const std::optional<std::string> saleType = detail ? detail->saleType : std::nullopt;
    auto alert = SPXCustomAlertView::init();
    alert->showTitle_message_withButtonText_action_animated(
        SPXLocalizedString("Download Complete"), alertMessage_, SPXLocalizedString("OK"),
        [id, saleType] {
            // A set without a sale type still says which product it is, so that the observers
            // that sort completions by product see it.
            platform::foundation::Dictionary info{{kSPXCompleteSectionIdKey, Value(static_cast<std::int64_t>(id))},
                                                  {kSPXProductTypeKey, Value(std::string("Frame"))}};
            if (saleType) info.emplace("FrameDownloadType", Value(*saleType));
            platform::foundation::NotificationCenter::defaultCenter().post(ZipDownloadCompleteNotification, nullptr, info);
        },
        true);
}

void SPXFrameDownloadProgressViewController::dismissPage() {
    std::shared_ptr<platform::ui::ViewController> presented = navigationController();
    if (!presented) presented = self();
    presented->dismissViewControllerAnimated_completion(true);
}

void SPXFrameDownloadProgressViewController::handleCloseButton() {
    TapsyTracker::didClickWithAreaId_action_documentId(std::string("cmr_fdw"), std::string("close"),
                                                       std::to_string(sectionId()));
    dismissPage();
}

void SPXFrameDownloadProgressViewController::handleDownloadCancelButton() {
    TapsyTracker::didClickWithAreaId_action_documentId(std::string("cmr_fdw"), std::string("select"),
                                                       std::to_string(sectionId()));
    std::weak_ptr<SPXFrameDownloadProgressViewController> weakSelf = self();
    RunLoop::main().post([weakSelf] {
        auto page = weakSelf.lock();
        if (!page || !page->progressBarView_) return;
        SPXManualFrameDownloadManager::defaultManager()->cancelDownload(page->sectionId());
        page->dismissPage();
    });
}
