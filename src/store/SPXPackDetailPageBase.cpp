/*
 * Carries the common part of a pack's detail page: it builds the views, stacks them from top to
 * bottom, switches between the waiting, error, end-of-sale and detail states, and slides a mission
 * panel in above the content. The setup methods have to run before the layout and state methods,
 * most of which use the views without checking them. The layout methods share positionY_, a
 * running vertical offset, so they must be called in the order in which the content appears.
 * Notification, posted and animation callbacks hold the page weakly and do nothing once it is
 * gone.
 */
#include "store/SPXPackDetailPageBase.h"

#include <algorithm>

#include "catalogue/SPXDecoClock.h"
#include "foundation/NSDateStampDownload.h"
#include "foundation/NSErrorSPXAdditions.h"
#include "foundation/NSStringSPXAdditions+Drawing.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXUtility.h"
#include "foundation/UIColorSPXAdditions.h"
#include "foundation/UIInterfaceSPXAdditions.h"
#include "net/SPXClient.h"
#include "net/SPXReachability.h"
#include "net/TQURLImageButton.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Application.h"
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
#include "store/SPXImageEndViewController.h"
#include "store/SPXManualDownloadManager.h"
#include "store/SPXShopDetailSponsor.h"
#include "store/SPXSkinManager+Store.h"
#include "store/SPXStoreNotifications.h"
#include "ui/SPXBaseViewController.h"
#include "ui/SPXCustomAlertView.h"
#include "ui/SPXProgressView.h"
#include "ui/SPXStampListErrorView.h"

using platform::dispatch::RunLoop;
using platform::graphics::Color;
using platform::graphics::Rect;
using platform::graphics::Size;
using platform::ui::Label;

SPXPackDetailPageBase::SPXPackDetailPageBase(std::int64_t sectionId) : sectionId_(sectionId) {}

SPXPackDetailPageBase::~SPXPackDetailPageBase() = default;

// The ownership belongs to the page object behind detailPage(), so the pointer is taken from there
// and cast across to this base. The page must already be owned by a shared_ptr, which rules out
// calls from a constructor or destructor.
std::weak_ptr<SPXPackDetailPageBase> SPXPackDetailPageBase::weakBase() {
    return std::dynamic_pointer_cast<SPXPackDetailPageBase>(detailPage().shared_from_this());
}

// ---- Helpers ----

Size SPXPackDetailPageBase::measure(const std::optional<std::string>& text,
                                    const std::shared_ptr<const platform::graphics::Font>& font, Size within) {
    // Missing and empty text both take no space, so the layout methods can pass optional texts
    // straight in.
    if (!text || text->empty()) return Size(0, 0);
    return NSStringSPXAdditions::compatibleSizeWithFont_constrainedToSize(*text, font, within);
}

std::shared_ptr<Label> SPXPackDetailPageBase::clearLabel() {
    auto label = std::make_shared<Label>(Rect());
    label->setBackgroundColor(Color::clear());
    return label;
}

bool SPXPackDetailPageBase::downloadPeriodIsOver(std::int64_t downloadType,
                                                 const std::optional<platform::foundation::Date>& downloadableDate) {
    // Type 0 has no end, and its date is not looked at.
    if (downloadType == 0) return false;
    // The limit is the moment calculated from the date, not the date itself. The comparison is
    // strict, so at exactly that moment the period still runs.
    return SPXDecoClock::now() > NSDateStampDownload::calculateTomorrowMidnight(downloadableDate);
}

int SPXPackDetailPageBase::detailErrorKind(const platform::foundation::Error& error) {
    // Tested before the domain, so a network error gives 0 whatever domain it carries.
    if (NSErrorSPXAdditions::isNetworkError(error)) return 0;
    // The codes below have their meaning only within the server API's domain; an equal number from
    // another domain must not reach the switch.
    if (error.domain != SPXServerAPIDomain) return 1;
    switch (error.code) {
        case 1000: return 2;
        case 1001: return 4;
        case 1002: return 5;
        case 1003: return 2;
        case 1004: return 6;
        default: return 1;
    }
}

