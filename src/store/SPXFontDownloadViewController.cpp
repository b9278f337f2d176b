/*
 * Presents one font's details and leads to its download. viewDidLoad builds hidden panels for
 * loading, error and end of sale, then fills the scroll view from a font set beforehand, or from
 * the cached copy while a detail request by fontId_ runs. The answer goes to updateViewWithFont or
 * showExceptionView, which rebuild the card or bring a panel to the front. Status notifications
 * update the download button, and tapping it presents SPXFontDownloadProgressViewController, whose
 * completion broadcast closes both pages. The downloadable date is tested again at appearance, on
 * return to the foreground, on a fresh answer and on a download tap.
 */
#include "store/SPXFontDownloadViewController.h"

#include <algorithm>

#include "catalogue/SPXCamFontList.h"
#include "catalogue/SPXDecoClock.h"
#include "catalogue/SPXFontStateManager.h"
#include "foundation/NSDateStampDownload.h"
#include "foundation/NSErrorSPXAdditions.h"
#include "foundation/NSStringSPXAdditions+Drawing.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXSettings.h"
#include "foundation/SPXUtility.h"
#include "foundation/UIColorSPXAdditions.h"
#include "foundation/UIInterfaceSPXAdditions.h"
#include "net/SPXClient.h"
#include "net/SPXReachability.h"
#include "net/TQURLImage.h"
#include "net/TQURLImageButton.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/ScrollView.h"
#include "skin/SPXSkinManager+Common.h"
#include "skin/SPXSkinManager.h"
#include "skin/UINavigationItemSPXAdditions.h"
#include "stats/TapsyTracker.h"
#include "store/SPXFontDownloadProgressViewController.h"
#include "store/SPXManualDownloadManager.h"
#include "store/SPXSkinManager+Store.h"
#include "store/SPXStoreNotifications.h"
#include "ui/SPXBaseNavigationController.h"
#include "ui/SPXCustomAlertView.h"
#include "ui/SPXProgressView.h"
#include "ui/SPXStampListErrorView.h"

using platform::dispatch::RunLoop;
using platform::graphics::Color;
using platform::graphics::Rect;
using platform::graphics::Size;
using platform::ui::Label;

namespace {

constexpr const char* kExpiredMessage = "Font downloadable date is expired.";
constexpr const char* kScope = "TQURLImage/Font";

std::shared_ptr<Label> clearLabel(float size, std::uint32_t colour) {
    auto label = std::make_shared<Label>(Rect());
    label->setBackgroundColor(Color::clear());
    label->setFont(UIFontSPXAdditions::normalTextFontOfSize(size));
    label->setTextColor(UIColorSPXAdditions::colorWithRGB(colour));
    label->setTextAlignment(platform::graphics::TextAlignment::Left);
    label->setNumberOfLines(1);
    return label;
}

// Empty text takes no room at all, and the height is capped at 100 points, so a very long
// description cannot push the rest of the page down without limit.
float textHeight(const std::string& text, const std::shared_ptr<const platform::graphics::Font>& font, float width) {
    if (text.empty()) return 0;
    return std::min<float>(NSStringSPXAdditions::compatibleSizeWithFont_constrainedToSize(text, font, Size(width, 100)).height,
                           100);
}

// The fade-in of both image buttons: transparent, then opaque over half a second.
bool fadeIn(TQURLImageButton& button, const std::shared_ptr<platform::graphics::Image>& image) {
    button.setAlpha(0);
    button.setImage_forState(image, platform::ui::kControlStateNormal);
    platform::ui::View::animateWithDuration_animations(0.5, [&button] { button.setAlpha(1); });
    return false;
}

}  // namespace

SPXFontDownloadViewController::SPXFontDownloadViewController() = default;

// Only the id is known here; viewDidLoad uses it for the cache lookup and the detail request.
SPXFontDownloadViewController::SPXFontDownloadViewController(std::int64_t fontId) : fontId_(fontId) {
    setLanguageCode(SPXSettings::getQBLanguageCode());
}

