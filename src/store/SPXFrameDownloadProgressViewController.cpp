/*
 * Builds the page that shows one frame set while it downloads, and supplies the base page with
 * what is particular to frame sets. The set's detail, handed over at construction, feeds the fact
 * rows, the sample image and the section id under which the download is cancelled, its stored
 * state looked up and clicks tracked. Loading lays the views out from top to bottom, each placed
 * from the bottom edge of the one above, and only then starts following the download. The base
 * page gets the manager, the completion message and the completion action through overrides, and
 * that action announces the finished set by notification. The detail may be null, in which case
 * texts are empty and the id is 0.
 */
#include "store/SPXFrameDownloadProgressViewController.h"

#include <algorithm>

#include "catalogue/SPXCamFrameModels.h"
#include "catalogue/SPXFrameSectionStateManager.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXUtility.h"
#include "foundation/UIColorSPXAdditions.h"
#include "foundation/UIInterfaceSPXAdditions.h"
#include "net/TQURLImage.h"
#include "net/TQURLImageButton.h"
#include "platform/ui/Button.h"
#include "platform/ui/GradientLayer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationItem.h"
#include "skin/UINavigationItemSPXAdditions.h"
#include "stats/TapsyTracker.h"
#include "store/SPXManualFrameDownloadManager.h"
#include "store/SPXStampDownloadProgressViewController.h"
#include "store/SPXStoreNotifications.h"

using platform::foundation::Value;
using platform::graphics::Rect;
using platform::graphics::Size;
using platform::ui::Label;