// The first query part named "id" decides: "id=7" passes, while "id=" and a bare "id" fail. A URL
// without an "id" part, or without a query, passes as well.
bool SPXPackDetailPageBase::reviewURLHasUsableId(const platform::foundation::URL& url) {
    const std::string query = url.query().value_or("");
    std::size_t start = 0;
    // The "<=" gives an empty query one pass with an empty part. After the last part, start is
    // size + 1, which ends the loop.
    while (start <= query.size()) {
        std::size_t end = query.find('&', start);
        if (end == std::string::npos) end = query.size();
        const std::string part = query.substr(start, end - start);
        const std::size_t equals = part.find('=');
        // Without a "=", equals is npos and substr takes the whole part as the name. With "id=7",
        // equals is 2 and 3 < 4 holds; with "id=", 3 < 3 does not.
        if (part.substr(0, equals) == "id") return equals != std::string::npos && equals + 1 < part.size();
        start = end + 1;
    }
    return true;
}

// ---- Building ----

void SPXPackDetailPageBase::setupNavigationBar(const char* titleKey, std::optional<std::int64_t> closeTag,
                                               float minimumScaleFactor,
                                               std::function<void(platform::ui::Button*)> tapClose,
                                               std::function<void()> tapTitle) {
    // The handlers come from the concrete page, as do the title key and the smallest scale to
    // which a long title may shrink.
    auto& page = detailPage();
    auto item = page.navigationItem();
    std::weak_ptr<platform::foundation::Object> target = page.shared_from_this();
    // The handler gets the tapped control as a Button, or null if the control is of another type.
    auto close = [tapClose](platform::ui::Control& control, platform::ui::Event*) {
        tapClose(dynamic_cast<platform::ui::Button*>(&control));
    };
    // The tag is optional, and without one the overload that takes none is used, so no made-up
    // value ends up on the button.
    if (closeTag)
        UINavigationItemSPXAdditions::addLeftCloseXButtonWithTarget_action_tag(*item, target, "tapCloseButton:", close,
                                                                            *closeTag);
    else
        UINavigationItemSPXAdditions::addLeftCloseXButtonWithTarget_action(*item, target, "tapCloseButton:", close);
    // The title label is placed inside a button of the same size, 160 by 32, so that a tap on the
    // title can call tapTitle.
    auto titleButton = std::make_shared<platform::ui::Button>(Rect(0, 0, 160, 32));
    titleButton->addTarget_action_forControlEvents(
        target, "tapTitleButton", [tapTitle](platform::ui::Control&, platform::ui::Event*) { tapTitle(); },
        platform::ui::kControlEventTouchUpInside);
    auto title = std::make_shared<Label>(Rect(0, 0, 160, 32));
    title->setText(SPXLocalizedString(titleKey));
    SPXSkinManager::setCommonNavigationTitleLabel(title);
    // Keeps the text vertically centred when a long title is drawn in a smaller font.
    title->setBaselineAdjustment(platform::ui::BaselineAdjustment::AlignCenters);
    title->setAdjustsFontSizeToFitWidth(true);
    title->setMinimumScaleFactor(minimumScaleFactor);
    titleButton->addSubview(title);
    item->setTitleView(titleButton);
}

void SPXPackDetailPageBase::setupIndicatorView() {
    const float W = viewSize_.width, H = viewSize_.height;
    // The cover and the centre of its spinner both use the view height less 44: on a 320 by 480
    // view the cover is 436 high and the spinner is centred at (160, 218). It stays hidden until
    // startWaiting.
    indicatorView_ = std::make_shared<platform::ui::View>(Rect(0, 0, W, H - 44));
    indicatorView_->setBackgroundColor(UIColorSPXAdditions::colorWithRGB(0xF3F3F3));
    indicatorView_->setHidden(true);
    auto spinner = std::make_shared<platform::ui::ActivityIndicatorView>(platform::ui::ActivityIndicatorViewStyle::Gray);
    spinner->setCenter(platform::graphics::Point(W / 2, (H - 44) / 2));
    indicatorView_->addSubview(spinner);
    detailPage().view()->addSubview(indicatorView_);
}

