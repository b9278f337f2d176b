/*
 * Shows one font's download. viewDidLoad stacks the name image, the fact rows, the progress bar
 * and a message on the base page's card, subscribes to the font's notifications, and then asks
 * SPXManualFontDownloadManager to start unless the state manager has the font as downloaded or
 * downloading. From then on the base class works through the overrides here, which give it the
 * manager, the cancel call, the alert text and the OK action. The font and its name image have to
 * be set before the view loads, because viewDidLoad reads them once. The static text helpers also
 * serve the font detail page.
 */
#include "store/SPXFontDownloadProgressViewController.h"

#include <algorithm>

#include "catalogue/SPXCamFontList.h"
#include "catalogue/SPXFontStateManager.h"
#include "foundation/NSDateStampDownload.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXUtility.h"
#include "foundation/UIColorSPXAdditions.h"
#include "foundation/UIInterfaceSPXAdditions.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/StringFormat.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationItem.h"
#include "skin/UINavigationItemSPXAdditions.h"
#include "stats/TapsyTracker.h"
#include "store/SPXFontDownloadViewController.h"
#include "store/SPXManualFontDownloadManager.h"
#include "store/SPXStoreNotifications.h"

using platform::foundation::Date;
using platform::graphics::Rect;
using platform::graphics::Size;
using platform::ui::Label;

namespace {

// The fixed calendar and the en_US_POSIX locale keep the output the same whatever the device's
// region settings, for example 2031-04-09.
std::string storeDate(const Date& date) {
    platform::foundation::DateFormatter formatter;
    formatter.setCalendarIdentifier("gregorian");
    formatter.setLocale(platform::foundation::Locale("en_US_POSIX"));
    formatter.setDateFormat("yyyy-MM-dd");
    return formatter.stringFromDate(date);
}

std::shared_ptr<Label> rowLabel(float size, std::uint32_t colour) {
    auto label = std::make_shared<Label>(Rect());
    label->setBackgroundColor(platform::graphics::Color::clear());
    label->setTextAlignment(platform::graphics::TextAlignment::Center);
    label->setFont(UIFontSPXAdditions::normalTextFontOfSize(size));
    label->setTextColor(UIColorSPXAdditions::colorWithRGB(colour));
    label->setNumberOfLines(1);
    return label;
}

}  // namespace

SPXFontDownloadProgressViewController::SPXFontDownloadProgressViewController() = default;
SPXFontDownloadProgressViewController::~SPXFontDownloadProgressViewController() = default;

// shared_from_this needs a shared_ptr that already owns the page, so this cannot be called from
// the constructor.
std::shared_ptr<SPXFontDownloadProgressViewController> SPXFontDownloadProgressViewController::self() {
    return std::static_pointer_cast<SPXFontDownloadProgressViewController>(shared_from_this());
}

std::int64_t SPXFontDownloadProgressViewController::fontId() const { return fontInfo_ ? fontInfo_->fontId : 0; }

// ---- Texts ----

std::optional<std::string> SPXFontDownloadProgressViewController::providerText(const SPXCamFont& font) {
    if (!font.author) return std::nullopt;
    return platform::foundation::stringWithFormat(SPXLocalizedString("Font provider"), *font.author);
}

std::optional<std::string> SPXFontDownloadProgressViewController::availableUntilText(const SPXCamFont& font) {
    if (!font.downloadableDate || NSDateStampDownload::isUnlimitedDate(font.downloadableDate)) return std::nullopt;
    return platform::foundation::stringWithFormat(SPXLocalizedString("Stamp download page Available until"),
                                                  storeDate(*font.downloadableDate));
}

// Zero days yields no text, so viewDidLoad leaves the row empty.
std::optional<std::string> SPXFontDownloadProgressViewController::validForText(const SPXCamFont& font) {
    if (font.availableDays == 0) return std::nullopt;
    return platform::foundation::stringWithFormat(SPXLocalizedString("Valid for"), static_cast<int>(font.availableDays));
}

// Bytes are turned into units of 1048576: 1572864 gives 1.5 and is printed, while 52429 gives
// about 0.05, falls below 0.1 and gets the fixed text instead of a number.
std::string SPXFontDownloadProgressViewController::fileSizeText(std::int32_t fileSize) {
    const float megabytes = static_cast<float>(fileSize) * (1.0f / 1048576.0f);
    if (megabytes < 0.1f) return SPXLocalizedString("Download file size is less than 0.1MB");
    return platform::foundation::stringWithFormat(SPXLocalizedString("Download file size"), static_cast<double>(megabytes));
}

std::string SPXFontDownloadProgressViewController::completionMessage(const SPXCamFont& font, const Date& useValidDate) {
    const std::string name = SPXManualFontDownloadManager::displayName(font);
    if (NSDateStampDownload::isUnlimitedDate(useValidDate)) return name;
    return name + "\n" +
           platform::foundation::stringWithFormat(SPXLocalizedString("Valid until"), storeDate(useValidDate));
}

// ---- Building ----