SPXFontDownloadViewController::~SPXFontDownloadViewController() = default;

std::shared_ptr<SPXFontDownloadViewController> SPXFontDownloadViewController::self() {
    return std::static_pointer_cast<SPXFontDownloadViewController>(shared_from_this());
}

// Without a font there is no document id, and taps are then reported with nullopt.
std::optional<std::string> SPXFontDownloadViewController::documentId() const {
    return fontInfo() ? fontInfo()->fileName : std::nullopt;
}

// ---- Building ----

void SPXFontDownloadViewController::viewDidLoad() {
    SPXBaseViewController::viewDidLoad();
    auto root = view();
    SPXSkinManager::setShopDetailBackgroundColor(root);
    // Set before any panel is built, because setupEndOfSaleView, setupFontInfoView and
    // updateFontExampleImageView lay out from viewSize_.
    viewSize_ = SPXUtility::screenBoundsFixedToPortraitOrientation().size;
    const float W = viewSize_.width;
    const float H = viewSize_.height;
    std::weak_ptr<SPXFontDownloadViewController> weakSelf = self();

    auto item = navigationItem();
    UINavigationItemSPXAdditions::addLeftCloseButtonWithTarget_action(
        *item, weakSelf, "tapCloseButton", [weakSelf](platform::ui::Control&, platform::ui::Event*) {
            if (auto page = weakSelf.lock()) page->tapCloseButton();
        });
    const std::string titleText = SPXLocalizedString("Font Details");
    const float titleTextWidth =
        NSStringSPXAdditions::compatibleSizeWithFont(titleText, SPXSkinManager::fontFromFontKey(29)).width;
    auto title = std::make_shared<Label>(Rect(0, 0, titleWidthForTextWidth(titleTextWidth), 32));
    title->setText(titleText);
    title->setNumberOfLines(1);
    title->setAdjustsFontSizeToFitWidth(true);
    SPXSkinManager::setCommonNavigationTitleLabel(title);
    item->setTitleView(title);

    // The loading, end of sale and error panels are added hidden and before the scroll view, which
    // therefore lies over them. Unhiding one is not enough: the code that shows it also has to
    // bring it to the front.
    indicatorView_ = std::make_shared<platform::ui::ImageView>(Rect(0, 0, W, H - 44));
    indicatorView_->setBackgroundColor(UIColorSPXAdditions::colorWithRGB(0xF3F3F3));
    indicatorView_->setHidden(true);
    auto spinner = std::make_shared<platform::ui::ActivityIndicatorView>(platform::ui::ActivityIndicatorViewStyle::Gray);
    spinner->setCenter(platform::graphics::Point(W / 2, (H - 44) / 2));
    indicatorView_->addSubview(spinner);
    root->addSubview(indicatorView_);
    setupEndOfSaleView();
    exceptionView_ = SPXStampListErrorView::initWithFrame_delegate(Rect(0, 0, W, root->bounds().size.height - 44),
                                                                   std::static_pointer_cast<SPXStampListErrorViewDelegate>(self()));
    exceptionView_->setHidden(true);
    root->addSubview(exceptionView_);
    scrollView_ = std::make_shared<platform::ui::ScrollView>(Rect(0, 0, W, H - 44));
    scrollView_->setContentSize(Size(W, 1000));
    root->addSubview(scrollView_);

    // With no font yet this makes a loader without a URL; it runs again as soon as a font is
    // known.
    setupNameImageLoader();
    networkErrorView_ = SPXProgressView::initWithFrame(Rect());
    root->addSubview(networkErrorView_);

    // The observers hold the page weakly, since a strong pointer kept by the notification centre
    // would keep the page alive after it was closed.
    auto& center = platform::foundation::NotificationCenter::defaultCenter();
    observers_.push_back(center.addObserver(
        FontDownloadStatusChangedNotification, nullptr, [weakSelf](const platform::foundation::Notification& note) {
            auto page = weakSelf.lock();
            if (!page || !page->fontInfo()) return;
            const auto id = note.userInfo.find(kSPXResIdKey);
            const auto status = note.userInfo.find(kSPXStatusKey);
            if (id == note.userInfo.end() || status == note.userInfo.end()) return;
            // The notification is shared by all fonts; only one that carries this font's id may
            // change the button.
            if (id->second.integerValue() != page->fontInfo()->fontId) return;
            page->updateDownloadButton(static_cast<int>(status->second.integerValue()));
        }));
    // This broadcast carries no font id, so there is nothing to filter by. It may arrive on
    // another thread, so the dismissal is posted to the main queue.
    observers_.push_back(center.addObserver(FontDownloadCompleteNotification, nullptr,
                                            [weakSelf](const platform::foundation::Notification&) {
                                                RunLoop::main().post([weakSelf] {
                                                    if (auto page = weakSelf.lock()) page->dismissPage();
                                                });
                                            }));
    // The limit may pass while the app is in the background, and coming back does not by itself
    // run viewWillAppear.
    observers_.push_back(center.addObserver(platform::ui::kUIApplicationWillEnterForegroundNotification, nullptr,
                                            [weakSelf](const platform::foundation::Notification&) {
                                                auto page = weakSelf.lock();
                                                if (page && page->isDownloadableDateExpired()) page->showEndOfSaleView();
                                            }));

    // A font set beforehand is shown as it is, with no request. The label and the button exist
    // only after setupFontInfoView, so the downloaded state is applied after that call.
    if (fontInfo()) {
        setupFontInfoView();
        if (SPXFontStateManager::sharedObject()->fontState(fontInfo()->fontId)->isDownloaded()) {
            downloadLabel_->setText(SPXLocalizedString("Downloaded"));
            downloadButton_->setEnabled(false);
        }
        return;
    }
    // The cached copy fills the page at once, but the request still goes out and its answer
    // replaces the copy. Without a copy the loading panel covers the page until an answer comes.
    setFontInfo(SPXClient::cachedFontWithFontId(fontId_));
    if (fontInfo()) {
        setupNameImageLoader();
        setupFontInfoView();
    } else {
        showIndicator(true);
    }
    requestFontDetail();
}

