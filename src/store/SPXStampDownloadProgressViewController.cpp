#include "store/SPXStampDownloadProgressViewController.h"

#include <algorithm>
#include <cstdio>

#include "decorations/SPXCamStampModels.h"
#include "decorations/SPXSectionStateManager.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXUtility.h"
#include "foundation/UIColorSPXAdditions.h"
#include "foundation/UIImageSPXAdditions.h"
#include "foundation/UIInterfaceSPXAdditions.h"
#include "foundation/UINavigationItemSPXAdditions.h"
#include "net/TQURLImage.h"
#include "net/TQURLImageButton.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/Calendar.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/StringFormat.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "skin/SPXSkinManager+Common.h"
#include "stats/TapsyTracker.h"
#include "store/NSDateStampDownload.h"
#include "store/SPXButtonFactory.h"
#include "store/SPXManualStampDownloadManager.h"
#include "store/SPXProgressFactory.h"
#include "store/SPXSkinManager+Store.h"
#include "store/SPXStoreNotifications.h"
#include "ui/SPXCustomAlertView.h"

using platform::dispatch::RunLoop;
using platform::foundation::Date;
using platform::foundation::Value;
using platform::graphics::Rect;
using platform::graphics::Size;
using platform::ui::Label;

namespace {

std::string storeDate(const Date& date) {
    platform::foundation::DateFormatter formatter;
    formatter.setCalendarIdentifier("gregorian");
    formatter.setLocale(platform::foundation::Locale("en_US_POSIX"));
    formatter.setDateFormat("yyyy-MM-dd");
    return formatter.stringFromDate(date);
}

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

// Places the label at x, y with the given width and the height of its text (at most 100).
float placeRow(const std::shared_ptr<Label>& label, float x, float y, float width) {
    const Size fit = label->sizeThatFits(Size(width, 100));
    label->setFrame(Rect(x, y, width, std::min<float>(fit.height, 100)));
    return y + label->frame().size.height;
}

}  // namespace

SPXStampDownloadProgressViewController::SPXStampDownloadProgressViewController(
    std::shared_ptr<SPXCamStampSectionDetail> detail)
    : stampDetailInfo_(std::move(detail)) {}

SPXStampDownloadProgressViewController::~SPXStampDownloadProgressViewController() = default;

std::shared_ptr<SPXStampDownloadProgressViewController> SPXStampDownloadProgressViewController::self() {
    return std::static_pointer_cast<SPXStampDownloadProgressViewController>(shared_from_this());
}

std::int64_t SPXStampDownloadProgressViewController::sectionId() const {
    return stampDetailInfo_ ? stampDetailInfo_->sectionId : 0;
}

// ---- Texts ----

std::string SPXStampDownloadProgressViewController::availableUntilText(const SPXCamStampSectionDetail& detail) {
    return availableUntilText(detail.downloadableDate, "Stamp downloading page Available until");
}

std::string SPXStampDownloadProgressViewController::availableUntilText(const std::optional<Date>& downloadableDate,
                                                                       const char* formatKey) {
    if (NSDateStampDownload::isUnlimitedDate(downloadableDate)) return SPXLocalizedString("No available until");
    return platform::foundation::stringWithFormat(SPXLocalizedString(formatKey),
                                                  storeDate(downloadableDate.value_or(Date::distantPast())));
}

std::string SPXStampDownloadProgressViewController::validForText(unsigned availableDays) {
    if (availableDays == 0) return SPXLocalizedString("No valid for");
    return platform::foundation::stringWithFormat(SPXLocalizedString("Valid for"), static_cast<int>(availableDays));
}

std::string SPXStampDownloadProgressViewController::fileSizeText(std::int32_t fileSize) {
    const float megabytes = static_cast<float>(fileSize) * (1.0f / 1048576.0f);
    if (megabytes < 0.1f) return SPXLocalizedString("Download file size is less than 0.1MB");
    return platform::foundation::stringWithFormat(SPXLocalizedString("Download file size"), static_cast<double>(megabytes));
}

