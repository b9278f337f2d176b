/*
 * Builds the screen for one running download and keeps it in step with that download until it
 * completes or is cancelled. Notifications feed updateProgress, the completion alert and the
 * dismissal, and the resulting view work is posted to the main run loop with the page held weakly.
 * Layout has a required order: addDownloadProgressView makes the card, addProgressBar measures the
 * card, and addDownloadingAndDescription measures the track and resizes the card. What differs
 * between downloads comes from downloadId, downloadManager, completionMessage and
 * completionAction.
 */
#include "store/SPXDownloadProgressBaseViewController.h"

#include <algorithm>

#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXUtility.h"
#include "foundation/UIColorSPXAdditions.h"
#include "foundation/UIInterfaceSPXAdditions.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "skin/SPXSkinManager+Common.h"
#include "skin/UINavigationItemSPXAdditions.h"
#include "store/SPXButtonFactory.h"
#include "store/SPXManualDownloadManager.h"
#include "store/SPXProgressFactory.h"
#include "store/SPXSkinManager+Store.h"
#include "store/SPXStoreNotifications.h"
#include "ui/SPXCustomAlertView.h"

using platform::dispatch::RunLoop;
using platform::graphics::Rect;
using platform::graphics::Size;
using platform::ui::Label;

SPXDownloadProgressBaseViewController::~SPXDownloadProgressBaseViewController() = default;

// Needs the page to be owned by a shared_ptr already, so it cannot be used from a constructor.
std::weak_ptr<SPXDownloadProgressBaseViewController> SPXDownloadProgressBaseViewController::weakPage() {
    return std::static_pointer_cast<SPXDownloadProgressBaseViewController>(shared_from_this());
}

// ---- Building ----

void SPXDownloadProgressBaseViewController::setupPageAndTitle() {
    view()->setBackgroundColor(UIColorSPXAdditions::colorWithRGB(0xF3F3F3));
    auto title = std::make_shared<platform::ui::Label>(Rect(0, 0, 160, 32));
    title->setText(SPXLocalizedString("Download"));
    title->setBaselineAdjustment(platform::ui::BaselineAdjustment::AlignCenters);
    SPXSkinManager::setCommonNavigationTitleLabel(title);
    navigationItem()->setTitleView(title);
}

// Leaves 10 points on each side: a 320 wide screen gives a card 300 wide. The height is
// provisional for pages that later call addDownloadingAndDescription, which sets it from the
// content.
void SPXDownloadProgressBaseViewController::addDownloadProgressView(float height) {
    const float width = SPXUtility::screenBoundsFixedToPortraitOrientation().size.width;
    downloadProgressView_ = std::make_shared<platform::ui::ImageView>(Rect(10, 10, width - 20, height));
    SPXSkinManager::setShopDetailContentBox(downloadProgressView_);
    // The cancel button is a subview of this image view and gets no taps unless the image view
    // takes touches.
    downloadProgressView_->setUserInteractionEnabled(true);
    view()->addSubview(downloadProgressView_);
}

void SPXDownloadProgressBaseViewController::addProgressBar(float y, const char* actionName) {
    const float card = downloadProgressView_->frame().size.width;
    progressTrackView_ = SPXProgressFactory::getProgressTrackView();
    // Centres the track together with the 3 point gap and a 16 point cross. On a 300 wide card x
    // is (300 - 158 - 3 - 16) / 2 = 61.5, so the track ends at 219.5 and the cross would end at
    // 238.5, again 61.5 from the edge.
    progressTrackView_->setFrame(Rect((card - 158 - 3 - 16) / 2, y, 158, 18));
    downloadProgressView_->addSubview(progressTrackView_);
    progressBarView_ = SPXProgressFactory::getProgressBarView();
    // Starts empty; drawBar changes only the width, so the 1.5 inset on the left stays.
    progressBarView_->setFrame(Rect(1.5f, 0, 0, 18));
    progressTrackView_->addSubview(progressBarView_);
    const Rect track = progressTrackView_->frame();
    downloadCancelButton_ = SPXButtonFactory::getButtonX();
    // The button is 5 points larger than the cross on every side to make it easier to hit: 26 wide
    // for 16, and 28 high for the track's 18. Hence the - 5 on both coordinates.
    downloadCancelButton_->setFrame(Rect(track.origin.x + track.size.width + 3 - 5, track.origin.y - 5, 26, 28));
    auto weakSelf = weakPage();
    downloadCancelButton_->addTarget_action_forControlEvents(
        weakSelf, actionName,
        [weakSelf](platform::ui::Control&, platform::ui::Event*) {
            if (auto page = weakSelf.lock()) page->didTapDownloadCancelButton();
        },
        platform::ui::kControlEventTouchUpInside);
    downloadProgressView_->addSubview(downloadCancelButton_);
}