void SPXFontDownloadViewController::viewWillAppear(bool animated) {
    SPXBaseViewController::viewWillAppear(animated);
    if (isDownloadableDateExpired()) showEndOfSaleView();
}

// Builds the panel hidden, with image, message and OK button stacked and centred in H - 44. With H
// 480 and a message 17 high, the stack is 119 + 5 + 17 + 5 + 30 = 176, so the image starts at (436
// - 176) / 2 = 130, the message at 254 and the button at 276, which ends at 306 and leaves 130
// below.
void SPXFontDownloadViewController::setupEndOfSaleView() {
    const float W = viewSize_.width;
    const float H = viewSize_.height;
    endOfSaleView_ = std::make_shared<platform::ui::ImageView>(Rect(0, 0, W, H - 44));
    endOfSaleView_->setBackgroundColor(UIColorSPXAdditions::colorWithRGB(0xF3F3F3));
    // An image view ignores touches by default, which would also cut off the OK button inside it.
    endOfSaleView_->setUserInteractionEnabled(true);
    endOfSaleView_->setHidden(true);
    auto font = UIFontSPXAdditions::normalTextFontOfSize(14);
    const std::string message = SPXLocalizedString(kExpiredMessage);
    const float messageHeight = textHeight(message, font, W - 30);
    // The extra 30 is 15 points on each side of the text, matching the x of okLabel and the caps
    // of the background image.
    const float okWidth = NSStringSPXAdditions::compatibleSizeWithFont(SPXLocalizedString("OK"), font).width + 30;
    float top = (H - 44 - (119 + 5 + messageHeight + 5 + 30)) / 2;
    auto image = std::make_shared<platform::ui::ImageView>(SPXSkinManager::classicImageWithName("list_download_m.png"));
    image->setFrame(Rect((W - 118) / 2, top, 118, 119));
    endOfSaleView_->addSubview(image);
    top += 119 + 5;
    auto label = clearLabel(14, 0x666666);
    label->setFrame(Rect(15, top, W - 30, messageHeight));
    label->setTextAlignment(platform::graphics::TextAlignment::Center);
    label->setNumberOfLines(0);
    label->setText(message);
    endOfSaleView_->addSubview(label);
    top += messageHeight + 5;
    auto ok = std::make_shared<platform::ui::Button>(Rect((W - okWidth) / 2, top, okWidth, 30));
    // Across the button only the middle of the image stretches; 15 points at the left and right
    // ends keep their shape.
    const platform::graphics::EdgeInsets caps{0, 15, 0, 15};
    if (auto normal = SPXSkinManager::classicImageWithName("list_error_btn01.png"))
        ok->setBackgroundImage_forState(normal->resizableImageWithCapInsets(caps), platform::ui::kControlStateNormal);
    if (auto pressed = SPXSkinManager::classicImageWithName("list_error_btn02.png"))
        ok->setBackgroundImage_forState(pressed->resizableImageWithCapInsets(caps), platform::ui::kControlStateHighlighted);
    auto okLabel = clearLabel(14, 0x373F49);
    okLabel->setTextAlignment(platform::graphics::TextAlignment::Center);
    okLabel->setText(SPXLocalizedString("OK"));
    const Size okSize = NSStringSPXAdditions::compatibleSizeWithFont(SPXLocalizedString("OK"), font);
    // Centres the text in the 30-point button: a text 17 high gets y 6.5.
    okLabel->setFrame(Rect(15, (30 - okSize.height) / 2, okSize.width, okSize.height));
    ok->addSubview(okLabel);
    std::weak_ptr<SPXFontDownloadViewController> weakSelf = self();
    ok->addTarget_action_forControlEvents(
        weakSelf, "tapOkButton",
        [weakSelf](platform::ui::Control&, platform::ui::Event*) {
            if (auto page = weakSelf.lock()) page->tapOkButton();
        },
        platform::ui::kControlEventTouchUpInside);
    endOfSaleView_->addSubview(ok);
    view()->addSubview(endOfSaleView_);
}