void SPXFontDownloadProgressViewController::viewDidLoad() {
    SPXBaseViewController::viewDidLoad();
    progressPercentage_ = 0;
    setupPageAndTitle();

    // The button's handler holds the page weakly, so the page does not keep itself alive through
    // its own navigation item.
    std::weak_ptr<SPXFontDownloadProgressViewController> weakSelf = self();
    UINavigationItemSPXAdditions::addLeftCloseButtonWithTarget_action(
        *navigationItem(), weakSelf, "closeButtonAction", [weakSelf](platform::ui::Control&, platform::ui::Event*) {
            if (auto page = weakSelf.lock()) page->closeButtonAction();
        });

    const float W = SPXUtility::screenBoundsFixedToPortraitOrientation().size.width;
    // The card has to exist before any row is added to it. It starts with height 0 because the
    // rows are not measured yet; the real height is set after the last row.
    addDownloadProgressView(0);
    const float B = W - 20;
    // Rows keep 12 points clear on both sides: a 320-point screen gives a card of 300 and rows of
    // 276.
    const float L = B - 24;
    float y = 26;

    fontNameImageView_ = std::make_shared<platform::ui::ImageView>(Rect(12, y, L, 39));
    fontNameImageView_->setImage(fontNameImage_);
    fontNameImageView_->setContentMode(platform::ui::ContentMode::ScaleAspectFit);
    fontNameImageView_->setBackgroundColor(platform::graphics::Color::clear());
    downloadProgressView_->addSubview(fontNameImageView_);
    y += 44;

    // A row whose text is missing stays as an empty label of zero size and leaves the cursor.
    auto row = [&](const std::shared_ptr<Label>& label, const std::optional<std::string>& text, bool measured, float gap) {
        downloadProgressView_->addSubview(label);
        if (!text) {
            label->setFrame(Rect(0, y, 0, 0));
            return;
        }
        label->setText(*text);
        // Unmeasured rows take one line height; a measured row takes what its text needs at width
        // L, at most 100. With height 14 and gap 5, a row at 70 moves the cursor to 89.
        float height = static_cast<float>(label->font()->lineHeight());
        if (measured) height = std::min<float>(label->sizeThatFits(Size(L, 100)).height, 100);
        label->setFrame(Rect(12, y, L, height));
        y += height + gap;
    };
    // Without a font the rows are built from a default SPXCamFont, so the layout below needs no
    // null checks.
    const SPXCamFont empty;
    const SPXCamFont& font = fontInfo_ ? *fontInfo_ : empty;
    supplierLabel_ = rowLabel(12, 0x8A9099);
    supplierLabel_->setLineBreakMode(platform::graphics::LineBreakMode::WordWrapping);
    row(supplierLabel_, providerText(font), true, 5);
    availableUntilLabel_ = rowLabel(12, 0x8A9099);
    row(availableUntilLabel_, availableUntilText(font), false, 5);
    validForLabel_ = rowLabel(12, 0x8A9099);
    row(validForLabel_, validForText(font), false, 5);
    fontCapacityLabel_ = rowLabel(12, 0x8A9099);
    row(fontCapacityLabel_, fileSizeText(font.fileSize), false, 24);

    addProgressBar(y, "tapDownloadCancelButton");
    // addProgressBar gets y by value and cannot move it, so the 28 points for the bar are added
    // here.
    y += 28;
    downloadMessageLabel_ = rowLabel(14, 0x939699);
    row(downloadMessageLabel_, SPXLocalizedString("Downloading..."), false, 22);
    // y now includes the 22-point gap after the message, which becomes the bottom margin of the
    // card.
    Rect box = downloadProgressView_->frame();
    box.size.height = y;
    downloadProgressView_->setFrame(box);

    // Subscribing comes before the start of the download, so that a change posted during the start
    // is not missed.
    observeDownload({FontDownloadProgressChangedNotification, FontDownloadStatusChangedNotification,
                     FontDownloadCancelNotification, kSPXResIdKey});

    if (!fontInfo_) return;
    const std::int64_t id = fontId();
    // Opening the page again during a running download must not start a second one; it then only
    // follows the notifications.
    const auto state = SPXFontStateManager::sharedObject()->fontState(id);
    if (!state->isDownloaded() && !state->isDownloading())
        SPXManualFontDownloadManager::defaultManager()->startDownloading_resId_withContext(fontInfo_->fontZIPURL(), id,
                                                                                           fontInfo_);
}

// ---- What the base page asks of a font ----

std::shared_ptr<SPXManualDownloadManager> SPXFontDownloadProgressViewController::downloadManager() const {
    return SPXManualFontDownloadManager::defaultManager();
}

void SPXFontDownloadProgressViewController::cancelDownload() {
    SPXManualFontDownloadManager::defaultManager()->cancelDownloading_withContext(fontId(), fontInfo_);
}

std::optional<std::string> SPXFontDownloadProgressViewController::completionMessage() const {
    if (!fontInfo_) return std::nullopt;
    // The date is read when the message is built, not when the page opens, so it is the one the
    // state manager holds at that moment.
    const Date valid = SPXFontStateManager::sharedObject()->fontState(fontId())->useValidDate();
    return completionMessage(*fontInfo_, valid);
}

std::function<void()> SPXFontDownloadProgressViewController::completionAction() const {
    // The closure captures nothing, so it can outlive the page without holding it.
    return [] {
        platform::foundation::NotificationCenter::defaultCenter().post(FontDownloadCompleteNotification, nullptr,
                                                                      platform::foundation::Dictionary{});
    };
}

// ---- Actions ----

void SPXFontDownloadProgressViewController::closeButtonAction() {
    TapsyTracker::didClickWithAreaId_action_documentId(std::string("cmr_fdc"), std::string("close"),
                                                       fontInfo_ ? fontInfo_->fileName : std::nullopt);
    // No cancel is asked for here, unlike in tapDownloadCancelButton, which also stops the
    // download.
    dismissPage();
}

void SPXFontDownloadProgressViewController::tapDownloadCancelButton() {
    TapsyTracker::didClickWithAreaId_action_documentId(std::string("cmr_fdc"), std::string("select"),
                                                       fontInfo_ ? fontInfo_->fileName : std::nullopt);
    cancelAndDismissOnMain();
}