void SPXDownloadProgressBaseViewController::observeDownload(const DownloadNotifications& names) {
    auto& center = platform::foundation::NotificationCenter::defaultCenter();
    auto weakSelf = weakPage();
    // The id is read once, so the observers stay with the download that was current when they were
    // added.
    const std::int64_t id = downloadId();
    const std::string idKey = names.idKey;
    // The centre reports on every item under the same names, so each observer filters by id; a
    // notification without the id key is ignored. The key is captured as a copy because names may
    // be a temporary, as in followSetDownload.
    const auto isItem = [id, idKey](const platform::foundation::Notification& note) {
        const auto found = note.userInfo.find(idKey);
        return found != note.userInfo.end() && found->second.integerValue() == id;
    };
    observers_.push_back(center.addObserver(
        names.progress, nullptr, [weakSelf, isItem](const platform::foundation::Notification& note) {
            if (!isItem(note)) return;
            const auto found = note.userInfo.find(kSPXPercentageKey);
            if (found == note.userInfo.end()) return;
            if (auto page = weakSelf.lock()) page->updateProgress(static_cast<float>(found->second.doubleValue()));
        }));
    observers_.push_back(center.addObserver(
        names.status, nullptr, [weakSelf, isItem](const platform::foundation::Notification& note) {
            if (!isItem(note)) return;
            const auto status = note.userInfo.find(kSPXStatusKey);
            // Only the downloaded status counts as completion; other statuses, or a notification
            // without one, change nothing here.
            if (status == note.userInfo.end() || status->second.integerValue() != SPXZipDownloadStatusDownloaded) return;
            auto page = weakSelf.lock();
            if (!page) return;
            // The message is fetched while the notification is handled, and only the alert waits
            // for the main run loop. A page that returns no message shows no alert.
            auto message = page->completionMessage();
            if (!message) return;
            RunLoop::main().post([weakSelf, message] {
                auto shown = weakSelf.lock();
                // The page may have gone by the time this runs, or may not have built its progress
                // bar; in both cases the message is dropped.
                if (!shown || !shown->progressBarView_) return;
                shown->alertMessage_ = message;
                shown->showCompletionAlert();
            });
        }));
    observers_.push_back(center.addObserver(
        names.cancel, nullptr, [weakSelf, isItem](const platform::foundation::Notification& note) {
            if (!isItem(note)) return;
            // Covers a cancel from anywhere, not just this page's button; the page only has to
            // close, as the download has already been cancelled.
            RunLoop::main().post([weakSelf] {
                if (auto page = weakSelf.lock()) page->dismissPage();
            });
        }));
}

void SPXDownloadProgressBaseViewController::viewWillAppear(bool animated) {
    SPXBaseViewController::viewWillAppear(animated);
    // Shows a completion whose message was stored before this appearance, for example while
    // another screen covered the page.
    if (alertMessage_) showCompletionAlert();
}

// ---- Progress and completion ----

void SPXDownloadProgressBaseViewController::updateProgress(float percentage) {
    // While the manager has progress on record, a lower value is taken as late and ignored: with
    // the bar at 0.6, a 0.4 is dropped. With no record, or no manager, the 0.4 is accepted, so the
    // bar can go back.
    const auto manager = downloadManager();
    const auto tracked = manager ? manager->downloadProgress(downloadId()) : std::nullopt;
    if (tracked && percentage < progressPercentage_) return;
    progressPercentage_ = percentage;
    // Progress may be reported off the main thread, so only the number is stored here and drawBar
    // reads the latest one when it runs.
    RunLoop::main().post([weakSelf = weakPage()] {
        if (auto page = weakSelf.lock()) page->drawBar();
    });
}