void SPXFontDownloadViewController::showEndOfSaleView() {
    view()->bringSubviewToFront(endOfSaleView_);
    endOfSaleView_->setHidden(false);
}

void SPXFontDownloadViewController::showIndicator(bool shown) {
    if (shown) view()->bringSubviewToFront(indicatorView_);
    indicatorView_->setHidden(!shown);
    // The spinner is not kept in a member, so it is found by its type among the panel's subviews.
    // It turns only while the panel is shown.
    for (const auto& sub : indicatorView_->subviews())
        if (auto spinner = std::dynamic_pointer_cast<platform::ui::ActivityIndicatorView>(sub))
            shown ? spinner->startAnimating() : spinner->stopAnimating();
}

// The hidden loader of the name image that the progress page shows.
void SPXFontDownloadViewController::setupNameImageLoader() {
    // This button is not added to any view; it loads the image ahead of time, so that
    // tapDownloadButton can hand it to the progress page.
    fontImageInProgressView_ = std::make_shared<TQURLImageButton>(Rect());
    if (fontInfo())
        fontImageInProgressView_->setURLImage(TQURLImage::imageWithURL_scope(fontInfo()->previewURL(1), std::string(kScope)));
}

// Builds the whole scroll content anew, so it can run for the cached font and again for the
// server's answer. The old subviews are taken out first; otherwise the two cards would lie on top
// of each other. It needs viewSize_ and scrollView_ to be set.
void SPXFontDownloadViewController::setupFontInfoView() {
    const auto& font = fontInfo();
    if (!font) return;
    for (const auto& sub : scrollView_->subviews()) sub->removeFromSuperview();
    infoRows_.clear();
    const float W = viewSize_.width;
    std::weak_ptr<SPXFontDownloadViewController> weakSelf = self();

    // The height is 0 for now: the box is as high as its rows, which is known only once the button
    // is placed.
    fontInfoView_ = std::make_shared<platform::ui::ImageView>(Rect(10, 10, W - 20, 0));
    SPXSkinManager::setShopDetailContentBox(fontInfoView_);
    fontInfoView_->setUserInteractionEnabled(true);
    scrollView_->addSubview(fontInfoView_);
    const float boxWidth = W - 20;
    // Rows keep 12 points clear on both sides: at W 320 the box is 300 wide and L is 276.
    const float L = boxWidth - 24;
    float y = 18;

    fontNameImageView_ = std::make_shared<TQURLImageButton>(Rect(12, y, 267, 39));
    fontNameImageView_->setBackgroundColor(Color::clear());
    fontNameImageView_->setAdjustsImageWhenHighlighted(false);
    fontNameImageView_->imageView()->setContentMode(platform::ui::ContentMode::ScaleAspectFit);
    fontNameImageView_->setShowIndicator_indicatorStyle(true, platform::ui::ActivityIndicatorViewStyle::Gray);
    fontNameImageView_->setUpdateCallback(fadeIn);
    fontNameImageView_->setURLImage(TQURLImage::imageWithURL_scope(font->previewURL(0), std::string(kScope)));
    fontInfoView_->addSubview(fontNameImageView_);
    // 39 points of image and 12 of space put the divider at 69; with the 9 added below it, the
    // first row starts at 78.
    y += 51;
    auto divider = std::make_shared<platform::ui::ImageView>(Rect(12, y, L, 0.5f));
    SPXSkinManager::setShopDetailInfoDivider(divider);
    fontInfoView_->addSubview(divider);
    y += 9;

    // A row whose text is missing stays as an empty label of zero size at x 0 and keeps the cursor.
    auto row = [&](const std::optional<std::string>& text, bool wraps, float gap) {
        auto label = clearLabel(12, 0x949699);
        fontInfoView_->addSubview(label);
        // A label is stored even when its text is missing, so infoRows_ ends up with four entries
        // in the order provider, available until, valid for and file size.
        infoRows_.push_back(label);
        if (!text) {
            label->setFrame(Rect(0, y, 0, 0));
            return;
        }
        label->setText(*text);
        if (wraps) {
            label->setNumberOfLines(0);
            label->setLineBreakMode(platform::graphics::LineBreakMode::WordWrapping);
            // A wrapped row is only as wide as its text needs, and the cursor later moves by the
            // height really used, so a provider text of two lines pushes the rows below it down.
            const Size size = NSStringSPXAdditions::compatibleSizeWithFont_constrainedToSize(*text, label->font(), Size(L, 100));
            label->setFrame(Rect(12, y, size.width, std::min<float>(size.height, 100)));
        } else {
            label->setFrame(Rect(12, y, L, static_cast<float>(label->font()->lineHeight())));
        }
        y += label->frame().size.height + gap;
    };
    row(SPXFontDownloadProgressViewController::providerText(*font), true, 6);
    row(SPXFontDownloadProgressViewController::availableUntilText(*font), false, 6);
    row(SPXFontDownloadProgressViewController::validForText(*font), false, 6);
    row(SPXFontDownloadProgressViewController::fileSizeText(font->fileSize), false, 15);

    downloadButton_ = std::make_shared<platform::ui::Button>(Rect(12, y, boxWidth - 24, 36));
    downloadButton_->setTag(1000);
    SPXSkinManager::setShopDetailButtonDownload(downloadButton_);
    downloadButton_->addTarget_action_forControlEvents(
        weakSelf, "tapDownloadButton",
        [weakSelf](platform::ui::Control&, platform::ui::Event*) {
            if (auto page = weakSelf.lock()) page->tapDownloadButton();
        },
        platform::ui::kControlEventTouchUpInside);
    // The label is a subview of the button, so its frame starts at 0, 0 and not at the button's
    // place in the box.
    downloadLabel_ = std::make_shared<Label>(Rect(0, 0, boxWidth - 24, 36));
    downloadLabel_->setTag(1001);
    downloadLabel_->setBackgroundColor(Color::clear());
    downloadLabel_->setTextAlignment(platform::graphics::TextAlignment::Center);
    SPXSkinManager::setShopDetailButtonDownloadLabel(downloadLabel_);
    // The first text comes from the font object alone; later changes arrive through
    // updateDownloadButton.
    downloadLabel_->setText(SPXLocalizedString(font->isDownloading ? "Downloading..." : "Free Download"));
    downloadButton_->addSubview(downloadLabel_);
    fontInfoView_->addSubview(downloadButton_);
    // 36 points of button and 13 of space below it close the box.
    y += 49;
    Rect box = fontInfoView_->frame();
    box.size.height = y;
    fontInfoView_->setFrame(box);
    // From here on y counts in the scroll view and no longer in the box: a box 240 high at y 10
    // gives 10 + 240 + 15 = 265.
    y = box.origin.y + box.size.height + 15;

    // Description, copyright and sample in the scroll view.
    const float rowWidth = W - 39;
    descriptionLabel_ = clearLabel(13, 0x7E848C);
    descriptionLabel_->setNumberOfLines(0);
    descriptionLabel_->setLineBreakMode(platform::graphics::LineBreakMode::WordWrapping);
    // A missing or empty description leaves y alone, so the sample caption moves up into its
    // place.
    if (font->fontDescription && !font->fontDescription->empty()) {
        descriptionLabel_->setText(*font->fontDescription);
        const float height = textHeight(*font->fontDescription, descriptionLabel_->font(), rowWidth);
        descriptionLabel_->setFrame(Rect(20, y, rowWidth, height));
        y += height + 15;
    } else {
        descriptionLabel_->setFrame(Rect(0, y, 0, 0));
    }
    scrollView_->addSubview(descriptionLabel_);
    copyrightLabel_ = clearLabel(10, 0x949699);
    copyrightLabel_->setTextAlignment(platform::graphics::TextAlignment::Center);
    if (font->copyright) {
        copyrightLabel_->setText(*font->copyright);
        // A provisional place: the height of the sample image is not known yet, so 100 points with
        // 15 above and below are reserved. With y at 300 the label goes to 430 until
        // updateFontExampleImageView moves it.
        copyrightLabel_->setFrame(Rect(20, y + 15 + 100 + 15, rowWidth, static_cast<float>(copyrightLabel_->font()->lineHeight())));
    } else {
        copyrightLabel_->setFrame(Rect(0, y + 15 + 100 + 15, 0, 0));
    }
    scrollView_->addSubview(copyrightLabel_);
    fontSampleLabel_ = clearLabel(13, 0x7E848C);
    fontSampleLabel_->setText(SPXLocalizedString("Font Sample"));
    fontSampleLabel_->setFrame(Rect(20, y, rowWidth, static_cast<float>(fontSampleLabel_->font()->lineHeight())));
    scrollView_->addSubview(fontSampleLabel_);
    y += fontSampleLabel_->frame().size.height + 4;

    // 108.5 is only the starting height; updateFontExampleImageView replaces it with the image's
    // own.
    fontExampleImageView_ = std::make_shared<TQURLImageButton>(Rect(20, y, rowWidth, 108.5f));
    fontExampleImageView_->setBackgroundColor(Color::clear());
    fontExampleImageView_->setAdjustsImageWhenHighlighted(false);
    fontExampleImageView_->imageView()->setContentMode(platform::ui::ContentMode::ScaleAspectFit);
    fontExampleImageView_->setShowIndicator_indicatorStyle(true, platform::ui::ActivityIndicatorViewStyle::Gray);
    fontExampleImageView_->setUpdateCallback(fadeIn);
    // The completion may find the page gone or the load failed; in both cases the provisional
    // layout stays as it is.
    auto sample = TQURLImage::imageWithURL_retry_completion_scope(
        font->previewURL(2), 0,
        [weakSelf](const std::shared_ptr<TQURLImage>& image, int status) {
            auto page = weakSelf.lock();
            if (!page || status != TQURLImage::kStatusDownloaded || !image || !image->image()) return;
            page->updateFontExampleImageView(static_cast<float>(image->image()->size().height));
        },
        std::string(kScope));
    fontExampleImageView_->setURLImage(sample);
    scrollView_->addSubview(fontExampleImageView_);
    const Rect copyright = copyrightLabel_->frame();
    scrollView_->setContentSize(Size(W, copyright.origin.y + copyright.size.height + 25));
    if (sample && sample->image()) updateFontExampleImageView(static_cast<float>(sample->image()->size().height));
}