void SPXPackDetailPageBase::setupEndOfSaleView(const char* messageKey, float okLabelInset, const char* actionName,
                                               std::function<void()> tapOk) {
    const float W = viewSize_.width, H = viewSize_.height;
    endOfSaleView_ = std::make_shared<platform::ui::ImageView>(Rect(0, 0, W, H - 44));
    endOfSaleView_->setBackgroundColor(UIColorSPXAdditions::colorWithRGB(0xF3F3F3));
    // An image view ignores touches by default, and the OK button inside it would then get no
    // taps.
    endOfSaleView_->setUserInteractionEnabled(true);
    endOfSaleView_->setHidden(true);
    auto font = UIFontSPXAdditions::normalTextFontOfSize(14);
    const std::string message = SPXLocalizedString(messageKey);
    // The cap of 100 keeps a long message from pushing the OK button further down; text beyond it
    // is cut off by the label's frame.
    const float messageHeight = std::min<float>(measure(message, font, Size(W - 30, 100)).height, 100);
    // The 30 extra points match the two 15-point end caps of the background image, so the text
    // gets the stretched middle to itself.
    const float okWidth = NSStringSPXAdditions::compatibleSizeWithFont(SPXLocalizedString("OK"), font).width + 30;
    // Centres the whole stack: picture 119, gap 5, message, gap 5, button 30. With H = 480 and a
    // message 17 high the stack is 176, so the picture starts at (436 - 176) / 2 = 130, the
    // message at 254 and the button at 276.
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
    // Only the middle of the image stretches; 15 points at the left and right ends keep their
    // shape at any button width.
    const platform::graphics::EdgeInsets caps{0, 15, 0, 15};
    // An image that cannot be loaded just leaves that state without a background; the button and
    // its label are still added.
    if (auto normal = SPXSkinManager::classicImageWithName("list_error_btn01.png"))
        ok->setBackgroundImage_forState(normal->resizableImageWithCapInsets(caps), platform::ui::kControlStateNormal);
    if (auto pressed = SPXSkinManager::classicImageWithName("list_error_btn02.png"))
        ok->setBackgroundImage_forState(pressed->resizableImageWithCapInsets(caps), platform::ui::kControlStateHighlighted);
    auto okLabel = clearLabel();
    okLabel->setFrame(Rect(okLabelInset, 0, okWidth - 2 * okLabelInset, 30));
    okLabel->setFont(font);
    okLabel->setTextColor(UIColorSPXAdditions::colorWithRGB(0x373F49));
    okLabel->setTextAlignment(platform::graphics::TextAlignment::Center);
    okLabel->setText(SPXLocalizedString("OK"));
    ok->addSubview(okLabel);
    ok->addTarget_action_forControlEvents(
        detailPage().shared_from_this(), actionName,
        [tapOk](platform::ui::Control&, platform::ui::Event*) { tapOk(); }, platform::ui::kControlEventTouchUpInside);
    endOfSaleView_->addSubview(ok);
    detailPage().view()->addSubview(endOfSaleView_);
}

// Creates the labels, the divider and the buttons with empty frames; the layout methods give them
// their places once the texts are known. The name label is handed back through nameLabel because
// the caller keeps it, while the others are kept in fields here.
void SPXPackDetailPageBase::setupInfoBoxLabels(platform::ui::ImageView& box, std::shared_ptr<Label>& nameLabel,
                                               std::function<void()> tapHomepage,
                                               const char* downloadAction, std::function<void()> tapDownload) {
    std::weak_ptr<platform::foundation::Object> target = detailPage().shared_from_this();
    sponsorLabel_ = clearLabel();
    SPXSkinManager::setShopDetailSponsorNameLabel(sponsorLabel_);
    sponsorLabel_->setNumberOfLines(0);
    sponsorLabel_->setLineBreakMode(platform::graphics::LineBreakMode::CharWrapping);
    sponsorHomepageButton_ = SPXShopDetailSponsor::makeHomepageButton(target, std::move(tapHomepage));
    nameLabel = clearLabel();
    SPXSkinManager::setShopDetailStampNameLabel(nameLabel);
    nameLabel->setNumberOfLines(4);
    nameLabel->setLineBreakMode(platform::graphics::LineBreakMode::TruncatingTail);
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
    // Wrapped by word, not by character: a character wrap split the size itself ("0.1M" / "B")
    // and the period's words ("dow" / "nload"). A word longer than the line still breaks between
    // characters, and so does text without spaces (Japanese, Chinese, Thai) where its script allows.
    for (const auto& label : {availableTillLabel_, validForLabel_, fileSizeLabel_})
        label->setLineBreakMode(platform::graphics::LineBreakMode::WordWrapping);
    for (const auto& label : {sponsorLabel_, nameLabel, availableTillLabel_, validForLabel_, fileSizeLabel_})
        label->setTextAlignment(platform::graphics::TextAlignment::Left);
    box.addSubview(sponsorLabel_);
    box.addSubview(sponsorHomepageButton_);
    box.addSubview(nameLabel);
    box.addSubview(lineView_);
    box.addSubview(availableTillLabel_);
    box.addSubview(validForLabel_);
    box.addSubview(fileSizeLabel_);

    downloadButton_ = std::make_shared<platform::ui::Button>(Rect());
    downloadButton_->setTag(1000);
    SPXSkinManager::setShopDetailButtonDownload(downloadButton_);
    downloadButton_->addTarget_action_forControlEvents(
        target, downloadAction, [tapDownload](platform::ui::Control&, platform::ui::Event*) { tapDownload(); },
        platform::ui::kControlEventTouchUpInside);
    downloadLabel_ = clearLabel();
    downloadLabel_->setTag(1001);
    downloadLabel_->setTextAlignment(platform::graphics::TextAlignment::Center);
    SPXSkinManager::setShopDetailButtonDownloadLabel(downloadLabel_);
    // As a child of the button the label is hidden along with it, which layoutDownloadButton
    // relies on when it hides only the button.
    downloadButton_->addSubview(downloadLabel_);
    box.addSubview(downloadButton_);
}