void SPXDownloadProgressBaseViewController::drawBar() {
    if (!progressBarView_ || !progressTrackView_) return;
    Rect bar = progressBarView_->frame();
    // The progress is a fraction from 0 to 1. The 3 points taken off are the 1.5 inset at both
    // ends: on the 158 wide track, 0.5 gives 77.5 and 1 gives 155.
    bar.size.width = progressPercentage_ * (progressTrackView_->frame().size.width - 3);
    progressBarView_->setFrame(bar);
}

// Expects alertMessage_ to be set; both callers make sure of that.
void SPXDownloadProgressBaseViewController::showCompletionAlert() {
    SPXCustomAlertView::init()->showTitle_message_withButtonText_action_animated(
        SPXLocalizedString("Download Complete"), alertMessage_, SPXLocalizedString("OK"), completionAction(), true);
}

// ---- Closing ----

void SPXDownloadProgressBaseViewController::dismissPage() {
    // Inside a navigation controller, that controller is dismissed, so the bar goes away together
    // with the page.
    std::shared_ptr<platform::ui::ViewController> presented = navigationController();
    if (!presented) presented = std::static_pointer_cast<platform::ui::ViewController>(shared_from_this());
    presented->dismissViewControllerAnimated_completion(true);
}

// Can be called from any thread, since the work is posted. If the page is gone or has no progress
// bar when its turn comes, the download is not cancelled either.
void SPXDownloadProgressBaseViewController::cancelAndDismissOnMain() {
    RunLoop::main().post([weakSelf = weakPage()] {
        auto page = weakSelf.lock();
        if (!page || !page->progressBarView_) return;
        page->cancelDownload();
        page->dismissPage();
    });
}

// ---- The pack pages' card ----

void SPXDownloadProgressBaseViewController::addCloseButton(const char* actionName) {
    auto weakSelf = weakPage();
    UINavigationItemSPXAdditions::addLeftCloseXButtonWithTarget_action_tag(
        *navigationItem(), weakSelf, actionName,
        [weakSelf](platform::ui::Control&, platform::ui::Event*) {
            if (auto page = weakSelf.lock()) page->didTapCloseButton();
        },
        77);
}

// A line count of 0 means unlimited, so the truncating tail is set only for rows with a limit;
// callers with 0 choose their own line breaking.
std::shared_ptr<Label> SPXDownloadProgressBaseViewController::cardRowLabel(std::shared_ptr<const platform::graphics::Font> font,
                                                                       std::uint32_t colour, int lines) {
    auto label = std::make_shared<Label>();
    label->setBackgroundColor(platform::graphics::Color::clear());
    label->setTextAlignment(platform::graphics::TextAlignment::Center);
    label->setFont(std::move(font));
    label->setTextColor(UIColorSPXAdditions::colorWithRGB(colour));
    label->setNumberOfLines(lines);
    if (lines > 0) label->setLineBreakMode(platform::graphics::LineBreakMode::TruncatingTail);
    return label;
}

// Text, font and line count have to be set before this, as the height comes from measuring them.
// The height is capped at 100, and the returned bottom edge is where the next row starts counting.
float SPXDownloadProgressBaseViewController::placeCardRow(const std::shared_ptr<Label>& label, float x, float y, float width) {
    const Size fit = label->sizeThatFits(Size(width, 100));
    label->setFrame(Rect(x, y, width, std::min<float>(fit.height, 100)));
    return y + label->frame().size.height;
}