void SPXFontDownloadViewController::updateFontExampleImageView(float height) {
    if (!fontSampleLabel_ || !fontExampleImageView_) return;
    const float W = viewSize_.width;
    const Rect caption = fontSampleLabel_->frame();
    float y = caption.origin.y + caption.size.height + 4;
    fontExampleImageView_->setFrame(Rect(20, y, W - 39, height));
    y += height + 15;
    Rect copyright = copyrightLabel_->frame();
    copyright.origin.y = y;
    copyrightLabel_->setFrame(copyright);
    y += copyright.size.height + 25;
    scrollView_->setContentSize(Size(W, y));
}

// ---- Detail ----

void SPXFontDownloadViewController::requestFontDetail() {
    // Either closure may run after the page was closed; the weak pointer then turns it into a
    // no-op.
    std::weak_ptr<SPXFontDownloadViewController> weakSelf = self();
    SPXClient::sharedClient()->requestFontDetailWithFontId_success_failure(
        fontId_,
        [weakSelf](const std::shared_ptr<SPXCamFont>& font) {
            if (auto page = weakSelf.lock()) page->updateViewWithFont(font);
        },
        [weakSelf](const platform::foundation::Error& error) {
            if (auto page = weakSelf.lock()) page->showExceptionView(error);
        });
}