// scrollView_ must exist before this call. The fonts set here, 13 and 10 points, must stay equal
// to those with which layoutDescription and layoutCopyright measure, or the frames will not fit
// the text.
void SPXPackDetailPageBase::setupDescriptionAndCopyright() {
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

    // Added to the page's own view and not to the scroll view, so the hint does not move with the
    // content.
    networkErrorView_ = SPXProgressView::initWithFrame(Rect());
    detailPage().view()->addSubview(networkErrorView_);
}

float SPXPackDetailPageBase::scrollViewHeightUnderBars() const {
    auto& application = platform::ui::Application::sharedApplication();
    // Starts from the portrait height whatever the orientation. A screen 480 high with a visible
    // status bar of 20 gives 480 - 44 - 20 = 416, and with the bar hidden 436.
    float height = SPXUtility::screenBoundsFixedToPortraitOrientation().size.height - 44;
    if (!application.isStatusBarHidden()) height -= application.statusBarFrame().size.height;
    return height;
}

void SPXPackDetailPageBase::observeNotifications() {
    auto& center = platform::foundation::NotificationCenter::defaultCenter();
    // The callbacks take a weak reference, because a strong one stored with the observers would
    // keep the page alive for as long as they are registered.
    auto weakSelf = weakBase();
    observers_.push_back(center.addObserver(
        platform::ui::kUIApplicationWillChangeStatusBarFrameNotification, nullptr,
        [weakSelf](const platform::foundation::Notification&) {
            auto page = weakSelf.lock();
            if (!page || !page->scrollView_) return;
            const auto bar = platform::ui::Application::sharedApplication().statusBarFrame();
            // A bar frame narrower than the page, such as one with its sides swapped (20 wide, 480
            // high), is ignored, since its height would otherwise be taken off the scroll view.
            if (bar.size.width < page->viewSize_.width) return;
            Rect frame = page->scrollView_->frame();
            frame.size.height = page->scrollViewHeightUnderBars();
            page->scrollView_->setFrame(frame);
        }));
    observers_.push_back(center.addObserver(
        ZipChangeDownloadStatusNotification, nullptr, [weakSelf](const platform::foundation::Notification& note) {
            auto page = weakSelf.lock();
            if (!page) return;
            const auto shown = page->detailSectionId();
            // Until a detail is there, no download can be matched to this page.
            if (!shown) return;
            const auto id = note.userInfo.find(kSPXSectionIdKey);
            const auto status = note.userInfo.find(kSPXStatusKey);
            // A note that lacks the section id or the status is dropped before either value is
            // read.
            if (id == note.userInfo.end() || status == note.userInfo.end()) return;
            // The notification is observed for all sections, so the button follows only the one on
            // show.
            if (id->second.integerValue() != *shown) return;
            page->updateDownloadButtonOnMain(static_cast<int>(status->second.integerValue()));
        }));
    observers_.push_back(center.addObserver(ImageEndViewClosedNotification, nullptr,
                                            [weakSelf](const platform::foundation::Notification&) {
                                                // Closing the sample viewer sets the flag that makes
                                                // showEndOfSaleViewOnAppearance leave the page as it
                                                // is.
                                                if (auto page = weakSelf.lock()) page->skipUpdateView_ = true;
                                            }));
    observers_.push_back(center.addObserver(platform::ui::kUIApplicationDidEnterBackgroundNotification, nullptr,
                                            [weakSelf](const platform::foundation::Notification&) {
                                                if (auto page = weakSelf.lock()) page->hideForBackground();
                                            }));
    observers_.push_back(center.addObserver(platform::ui::kUIApplicationWillEnterForegroundNotification, nullptr,
                                            [weakSelf](const platform::foundation::Notification&) {
                                                if (auto page = weakSelf.lock()) page->returnFromBackground();
                                            }));
}

// ---- Layout ----