namespace {

// Finds the gradient by type among the button's sublayers, so no pointer to it has to be kept.
// Every gradient sublayer is recoloured, so a second one added to the same button would change
// too.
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

// Without a detail this yields 0, which then goes to the manager, the state lookup and the tracker
// like any other id.
std::int64_t SPXFrameDownloadProgressViewController::sectionId() const {
    return frameDetailInfo_ ? frameDetailInfo_->sectionId : 0;
}

void SPXFrameDownloadProgressViewController::viewDidLoad() {
    SPXBaseViewController::viewDidLoad();
    progressPercentage_ = 0;
    setupPageAndTitle();

    addCloseButton("handleCloseButton:");

    // The portrait width is used in any orientation, so the layout does not depend on how the
    // device is held while the page loads.
    const float W = SPXUtility::screenBoundsFixedToPortraitOrientation().size.width;
    addDownloadProgressView(300);
    const float B = W - 20;
    const auto& detail = frameDetailInfo_;
    // The text helpers belong to the stamp progress page, so changing their wording or format
    // there changes these rows as well.
    const auto rows = addFactRows(
        detail ? detail->author.value_or("") : std::string(), detail ? detail->name.value_or("") : std::string(),
        SPXStampDownloadProgressViewController::availableUntilText(detail ? detail->downloadableDate : std::nullopt,
                                                                   "Stamp downloading page Available until"),
        SPXStampDownloadProgressViewController::validForText(detail ? detail->availableDays : 0),
        SPXStampDownloadProgressViewController::fileSizeText(detail ? detail->fileSize : 0));
    supplierLabel_ = rows.supplier;
    frameNameLabel_ = rows.name;
    availableUntilLabel_ = rows.availableUntil;
    validForLabel_ = rows.validFor;
    fileSizeLabel_ = rows.fileSize;
    float y = rows.bottom;

    // The sample: the first frame over its gradient.
    logoImageView_ = std::make_shared<TQURLImageButton>(Rect((B - 137) / 2, y + 20, 137, 103));
    logoImageView_->setBackgroundColor(platform::graphics::Color::clear());
    logoImageView_->setAdjustsImageWhenHighlighted(false);
    logoImageView_->imageView()->setContentMode(platform::ui::ContentMode::ScaleAspectFit);
    logoImageView_->setShowIndicator_indicatorStyle(true, platform::ui::ActivityIndicatorViewStyle::Gray);
    auto gradient = platform::ui::GradientLayer::layer();
    gradient->setFrame(Rect(0, 0, 137, 103));
    // Sublayers default to a z position of 0, so -100 keeps the gradient behind the frame image
    // even though it is added to the layer later.
    gradient->setZPosition(-100);
    logoImageView_->layer()->addSublayer(gradient);
    // Null when there is no detail or the list is empty; the sample then keeps a gradient without
    // colours and requests no image.
    const auto first = detail && !detail->frameList.empty() ? detail->frameList.front() : nullptr;
    if (first) {
        const std::uint32_t start = first->backgroundColor, end = first->endBackgroundColor;
        auto urlImage = TQURLImage::imageWithURL_scope(first->combineHorizontalBigURL(), std::string("TQURLImage/Frame"));
        // An image already at hand is set at once together with its colours. Otherwise the colours
        // wait for the button's update callback.
        if (urlImage && urlImage->image()) {
            logoImageView_->setImage_forState(urlImage->image(), platform::ui::kControlStateNormal);
            setGradientColors(*logoImageView_, start, end);
        } else {
            // Set before the URL image is handed over, so the callback is in place for any update
            // that follows. It captures the two colours by value and uses the button passed to it,
            // so it needs neither the page nor the frame to stay alive.
            logoImageView_->setUpdateCallback([start, end](TQURLImageButton& button, const TQURLImageButton::ImagePtr&) {
                setGradientColors(button, start, end);
                return true;
            });
            logoImageView_->setURLImage(urlImage);
        }
    }
    downloadProgressView_->addSubview(logoImageView_);
    // Bottom edge of the sample: with rows ending at 200, the sample starts at 220 and ends at
    // 323, and the progress bar goes to 347.
    y = logoImageView_->frame().origin.y + 103;

    addProgressBar(y + 24, "handleDownloadCancelButton:");
    descriptionLabel_ = addDownloadingAndDescription(SPXLocalizedString("Frame download description"), 100);
    followSetDownload();
}

// Redraws the bar from the stored percentage, so a page that appears again shows the last recorded
// value, not an empty bar.
void SPXFrameDownloadProgressViewController::viewWillAppear(bool animated) {
    SPXDownloadProgressBaseViewController::viewWillAppear(animated);
    updateProgress(progressPercentage_);
}

// ---- What the base page asks of a frame set ----

std::shared_ptr<SPXManualDownloadManager> SPXFrameDownloadProgressViewController::downloadManager() const {
    return SPXManualFrameDownloadManager::defaultManager();
}

void SPXFrameDownloadProgressViewController::cancelDownload() {
    SPXManualFrameDownloadManager::defaultManager()->cancelDownload(sectionId());
}

// The name comes from the page's detail but the expiry from the section's stored state. A missing
// name leaves an empty first line above the validity text.
std::optional<std::string> SPXFrameDownloadProgressViewController::completionMessage() const {
    const auto state = SPXFrameSectionStateManager::sharedObject()->sectionStateInfo(sectionId());
    const std::string validity = SPXStampDownloadProgressViewController::validUntilText(state->useValidDate);
    return (frameDetailInfo_ ? frameDetailInfo_->name.value_or("") : std::string()) + "\n" + validity;
}

std::function<void()> SPXFrameDownloadProgressViewController::completionAction() const {
    // Id and sale type are copied into the closure, which does not capture the page and so can run
    // after it has gone.
    const std::int64_t id = sectionId();
    const std::optional<std::string> saleType = frameDetailInfo_ ? frameDetailInfo_->saleType : std::nullopt;
    return [id, saleType] {
        // A set without a sale type still says which product it is, so that the observers that
        // sort completions by product see it.
        platform::foundation::Dictionary info{{kSPXCompleteSectionIdKey, Value(static_cast<std::int64_t>(id))},
                                              {kSPXProductTypeKey, Value(std::string("Frame"))}};
        if (saleType) info.emplace("FrameDownloadType", Value(*saleType));
        platform::foundation::NotificationCenter::defaultCenter().post(ZipDownloadCompleteNotification, nullptr, info);
    };
}

// ---- Actions ----

void SPXFrameDownloadProgressViewController::handleCloseButton() {
    // Close only tracks the click and dismisses; unlike the cancel button, it does not ask for the
    // download to be cancelled.
    TapsyTracker::didClickWithAreaId_action_documentId(std::string("cmr_fdw"), std::string("close"),
                                                       std::to_string(sectionId()));
    dismissPage();
}

void SPXFrameDownloadProgressViewController::handleDownloadCancelButton() {
    TapsyTracker::didClickWithAreaId_action_documentId(std::string("cmr_fdw"), std::string("select"),
                                                       std::to_string(sectionId()));
    cancelAndDismissOnMain();
}