void SPXFontDownloadViewController::updateViewWithFont(const std::shared_ptr<SPXCamFont>& font) {
    if (!font) return;
    // Stored before the expiry test below, which reads fontInfo().
    setFontInfo(font);
    showIndicator(false);
    exceptionView_->setHidden(true);
    // An expired font is covered by the end of sale panel, so its card is not built again.
    if (isDownloadableDateExpired()) {
        showEndOfSaleView();
        return;
    }
    setupNameImageLoader();
    setupFontInfoView();
}

void SPXFontDownloadViewController::showExceptionView(const platform::foundation::Error& error) {
    showIndicator(false);
    // These three server codes bring up the end of sale panel even over a cached copy, which is
    // why they are tested before the early return for a font already shown.
    if (error.domain == SPXServerAPIDomain && (error.code == 1001 || error.code == 1002 || error.code == 1004)) {
        showEndOfSaleView();
        return;
    }
    // Any other failure: the error view by its kind, whose refresh asks again. A stored copy
    // already shown stays.
    if (fontInfo()) return;
    exceptionView_->updateViewWithErrorType(NSErrorSPXAdditions::isNetworkError(error) ? 0 : 1);
    view()->bringSubviewToFront(exceptionView_);
    exceptionView_->setHidden(false);
}

// Without a font nothing counts as expired, so a page that is still loading is not covered. The
// limit is the moment calculateTomorrowMidnight derives from the downloadable date, not that date
// itself, and exactly at the limit the font is still available.
bool SPXFontDownloadViewController::isDownloadableDateExpired() const {
    if (!fontInfo()) return false;
    return SPXDecoClock::now() > NSDateStampDownload::calculateTomorrowMidnight(fontInfo()->downloadableDate);
}

