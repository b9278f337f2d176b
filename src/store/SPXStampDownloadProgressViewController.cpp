#include "store/SPXStampDownloadProgressViewController.h"

#include <algorithm>
#include <cstdio>

#include "catalogue/SPXCamStampModels.h"
#include "catalogue/SPXSectionStateManager.h"
#include "foundation/NSDateStampDownload.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXUtility.h"
#include "foundation/UIColorSPXAdditions.h"
#include "foundation/UIImageSPXAdditions.h"
#include "foundation/UIInterfaceSPXAdditions.h"
#include "net/TQURLImage.h"
#include "net/TQURLImageButton.h"
#include "platform/foundation/Calendar.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/StringFormat.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationItem.h"
#include "skin/UINavigationItemSPXAdditions.h"
#include "stats/TapsyTracker.h"
#include "store/SPXManualStampDownloadManager.h"
#include "store/SPXStoreNotifications.h"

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
    setupPageAndTitle();

    std::weak_ptr<SPXStampDownloadProgressViewController> weakSelf = self();
    UINavigationItemSPXAdditions::addLeftCloseXButtonWithTarget_action_tag(
        *navigationItem(), weakSelf, "closeButtonAction",
        [weakSelf](platform::ui::Control&, platform::ui::Event*) {
            if (auto page = weakSelf.lock()) page->closeButtonAction();
        },
        77);

    const float W = SPXUtility::screenBoundsFixedToPortraitOrientation().size.width;
    addDownloadProgressView(300);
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

    addProgressBar(y + 24, "tapDownloadCancelButton");
    const Rect track = progressTrackView_->frame();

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

    observeDownload({ZipChangeDownloadProgressNotification, ZipChangeDownloadStatusNotification,
                     ZipDownloadCancelNotification, kSPXSectionIdKey});
    if (const auto recorded = SPXManualStampDownloadManager::defaultManager()->downloadProgress(sectionId()))
        updateProgress(*recorded);
}

void SPXStampDownloadProgressViewController::viewWillAppear(bool animated) {
    SPXDownloadProgressBaseViewController::viewWillAppear(animated);
    updateProgress(progressPercentage_);
}

// ---- What the base page asks of a stamp set ----

std::shared_ptr<SPXManualDownloadManager> SPXStampDownloadProgressViewController::downloadManager() const {
    return SPXManualStampDownloadManager::defaultManager();
}

void SPXStampDownloadProgressViewController::cancelDownload() {
    SPXManualStampDownloadManager::defaultManager()->cancelDownload(sectionId());
}

std::optional<std::string> SPXStampDownloadProgressViewController::completionMessage() const {
    const auto state = SPXSectionStateManager::sharedObject()->sectionStateInfo(sectionId());
    const std::string validity = validUntilText(state->useValidDate);
    const auto& detail = stampDetailInfo_;
    return (detail && detail->name ? *detail->name : std::string()) + "\n" + validity;
}

std::function<void()> SPXStampDownloadProgressViewController::completionAction() const {
    const std::int64_t id = sectionId();
    const std::string saleType = stampDetailInfo_ && stampDetailInfo_->saleType ? *stampDetailInfo_->saleType : std::string();
    return [id, saleType] {
        platform::foundation::NotificationCenter::defaultCenter().post(
            ZipDownloadCompleteNotification, nullptr,
            platform::foundation::Dictionary{{kSPXCompleteSectionIdKey, Value(static_cast<std::int64_t>(id))},
                                             {"StampDownloadType", Value(saleType)},
                                             {kSPXProductTypeKey, Value(std::string("Stamp"))}});
    };
}

// ---- Actions ----

void SPXStampDownloadProgressViewController::closeButtonAction() {
    TapsyTracker::didClickWithAreaId_action_documentId(std::string("cmr_sdc"), std::string("close"),
                                                       std::to_string(sectionId()));
    dismissPage();
}

void SPXStampDownloadProgressViewController::tapDownloadCancelButton() {
    TapsyTracker::didClickWithAreaId_action_documentId(std::string("cmr_sdc"), std::string("select"),
                                                       std::to_string(sectionId()));
    cancelAndDismissOnMain();
}