// Stacks five rows from top to bottom, each placed from the bottom of the one above. The card has
// to exist already; rows.bottom tells the caller where the content below can start.
SPXDownloadProgressBaseViewController::FactRows SPXDownloadProgressBaseViewController::addFactRows(
    const std::string& supplier, const std::string& name, const std::string& availableUntil, const std::string& validFor,
    const std::string& fileSize) {
    const float width = downloadProgressView_->frame().size.width - 50;
    FactRows rows;
    rows.supplier = cardRowLabel(UIFontSPXAdditions::boldTextFontOfSize(12), 0x313233, 2);
    rows.supplier->setText(supplier);
    // Rows are inset 25 on each side, 250 wide on a 300 wide card. If the supplier row is 15 high
    // it ends at 41, and the name starts 6 lower at 47.
    float y = placeCardRow(rows.supplier, 25, 26, width);
    rows.name = cardRowLabel(UIFontSPXAdditions::boldTextFontOfSize(20), 0x2F3033, 4);
    rows.name->setText(name);
    y = placeCardRow(rows.name, 25, y + 6, width);
    rows.availableUntil = cardRowLabel(UIFontSPXAdditions::normalTextFontOfSize(12), 0x949699, 1);
    rows.availableUntil->setText(availableUntil);
    y = placeCardRow(rows.availableUntil, 25, y + 5, width);
    rows.validFor = cardRowLabel(UIFontSPXAdditions::normalTextFontOfSize(12), 0x8A9099, 1);
    rows.validFor->setText(validFor);
    y = placeCardRow(rows.validFor, 25, y + 5, width);
    rows.fileSize = cardRowLabel(UIFontSPXAdditions::normalTextFontOfSize(12), 0x8A9099, 1);
    rows.fileSize->setText(fileSize);
    rows.bottom = placeCardRow(rows.fileSize, 25, y + 5, width);
    for (const auto& label : {rows.supplier, rows.name, rows.availableUntil, rows.validFor, rows.fileSize})
        downloadProgressView_->addSubview(label);
    return rows;
}

// Requires addProgressBar to have run, since everything is placed from the track's frame.
std::shared_ptr<Label> SPXDownloadProgressBaseViewController::addDownloadingAndDescription(const std::string& description,
                                                                                            float descriptionMaxHeight) {
    const float W = SPXUtility::screenBoundsFixedToPortraitOrientation().size.width;
    const Rect track = progressTrackView_->frame();
    auto downloading = cardRowLabel(UIFontSPXAdditions::normalTextFontOfSize(14), 0x939699, 1);
    downloading->setText(SPXLocalizedString("Downloading..."));
    const float downloadingBottom =
        placeCardRow(downloading, 0, track.origin.y + track.size.height + 10, downloadProgressView_->frame().size.width);
    downloadProgressView_->addSubview(downloading);
    Rect box = downloadProgressView_->frame();
    // The card is fitted to its content. With the track at y 200, the text starts at 228; if it is
    // 17 high it ends at 245 and the card becomes 267 high.
    box.size.height = downloadingBottom + 22;
    downloadProgressView_->setFrame(box);

    auto label = cardRowLabel(UIFontSPXAdditions::normalTextFontOfSize(13), 0x7E848C, 0);
    label->setLineBreakMode(platform::graphics::LineBreakMode::WordWrapping);
    label->setText(description);
    const Size fit = label->sizeThatFits(Size(W - 38, descriptionMaxHeight));
    // The description lies below the card in the page's view, not inside it, so it uses the card's
    // new height: a card at y 10 and 267 high puts it at 291. Text taller than
    // descriptionMaxHeight is cut to that height.
    label->setFrame(Rect(19, box.origin.y + box.size.height + 14, W - 38, std::min(fit.height, descriptionMaxHeight)));
    view()->addSubview(label);
    return label;
}

void SPXDownloadProgressBaseViewController::followSetDownload() {
    observeDownload({ZipChangeDownloadProgressNotification, ZipChangeDownloadStatusNotification,
                     ZipDownloadCancelNotification, kSPXSectionIdKey});
    // Read after the observers are in place, so no change falls between the two. It gives a page
    // opened in the middle of a download its current bar without waiting for the next
    // notification. The manager must not be null here.
    if (const auto recorded = downloadManager()->downloadProgress(downloadId())) updateProgress(*recorded);
}