void SPXPackDetailPageBase::layoutSupplierAndName(Label& nameLabel, const std::optional<std::string>& author,
                                                  const std::optional<std::string>& sponsorLink,
                                                  const std::optional<std::string>& name, float textWidth,
                                                  float dividerHeight) {
    // Starts a new layout pass: the offset is reset here, so this method has to come before the
    // other layout methods. With a supplier block of 30, a name 24 high and a divider of 1, the
    // name lands at 54, the divider at 90, and the next line starts at 99.
    positionY_ = 18;
    positionY_ += SPXShopDetailSponsor::placeSupplier(*sponsorLabel_, *sponsorHomepageButton_, author, sponsorLink,
                                                      viewSize_.width, textWidth, positionY_) +
                  6;
    // Measured in bold 20, so the name label has to be drawn in that font for its height to fit.
    const Size size = measure(name, UIFontSPXAdditions::boldTextFontOfSize(20), Size(textWidth, 100));
    nameLabel.setText(name.value_or(""));
    nameLabel.setFrame(Rect(153, positionY_, textWidth, size.height));
    positionY_ += size.height + 12;
    lineView_->setFrame(Rect(153, positionY_, textWidth, dividerHeight));
    positionY_ += 8 + dividerHeight;
}

// The line is measured as it is drawn: in the label's own font, at its width, wrapped as it
// wraps. Measured in the normal 11-point font within the box less 165, a line that took two
// lines in the label's bold font (Thai's "download until" and its date) got the height of one,
// and its second line, the date, was not shown.
float SPXPackDetailPageBase::layoutPeriodLine(Label& label, const std::string& text, float width) {
    // Measuring is done only in one of the two wrapping modes. A label with some other mode, such
    // as a truncating one, is measured as word-wrapped text.
    const auto mode = label.lineBreakMode() == platform::graphics::LineBreakMode::CharWrapping
                          ? platform::graphics::LineBreakMode::CharWrapping
                          : platform::graphics::LineBreakMode::WordWrapping;
    const Size size = text.empty() ? Size(0, 0)
                                   : NSStringSPXAdditions::compatibleSizeWithFont_constrainedToSize_lineBreakMode(
                                         text, label.font(), Size(width, 100), mode);
    label.setText(text);
    // positionY_ is read but not moved; the caller adds the returned height and whatever gap it
    // wants. Empty text returns 0.
    label.setFrame(Rect(153, positionY_, width, size.height));
    return size.height;
}

void SPXPackDetailPageBase::layoutDownloadButton(platform::ui::ImageView& box, bool manual) {
    // The button never starts above 153, however short the texts beside it are. At positionY_ 120
    // it is placed at 153, and at 170 it stays at 170.
    Rect button(12, std::max(positionY_, 153.0f), viewSize_.width - 44, 36);
    if (manual) {
        downloadButton_->setHidden(false);
    } else {
        // Without a button the box closes up: the height goes to 0 and the place moves up by 15.
        // From 153 that gives 138, and a box height of 138 + 0 + 13 = 151 instead of 153 + 36 + 13
        // = 202.
        button.origin.y -= 15;
        button.size.height = 0;
        downloadButton_->setHidden(true);
    }
    downloadButton_->setFrame(button);
    downloadLabel_->setFrame(Rect(0, 0, button.size.width, button.size.height));
    Rect frame = box.frame();
    frame.size.height = button.origin.y + button.size.height + 13;
    box.setFrame(frame);
    // Up to here positionY_ counted from the top of the box; from now on it counts in the box's
    // parent, for the views below the box. A box at 10 with a height of 202 gives 227.
    positionY_ = frame.origin.y + frame.size.height + 15;
}

void SPXPackDetailPageBase::layoutDescription(const std::optional<std::string>& text) {
    const float W = viewSize_.width;
    const Size size = measure(text, UIFontSPXAdditions::normalTextFontOfSize(13), Size(W - 39, 100));
    descriptionLabel_->setText(text.value_or(""));
    // The height is capped at 100, so a longer description is cut off. Missing text gives height
    // 0, but the gap of 15 below is still added.
    descriptionLabel_->setFrame(Rect(20, positionY_, W - 39, std::min<float>(size.height, 100)));
    positionY_ += descriptionLabel_->frame().size.height + 15;
}

void SPXPackDetailPageBase::layoutCopyright(const std::optional<std::string>& text) {
    const float W = viewSize_.width;
    positionY_ += 5;
    const Size size = measure(text, UIFontSPXAdditions::normalTextFontOfSize(10), Size(W - 39, 100));
    copyrightLabel_->setText(text.value_or(""));
    copyrightLabel_->setFrame(Rect(20, positionY_, W - 39, std::min<float>(size.height, 100)));
    positionY_ += copyrightLabel_->frame().size.height + 10;
}

