/*
 * Lays out a summary of one stamp set above a progress bar and supplies the parts of the download
 * that are particular to stamps. The text functions turn dates, day counts and byte counts into
 * localized rows; they are static and keep no state, so the detail page shares some of them.
 * viewDidLoad reads stampDetailInfo_ and backgroundColor_ once to build the page, so both must be
 * set before the view loads. The overridden hooks give the base page the shared stamp manager, the
 * set's id, and the message and action used on completion.
 */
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

// The calendar and locale are fixed so that the device's own settings cannot change the result.
// With a Buddhist calendar, for example, the year 2024 would otherwise be written as 2567.
std::string storeDate(const Date& date) {
    platform::foundation::DateFormatter formatter;
    formatter.setCalendarIdentifier("gregorian");
    formatter.setLocale(platform::foundation::Locale("en_US_POSIX"));
    formatter.setDateFormat("yyyy-MM-dd");
    return formatter.stringFromDate(date);
}

}  // namespace

SPXStampDownloadProgressViewController::SPXStampDownloadProgressViewController(
    std::shared_ptr<SPXCamStampSectionDetail> detail)
    : stampDetailInfo_(std::move(detail)) {}

SPXStampDownloadProgressViewController::~SPXStampDownloadProgressViewController() = default;

// Without a detail the id is 0, and that value then goes to the manager, the tracker and the
// completion notification alike.
std::int64_t SPXStampDownloadProgressViewController::sectionId() const {
    return stampDetailInfo_ ? stampDetailInfo_->sectionId : 0;
}

// ---- Texts ----

std::string SPXStampDownloadProgressViewController::availableUntilText(const SPXCamStampSectionDetail& detail) {
    return availableUntilText(detail.downloadableDate, "Stamp downloading page Available until");
}

std::string SPXStampDownloadProgressViewController::availableUntilText(const std::optional<Date>& downloadableDate,
                                                                       const char* formatKey) {
    // Unlimited dates are sorted out first because they have a sentence of their own and no date
    // to insert. The distantPast fallback below matters only for an empty date that
    // isUnlimitedDate does not accept.
    if (NSDateStampDownload::isUnlimitedDate(downloadableDate)) return SPXLocalizedString("No available until");
    return platform::foundation::stringWithFormat(SPXLocalizedString(formatKey),
                                                  storeDate(downloadableDate.value_or(Date::distantPast())));
}

std::string SPXStampDownloadProgressViewController::validForText(unsigned availableDays) {
    // Zero selects the sentence without a number; a count such as 30 is inserted into the "Valid
    // for" format. viewDidLoad also passes 0 when there is no detail.
    if (availableDays == 0) return SPXLocalizedString("No valid for");
    return platform::foundation::stringWithFormat(SPXLocalizedString("Valid for"), static_cast<int>(availableDays));
}

std::string SPXStampDownloadProgressViewController::fileSizeText(std::int32_t fileSize) {
    // The size arrives in bytes and 1048576 bytes make one megabyte. 104857 bytes come out just
    // under 0.1 and get the "less than" text, while 3145728 bytes give 3.0. A missing detail
    // counts as 0 bytes and so also gets the "less than" text.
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
    setupPageAndTitle();

    addCloseButton("closeButtonAction");

    const float W = SPXUtility::screenBoundsFixedToPortraitOrientation().size.width;
    addDownloadProgressView(300);
    // B is the width used to centre the logo, 20 points less than the screen. On a screen 320
    // points wide B is 300, so the logo starts at x = 90.
    const float B = W - 20;
    const auto& detail = stampDetailInfo_;
    const auto rows = addFactRows(detail && detail->author ? *detail->author : std::string(),
                                  detail && detail->name ? *detail->name : std::string(),
                                  detail ? availableUntilText(*detail) : std::string(),
                                  validForText(detail ? detail->availableDays : 0),
                                  fileSizeText(detail ? detail->fileSize : 0));
    supplierLabel_ = rows.supplier;
    stampNameLabel_ = rows.name;
    availableUntilLabel_ = rows.availableUntil;
    validForLabel_ = rows.validFor;
    fileSizeLabel_ = rows.fileSize;
    float y = rows.bottom;

    logoImageView_ = std::make_shared<TQURLImageButton>(Rect((B - 120) / 2, y + 20, 120, 120));
    logoImageView_->setBackgroundColor(platform::graphics::Color::clear());
    // White means no fill, so the button keeps the clear background set above. The colour is read
    // only here; changing it after the view has loaded does not repaint the logo.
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
    // The logo starts 20 points under the rows and is 120 high, so y is now rows.bottom + 140 and
    // the bar is placed at rows.bottom + 164.
    y = logoImageView_->frame().origin.y + 120;

    addProgressBar(y + 24, "tapDownloadCancelButton");
    descriptionLabel_ = addDownloadingAndDescription(SPXLocalizedString("Download description"), 10000);
    // Comes last, when the rows, the logo, the bar and the description are already in place.
    followSetDownload();
}

void SPXStampDownloadProgressViewController::viewWillAppear(bool animated) {
    SPXDownloadProgressBaseViewController::viewWillAppear(animated);
    // Draws the stored percentage again on each appearance. Right after loading this is the 0 set
    // in viewDidLoad, unless it has changed in between.
    updateProgress(progressPercentage_);
}

// ---- What the base page asks of a stamp set ----

std::shared_ptr<SPXManualDownloadManager> SPXStampDownloadProgressViewController::downloadManager() const {
    // This is the same shared manager on which the detail page starts the download and on which
    // cancelDownload acts; another instance would not know about the running set.
    return SPXManualStampDownloadManager::defaultManager();
}

void SPXStampDownloadProgressViewController::cancelDownload() {
    SPXManualStampDownloadManager::defaultManager()->cancelDownload(sectionId());
}

std::optional<std::string> SPXStampDownloadProgressViewController::completionMessage() const {
    // The validity date is taken from the section state at the moment of the call, not from the
    // detail the page was opened with. The result always holds a text: a set without a name gives
    // an empty first line followed by the validity line.
    const auto state = SPXSectionStateManager::sharedObject()->sectionStateInfo(sectionId());
    const std::string validity = validUntilText(state->useValidDate);
    const auto& detail = stampDetailInfo_;
    return (detail && detail->name ? *detail->name : std::string()) + "\n" + validity;
}

std::function<void()> SPXStampDownloadProgressViewController::completionAction() const {
    // The id and sale type are copied into the closure, which captures nothing of the page, so it
    // can still post the notification after the page has been destroyed.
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