void SPXFontDownloadViewController::updateDownloadButton(int status) {
    std::weak_ptr<SPXFontDownloadViewController> weakSelf = self();
    // The status may arrive on any thread, so the change is posted to the main queue and the page
    // looked up again there. The button may not exist yet, since it is built only once a font is
    // known.
    RunLoop::main().post([weakSelf, status] {
        auto page = weakSelf.lock();
        if (!page || !page->downloadButton_) return;
        switch (status) {
            case SPXZipDownloadStatusNone:
                page->downloadLabel_->setText(SPXLocalizedString("Free Download"));
                page->downloadButton_->setEnabled(true);
                break;
            // The button stays enabled so that the progress page can be opened again during the
            // download; that page does not start one that is already running.
            case SPXZipDownloadStatusDownloading:
                page->downloadLabel_->setText(SPXLocalizedString("Downloading..."));
                page->downloadButton_->setEnabled(true);
                break;
            case SPXZipDownloadStatusDownloaded:
                page->downloadLabel_->setText(SPXLocalizedString("Downloaded"));
                page->downloadButton_->setEnabled(false);
                break;
            // Any other status leaves the text and the button as they were.
            default:
                break;
        }
    });
}

// ---- Actions ----

void SPXFontDownloadViewController::dismissPage() {
    // The presenter of the navigation controller closes it and everything above it (the progress
    // page) in one step.
    std::shared_ptr<platform::ui::ViewController> presented = navigationController();
    // Without a navigation controller the page itself is the one to close, and without a presenter
    // it is asked to dismiss itself.
    if (!presented) presented = self();
    if (auto presenter = presented->presentingViewController())
        presenter->dismissViewControllerAnimated_completion(true);
    else
        presented->dismissViewControllerAnimated_completion(true);
}