// ---- States ----

bool SPXPackDetailPageBase::presentDetail(bool force, bool delay) {
    // Checked before anything is filled in: once the sale is over, neither the detail nor the
    // missions are touched, and the caller learns it from the false result.
    if (saleHasEnded()) {
        showEndOfSaleView();
        return false;
    }
    updateDetailView();
    // The delay is passed on only to the app mission; the must mission is always checked without
    // one.
    checkAppMission(force, delay);
    checkMustMission(force, false);
    return true;
}

void SPXPackDetailPageBase::hideForBackground() {
    // Both views may still be missing when the application goes to the background, hence the
    // checks.
    if (scrollView_) scrollView_->setHidden(true);
    if (animationView_) animationView_->setHidden(true);
}

void SPXPackDetailPageBase::returnFromBackground() {
    // The sale can end while the application is in the background. In that case the content stays
    // hidden behind the end-of-sale view.
    if (detailSectionId() && saleHasEnded()) {
        showEndOfSaleView();
        return;
    }
    scrollView_->setHidden(false);
    checkAppMission(true, false);
    // The panel is shown again before the must mission is checked, because applyMustMission takes
    // a hidden panel to mean that there is nothing to slide away.
    animationView_->setHidden(false);
    checkMustMission(true, false);
}

void SPXPackDetailPageBase::showEndOfSaleView() {
    // Views added to the page later lie above this one, so it is raised each time it is shown.
    detailPage().view()->bringSubviewToFront(endOfSaleView_);
    endOfSaleView_->setHidden(false);
}

void SPXPackDetailPageBase::showEndOfSaleViewOnAppearance() {
    // Needs a loaded detail, since there is no sale to judge before that, and is skipped after the
    // sample viewer has closed.
    if (!skipUpdateView_ && detailSectionId() && saleHasEnded()) showEndOfSaleView();
}

void SPXPackDetailPageBase::startWaiting() {
    detailPage().view()->bringSubviewToFront(indicatorView_);
    indicatorView_->setHidden(false);
    // No field refers to the spinner, so it is looked up by type among the cover's children;
    // stopWaiting finds it in the same way.
    for (const auto& sub : indicatorView_->subviews())
        if (auto spinner = std::dynamic_pointer_cast<platform::ui::ActivityIndicatorView>(sub)) spinner->startAnimating();
}

void SPXPackDetailPageBase::stopWaiting() {
    for (const auto& sub : indicatorView_->subviews())
        if (auto spinner = std::dynamic_pointer_cast<platform::ui::ActivityIndicatorView>(sub)) spinner->stopAnimating();
    indicatorView_->setHidden(true);
}

void SPXPackDetailPageBase::showDetailError(const std::shared_ptr<SPXStampListErrorView>& errorView, int kind) {
    // The content is set for the kind of error while the view is still out of sight, so an earlier
    // error's text does not show first.
    errorView->updateViewWithErrorType(kind);
    detailPage().view()->bringSubviewToFront(errorView);
    errorView->setHidden(false);
}

void SPXPackDetailPageBase::showNetworkErrorHint() {
    // A hint left from an earlier error is taken down before the new one is set up and shown.
    networkErrorView_->hide();
    networkErrorView_->setViewType_withText_withText2(2, SPXLocalizedString("Network Error"), std::nullopt);
    networkErrorView_->showWithDuration(3.0f);
}

void SPXPackDetailPageBase::updateDownloadButtonOnMain(int status) {
    auto weakSelf = weakBase();
    // Posted even when the caller is already on the main loop, so the button changes only after
    // the current call has returned. Several updates run in the order in which they were posted,
    // and the last one stands.
    RunLoop::main().post([weakSelf, status] {
        auto page = weakSelf.lock();
        // Everything is tested when the block runs, not when it is posted, because the page may be
        // gone or its detail dropped by then.
        if (!page || !page->detailSectionId() || !page->downloadButton_ || !page->downloadLabel_) return;
        switch (status) {
            case SPXZipDownloadStatusDownloaded:
                // A finished download is the only status that locks the button; while a download
                // runs it can still be tapped.
                page->downloadButton_->setEnabled(false);
                page->downloadLabel_->setText(SPXLocalizedString("Downloaded"));
                break;
            case SPXZipDownloadStatusDownloading:
                page->downloadButton_->setEnabled(true);
                page->downloadLabel_->setText(SPXLocalizedString("Downloading..."));
                break;
            case SPXZipDownloadStatusNone:
                page->downloadButton_->setEnabled(true);
                page->downloadLabel_->setText(SPXLocalizedString("Free Download"));
                break;
            // Any other status leaves both the text and the enabled state as they were.
            default:
                break;
        }
    });
}