std::string SPXStampDownloadProgressViewController::validUntilText(const std::optional<Date>& useValidDate) {
    if (NSDateStampDownload::isUnlimitedDate(useValidDate)) return SPXLocalizedString("No valid until");
    return platform::foundation::stringWithFormat(SPXLocalizedString("Valid until"),
                                                  storeDate(useValidDate.value_or(Date::distantPast())));
}

// ---- Building ----

void SPXStampDownloadProgressViewController::viewDidLoad() {
    SPXBaseViewController::viewDidLoad();
    progressPercentage_ = 0;
    auto root = view();
    root->setBackgroundColor(UIColorSPXAdditions::colorWithRGB(0xF3F3F3));

    std::weak_ptr<SPXStampDownloadProgressViewController> weakSelf = self();
    auto item = navigationItem();
    UINavigationItemSPXAdditions::addLeftCloseXButtonWithTarget_action_tag(
        *item, weakSelf, "closeButtonAction",
        [weakSelf](platform::ui::Control&, platform::ui::Event*) {
            if (auto page = weakSelf.lock()) page->closeButtonAction();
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
    const auto& detail = stampDetailInfo_;

    supplierLabel_ = rowLabel(UIFontSPXAdditions::boldTextFontOfSize(12), 0x313233, 2);
    supplierLabel_->setText(detail && detail->author ? *detail->author : std::string());
    float y = placeRow(supplierLabel_, 25, 26, B - 50);
    stampNameLabel_ = rowLabel(UIFontSPXAdditions::boldTextFontOfSize(20), 0x2F3033, 4);
    stampNameLabel_->setText(detail && detail->name ? *detail->name : std::string());
    y = placeRow(stampNameLabel_, 25, y + 6, B - 50);
    availableUntilLabel_ = rowLabel(UIFontSPXAdditions::normalTextFontOfSize(12), 0x949699, 1);
    availableUntilLabel_->setText(detail ? availableUntilText(*detail) : std::string());
    y = placeRow(availableUntilLabel_, 25, y + 5, B - 50);
    validForLabel_ = rowLabel(UIFontSPXAdditions::normalTextFontOfSize(12), 0x8A9099, 1);
    validForLabel_->setText(validForText(detail ? detail->availableDays : 0));
    y = placeRow(validForLabel_, 25, y + 5, B - 50);
    fileSizeLabel_ = rowLabel(UIFontSPXAdditions::normalTextFontOfSize(12), 0x8A9099, 1);
    fileSizeLabel_->setText(fileSizeText(detail ? detail->fileSize : 0));
    y = placeRow(fileSizeLabel_, 25, y + 5, B - 50);
    for (const auto& label : {supplierLabel_, stampNameLabel_, availableUntilLabel_, validForLabel_, fileSizeLabel_})
        downloadProgressView_->addSubview(label);

    logoImageView_ = std::make_shared<TQURLImageButton>(Rect((B - 120) / 2, y + 20, 120, 120));
    logoImageView_->setBackgroundColor(platform::graphics::Color::clear());
    if (backgroundColor_ != 0xFFFFFF) {
        auto fill = UIImageSPXAdditions::colorImage(UIColorSPXAdditions::colorWithRGB(backgroundColor_));
        if (fill) fill = fill->resizableImageWithCapInsets(platform::graphics::EdgeInsets{5, 5, 5, 5});
        logoImageView_->setBackgroundImage_forState(fill, platform::ui::kControlStateNormal);
    }
    logoImageView_->setAdjustsImageWhenHighlighted(false);
    logoImageView_->imageView()->setContentMode(platform::ui::ContentMode::ScaleAspectFit);
    logoImageView_->setShowIndicator_indicatorStyle(true, platform::ui::ActivityIndicatorViewStyle::Gray);
    if (detail && detail->representativeImageURL)
        logoImageView_->setURLImage(TQURLImage::imageWithURL_scope(
            platform::foundation::URL::URLWithString(*detail->representativeImageURL), std::string("TQURLImage/Stamp")));
    downloadProgressView_->addSubview(logoImageView_);
    y = logoImageView_->frame().origin.y + 120;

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
        weakSelf, "tapDownloadCancelButton",
        [weakSelf](platform::ui::Control&, platform::ui::Event*) {
            if (auto page = weakSelf.lock()) page->tapDownloadCancelButton();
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
    descriptionLabel_->setText(SPXLocalizedString("Download description"));
    const Size fit = descriptionLabel_->sizeThatFits(Size(W - 38, 10000));
    descriptionLabel_->setFrame(Rect(19, box.origin.y + box.size.height + 14, W - 38, fit.height));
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
            if (found == note.userInfo.end() || found->second.integerValue() != SPXZipDownloadStatusDownloaded) return;
            const auto state = SPXSectionStateManager::sharedObject()->sectionStateInfo(id);
            const std::string validity = validUntilText(state->useValidDate);
            RunLoop::main().post([weakSelf, validity] {
                auto page = weakSelf.lock();
                if (!page) return;
                const auto& detail = page->stampDetailInfo_;
                page->alertMessage_ = (detail && detail->name ? *detail->name : std::string()) + "\n" + validity;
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

    if (const auto recorded = SPXManualStampDownloadManager::defaultManager()->downloadProgress(id)) updateProgress(*recorded);
}

void SPXStampDownloadProgressViewController::viewWillAppear(bool animated) {
    SPXBaseViewController::viewWillAppear(animated);
    if (alertMessage_) showCompletionAlert();
    updateProgress(progressPercentage_);
}

// ---- Progress and completion ----

void SPXStampDownloadProgressViewController::updateProgress(float percentage) {
    const auto tracked = SPXManualStampDownloadManager::defaultManager()->downloadProgress(sectionId());
    if (tracked && percentage < progressPercentage_) return;
    progressPercentage_ = percentage;
    std::weak_ptr<SPXStampDownloadProgressViewController> weakSelf = self();
    RunLoop::main().post([weakSelf] {
        if (auto page = weakSelf.lock()) page->drawBar();
    });
}

void SPXStampDownloadProgressViewController::drawBar() {
    if (!progressBarView_ || !progressTrackView_) return;
    Rect bar = progressBarView_->frame();
    bar.size.width = progressPercentage_ * (progressTrackView_->frame().size.width - 3);
    progressBarView_->setFrame(bar);
}

void SPXStampDownloadProgressViewController::showCompletionAlert() {
    const auto detail = stampDetailInfo_;
    const std::int64_t id = sectionId();
    const std::string saleType = detail && detail->saleType ? *detail->saleType : std::string();
    auto alert = SPXCustomAlertView::init();
    alert->showTitle_message_withButtonText_action_animated(
        SPXLocalizedString("Download Complete"), alertMessage_, SPXLocalizedString("OK"),
        [id, saleType] {
            platform::foundation::NotificationCenter::defaultCenter().post(
                ZipDownloadCompleteNotification, nullptr,
                platform::foundation::Dictionary{{kSPXCompleteSectionIdKey, Value(static_cast<std::int64_t>(id))},
                                                 {"StampDownloadType", Value(saleType)},
                                                 {kSPXProductTypeKey, Value(std::string("Stamp"))}});
        },
        true);
}

// ---- Actions ----

void SPXStampDownloadProgressViewController::dismissPage() {
    std::shared_ptr<platform::ui::ViewController> presented = navigationController();
    if (!presented) presented = self();
    presented->dismissViewControllerAnimated_completion(true);
}

void SPXStampDownloadProgressViewController::closeButtonAction() {
    TapsyTracker::didClickWithAreaId_action_documentId(std::string("cmr_sdc"), std::string("close"),
                                                       std::to_string(sectionId()));
    dismissPage();
}

void SPXStampDownloadProgressViewController::tapDownloadCancelButton() {
    TapsyTracker::didClickWithAreaId_action_documentId(std::string("cmr_sdc"), std::string("select"),
                                                       std::to_string(sectionId()));
    std::weak_ptr<SPXStampDownloadProgressViewController> weakSelf = self();
    RunLoop::main().post([weakSelf] {
        auto page = weakSelf.lock();
        if (!page || !page->progressBarView_) return;
        SPXManualStampDownloadManager::defaultManager()->cancelDownload(page->sectionId());
        page->dismissPage();
    });
}