void SPXFontDownloadViewController::tapCloseButton() { dismissPage(); }

// Goes on to the progress page only with a connection, a date that has not passed and a font,
// tested in that order. The download itself starts in the progress page's viewDidLoad, not here.
void SPXFontDownloadViewController::tapDownloadButton() {
    TapsyTracker::didClickWithAreaId_action_documentId(std::string("cmr_fds"), std::string("select"), documentId());
    if (!SPXReachability::sharedSPXReachability()->m_connect()) {
        networkErrorView_->hide();
        networkErrorView_->setViewType_withText_withText2(2, SPXLocalizedString("Network Error"), std::nullopt);
        networkErrorView_->showWithDuration(3.0f);
        return;
    }
    // Tested again because the page may have stayed open past the limit. Here an alert tells the
    // user, and the page stays as it is.
    if (isDownloadableDateExpired()) {
        TapsyTracker::didClickWithAreaId_action_documentId(std::string("cmr_fds"), std::string("okselect"), documentId());
        SPXCustomAlertView::init()->showMessage_animated(SPXLocalizedString(kExpiredMessage), true);
        return;
    }
    // Still needed after the expiry test, which answers false when there is no font.
    if (!fontInfo()) return;
    auto progress = std::make_shared<SPXFontDownloadProgressViewController>();
    // The image is null while the loader has none, and the progress page then has no name image.
    // Image and font are set before presenting, because that page reads them as it loads.
    progress->setFontNameImage(fontImageInProgressView_ && fontImageInProgressView_->URLImage()
                                   ? fontImageInProgressView_->URLImage()->image()
                                   : nullptr);
    progress->setFontInfo(fontInfo());
    // The progress page gets a navigation controller of its own, which gives it a bar for its
    // title and close button.
    auto navigation = SPXBaseNavigationController::initWithRootViewController(progress);
    SPXSkinManager::setCommonNavigationTitleBar(navigation->navigationBar());
    presentViewController_animated_completion(navigation, true);
}

void SPXFontDownloadViewController::tapOkButton() {
    TapsyTracker::didClickWithAreaId_action_documentId(std::string("cmr_fds"), std::string("okselect"), documentId());
    dismissPage();
}

// Puts the page back into its loading state and asks again; the loading panel stays until
// updateViewWithFont or showExceptionView hides it.
void SPXFontDownloadViewController::tapRefreshButton() {
    exceptionView_->setHidden(true);
    showIndicator(true);
    requestFontDetail();
}