void SPXPackDetailPageBase::setDownloadButtonEnabled(bool enabled) {
    // Tolerates a page whose button has not been built, so the mission methods can call this
    // without a check of their own.
    if (downloadButton_) downloadButton_->setEnabled(enabled);
}

void SPXPackDetailPageBase::scrollToTop() {
    if (scrollView_) scrollView_->setContentOffset_animated(platform::graphics::Point(0, 0), true);
}

void SPXPackDetailPageBase::dismissPage() {
    auto& page = detailPage();
    std::shared_ptr<platform::ui::ViewController> presented = page.navigationController();
    // A page inside a navigation controller is dismissed together with it; a page presented on its
    // own dismisses itself.
    if (!presented) presented = std::static_pointer_cast<platform::ui::ViewController>(page.shared_from_this());
    presented->dismissViewControllerAnimated_completion(true);
}

void SPXPackDetailPageBase::presentSamples(const char* folder, const platform::foundation::Array& samples,
                                           std::int64_t tag) {
    if (!scrollView_) return;
    // A sample whose address cannot be parsed stays in the list as an empty entry, so positions in
    // urls still match those in samples. For folder "stamp", section 120 and sample "1" the
    // address is "<base>/stamp/120/1.jpg".
    std::vector<std::optional<platform::foundation::URL>> urls;
    for (const auto& sample : samples)
        urls.push_back(platform::foundation::URL::URLWithString(SPXClient::getBaseResURL() + "/" + folder + "/" +
                                                                std::to_string(sectionId_) + "/" + sample.stringValue() +
                                                                ".jpg"));
    auto& page = detailPage();
    auto navigation = page.navigationController();
    // The navigation controller's view is preferred as the containing view, and the page's own
    // view stands in when there is no such controller.
    SPXImageEndViewController::presentSamples(page, *scrollView_, navigation ? navigation->view().get() : page.view().get(),
                                              std::move(urls), tag);
}

// ---- Missions ----

void SPXPackDetailPageBase::setupMissionPanel() {
    const float W = viewSize_.width;
    // The panel begins hidden and with height 0, so it takes no room until fitMissionPanel has
    // sized it.
    animationView_ = std::make_shared<platform::ui::View>(Rect(0, 0, W, 0));
    animationView_->setHidden(true);
    detailPage().view()->addSubview(animationView_);
    advertisementView_ = std::make_shared<platform::ui::ImageView>(Rect(0, 0, W, 0));
    // Needed for the install button's taps if it sits on this image view, which by default passes
    // no touches to its children.
    advertisementView_->setUserInteractionEnabled(true);
    animationView_->addSubview(advertisementView_);
}

std::string SPXPackDetailPageBase::missionButtonCaption(std::int32_t type) {
    // Type 2 asks for a review and type 1 for a view; every other type gets the install caption.
    return SPXLocalizedString(type == 2 ? "must_review_button" : type == 1 ? "must_see_button" : "Install AD app");
}

// Sizes the panel around its button, and has to run before slideMissionPanelIn, which moves by
// adViewHeight_. A button at 60 with a height of 30 gives a banner of 105 and a container of 110;
// the banner's height is returned.
float SPXPackDetailPageBase::fitMissionPanel(const Rect& installButton) {
    const float bannerHeight = installButton.origin.y + installButton.size.height + 15;
    Rect banner = advertisementView_->frame();
    banner.size.height = bannerHeight;
    advertisementView_->setFrame(banner);
    adViewHeight_ = bannerHeight + 5;
    Rect container = animationView_->frame();
    container.size.height = adViewHeight_;
    animationView_->setFrame(container);
    return bannerHeight;
}

void SPXPackDetailPageBase::slideMissionPanelIn(bool force, bool delay, float scrollHeight) {
    animationView_->setHidden(false);
    advertisementLabel_->setHidden(false);
    installButton_->setHidden(false);
    // The pack cannot be downloaded from the button while the mission is open; finishing the
    // mission enables it again.
    setDownloadButtonEnabled(false);
    scrollView_->setShowsVerticalScrollIndicator(false);
    // A scroll view that no longer starts at 0 has already made room for the panel, so the slide
    // is not repeated unless it is forced. The lines above still apply in that case.
    if (!force && scrollView_->frame().origin.y != 0) return;
    const float W = viewSize_.width;
    const float h = scrollHeight;
    Rect container = animationView_->frame();
    // Starts the panel just above the top edge, moved up by its full height, with the scroll view
    // back at its full size, so that a forced repeat begins from the same position.
    container.origin.y = -adViewHeight_;
    animationView_->setFrame(container);
    scrollView_->setFrame(Rect(0, 0, W, h));
    // The scroll view begins at the banner's lower edge, 5 above the container's, and its bottom
    // stays put. With adViewHeight_ 110 and h 416 it starts at 105 and is 416 - 110 + 5 = 311
    // high, which again ends at 416.
    const Rect target(0, adViewHeight_ - 5, W, h - adViewHeight_ + 5);
    auto weakSelf = weakBase();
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
            // Set once more at the end, because the frame can change during the delay or the
            // slide; the status bar observer, for one, sets a new height.
            if (auto page = weakSelf.lock()) page->scrollView_->setFrame(target);
        });
}

// Brings the page in line with the mission's state: an open mission shows the panel through
// showPanel, a finished one frees the download button and removes the panel if it is visible.
void SPXPackDetailPageBase::applyMustMission(bool mustSee, bool done, bool downloaded,
                                             const std::function<void()>& showPanel) {
    if (!done) {
        showPanel();
        return;
    }
    // A pack that is already downloaded keeps its button locked even though the mission is done.
    setDownloadButtonEnabled(!downloaded);
    if (animationView_->isHidden()) return;
    // A must-see panel disappears at once, without the slide used for a review.
    if (mustSee) {
        animationView_->setHidden(true);
        return;
    }
    auto weakSelf = weakBase();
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
            // The scroll view goes back to the top and grows by the container's height while the
            // panel leaves, so no gap opens between them.
            page->scrollView_->setFrame(Rect(0, 0, page->viewSize_.width, scroll.size.height + height));
        },
        [weakSelf](bool) {
            // Hidden only when the slide is over; hiding it earlier would make the panel vanish
            // before it had moved.
            if (auto page = weakSelf.lock()) page->animationView_->setHidden(true);
        });
}

// Ends a must-see mission without animation: the download button is enabled and the scroll view
// takes over the room of the panel. The height comes from the panel's frame, which hiding does not
// change.
void SPXPackDetailPageBase::finishMustSee() {
    setDownloadButtonEnabled(true);
    const float height = animationView_->frame().size.height;
    animationView_->setHidden(true);
    scrollView_->setFrame(Rect(0, 0, viewSize_.width, scrollView_->frame().size.height + height));
}

// Returns a URL only for a must-see mission, where the caller has to show the page. An empty
// result therefore does not mean failure: a review mission has by then been marked done and its
// URL opened here.
std::optional<platform::foundation::URL> SPXPackDetailPageBase::takeMustMission(
    const char* areaId, bool mustSee, const std::optional<std::string>& mustURL, const std::function<void()>& markDone) {
    // Without a connection the user gets an alert and the mission stays open, as neither the click
    // nor the completion is recorded.
    if (!SPXReachability::sharedSPXReachability()->m_connect()) {
        SPXCustomAlertView::init()->showMessage_withButtonText_action_animated(
            SPXLocalizedString("Network Error"), SPXLocalizedString("OK"), nullptr, true);
        return std::nullopt;
    }
    if (!mustURL || mustURL->empty()) return std::nullopt;
    const auto url = platform::foundation::URL::URLWithString(*mustURL);
    // A review address with an empty id, such as one ending in "?id=", is turned down before the
    // mission can be marked done. A must-see address is not tested for this.
    if (!url || (!mustSee && !reviewURLHasUsableId(*url))) return std::nullopt;
    TapsyTracker::didClickWithAreaId_action_documentId(std::string(areaId),
                                                       std::string(mustSee ? "mustseebutton" : "mustreviewbutton"),
                                                       std::to_string(sectionId_));
    // Comes after every check that can turn the tap down, so a mission is not marked done for an
    // address that cannot be used.
    markDone();
    // Stops a second tap from recording the click and the completion again.
    installButton_->setEnabled(false);
    // The download button is left as it is for a must-see mission; finishMustSee enables it. A
    // review frees it immediately, before the application is left for the review page.
    if (mustSee) return url;
    setDownloadButtonEnabled(true);
    platform::ui::Application::sharedApplication().openURL(*url);
    return std::nullopt;
}
