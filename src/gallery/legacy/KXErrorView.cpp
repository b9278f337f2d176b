/*
 * Shows an error as a centred column of icon, message and optional button. The factory creates the
 * view and then builds its children, so the button's handler can hold a weak reference to it.
 * Setting an error stores it with an index and a delegate, after which the text, the button and
 * the tap action are all worked out from that stored error through the same predicates. Layout
 * runs later and uses the button size left behind by the text update.
 */
#include "gallery/legacy/KXErrorView.h"

#include <algorithm>

#include "gallery/SPXGalleryLocaleManager.h"
#include "gallery/legacy/KXUtility.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Application.h"

using platform::graphics::Rect;

// Creation takes two steps because build() calls shared_from_this(), which needs a shared_ptr to
// own the view already. A view made through the constructor alone has null children until build()
// runs.
std::shared_ptr<KXErrorView> KXErrorView::initWithBundleName(std::string bundleName) {
    auto view = std::make_shared<KXErrorView>(std::move(bundleName));
    view->build();
    return view;
}

KXErrorView::KXErrorView(std::string bundleName) : bundleName_(std::move(bundleName)) {}

void KXErrorView::build() {
    setBackgroundColor(platform::graphics::Color::black());
    setAutoresizingMask(platform::ui::kViewAutoresizingFlexibleWidth | platform::ui::kViewAutoresizingFlexibleHeight);
    errorIconImageView_ =
        std::make_shared<platform::ui::ImageView>(KXUtility::imageWithRetinaNamed_bundleName("error_icon", bundleName_));
    addSubview(errorIconImageView_);
    descriptionLabel_ = std::make_shared<platform::ui::Label>(Rect(0, 0, 0, 0));
    descriptionLabel_->setFont(platform::graphics::Font::systemFontOfSize(14));
    descriptionLabel_->setTextColor(platform::graphics::Color::white(1));
    descriptionLabel_->setBackgroundColor(platform::graphics::Color::clear());
    descriptionLabel_->setNumberOfLines(0);
    descriptionLabel_->setTextAlignment(platform::graphics::TextAlignment::Center);
    addSubview(descriptionLabel_);
    button_ = platform::ui::Button::buttonWithType(platform::ui::ButtonType::Custom);
    button_->setHidden(true);
    // The 30 points left and right are counted by sizeToFit(), so the button stays wider than its
    // title.
    button_->setContentEdgeInsets(platform::graphics::EdgeInsets{0, 30, 0, 30});
    button_->titleLabel()->setFont(platform::graphics::Font::boldSystemFontOfSize(15));
    button_->setTitleColor_forState(platform::graphics::Color::white(1), platform::ui::kControlStateNormal);
    button_->setTitleShadowColor_forState(platform::graphics::Color::white(72 / 255.0), platform::ui::kControlStateNormal);
    button_->titleLabel()->setShadowOffset({0, -1});
    // Both states stretch their picture around a left cap of 6 and a top cap of 15, so the corners
    // keep their shape at whatever width the title needs.
    for (const auto& [name, state] : {std::pair{"error_bt", platform::ui::kControlStateNormal},
                                      std::pair{"error_bt_press", platform::ui::kControlStateHighlighted}})
        button_->setBackgroundImage_forState(KXUtility::image_stretchableImageWithLeftCapWidth_topCapHeight(
                                                 KXUtility::imageWithRetinaNamed_bundleName(name, bundleName_), 6, 15),
                                             state);
    // The view owns the button and the button keeps the handler, so a strong capture here would
    // form a cycle and the view would never be freed.
    std::weak_ptr<KXErrorView> weakSelf = std::static_pointer_cast<KXErrorView>(shared_from_this());
    button_->addTarget_action_forControlEvents(
        weakSelf, "buttonTapped:",
        [weakSelf](platform::ui::Control&, platform::ui::Event*) {
            if (auto self = weakSelf.lock()) self->buttonTapped();
        },
        platform::ui::kControlEventTouchUpInside);
    addSubview(button_);
}

// Two domains count as network trouble: the listed codes of the URL loading domain, and code 1 of
// the gallery's own. A URL error with code -1002 is not listed, so it gets the general message and
// no button.
bool KXErrorView::isNetworkError() const {
    if (!error_) return false;
    static constexpr std::int64_t kNetworkCodes[] = {-1001, -1003, -1004, -1005, -1009, -1018};
    if (error_->domain == platform::foundation::kURLErrorDomain)
        return std::find(std::begin(kNetworkCodes), std::end(kNetworkCodes), error_->code) != std::end(kNetworkCodes);
    return error_->domain == kKXErrorDomain && error_->code == 1;
}

bool KXErrorView::isExpiredError() const { return error_ && error_->domain == kKXErrorDomain && error_->code == 2; }
bool KXErrorView::isSafeFilterError() const { return error_ && error_->domain == kKXErrorDomain && error_->code == 3; }
bool KXErrorView::isNoDataError() const { return error_ && error_->domain == kKXErrorDomain && error_->code == 4; }
// Compares the whole error with the one photoCannotBeOpenedError() makes, where the predicates
// above check domain and code by hand.
bool KXErrorView::isCannotBeOpenedError() const { return error_ && *error_ == photoCannotBeOpenedError(); }
platform::foundation::Error KXErrorView::photoCannotBeOpenedError() { return platform::foundation::Error(kKXErrorDomain, -2); }

// The error must be stored before the text update, since the predicates read error_. The index is
// kept just to be handed back to the delegate on a retry tap.
void KXErrorView::setError_atIndex_delegate(platform::foundation::Error error, std::uint32_t index,
                                            std::weak_ptr<KXErrorViewDelegate> delegate) {
    error_ = std::move(error);
    index_ = index;
    delegate_ = std::move(delegate);
    updateForCurrentLanuage();
    setNeedsLayout();
}

// Can run again at any time, as after a language change, because it derives everything from
// error_. With no error set, every predicate is false, so the general message shows and the button
// is hidden.
void KXErrorView::updateForCurrentLanuage() {
    const char* message = "gallery_err_temporary_problem_occured";
    const char* buttonTitle = nullptr;
    if (isNetworkError()) {
        message = "gallery_network_error";
        buttonTitle = "gallery_retry";
    } else if (isExpiredError()) {
        message = "gallery_expired_error";
    } else if (isSafeFilterError()) {
        message = "gallery_safefilter_error";
        buttonTitle = "gallery_show_data";
    } else if (isNoDataError()) {
        message = "gallery_no_photos";
    }
    if (isCannotBeOpenedError()) {
        // The newer picker's words, so that both viewers tell the same.
        message = "gallery_photo_cannot_be_opened";
        // This text comes from the newer gallery's strings, and the key itself is shown if no
        // translation is found.
        descriptionLabel_->setText(SPXGalleryLocaleManager::localizedStringForKey(message).value_or(message));
    } else {
        descriptionLabel_->setText(KXUtility::localizedStringForKey_bundleName(message, bundleName_));
    }
    button_->setHidden(buttonTitle == nullptr);
    if (buttonTitle) {
        button_->setTitle_forState(KXUtility::localizedStringForKey_bundleName(buttonTitle, bundleName_),
                                   platform::ui::kControlStateNormal);
        // layoutSubviews() reads the button's size from its frame, so the size has to be fitted to
        // the new title here.
        button_->sizeToFit();
    }
}

// Repeats the choice made for the button title: retry goes to the delegate if it still lives, and
// the safe filter opens a URL. Nothing happens if "url" is not a string or does not parse.
void KXErrorView::buttonTapped() {
    if (isNetworkError()) {
        if (auto delegate = delegate_.lock()) delegate->buttonInErrorViewTappedAtIndex(index_);
    } else if (isSafeFilterError()) {
        if (const auto* text = error_->userInfo["url"].asString())
            if (auto url = platform::foundation::URL::URLWithString(*text))
                platform::ui::Application::sharedApplication().openURL(*url);
    }
}

void KXErrorView::layoutSubviews() {
    View::layoutSubviews();
    // A centred column: icon, message, button, 15 points apart; nothing to place without a message.
    if (descriptionLabel_->text().empty()) return;
    const auto size = bounds().size;
    const auto icon = errorIconImageView_->image() ? errorIconImageView_->image()->size() : platform::graphics::Size(0, 0);
    // Leaves 30 points free on each side; the max keeps the width from going negative in a view
    // narrower than 60.
    const auto text = descriptionLabel_->sizeThatFits({std::max(0.0f, size.width - 60), 0});
    const auto button = button_->frame().size;
    // For a view 480 high, icon 60, text 40 and button 30, the column is 60 + 15 + 40 + 15 + 30 =
    // 160. The icon then starts at 160, the text at 235 and the button at 290. A hidden button
    // takes its gap away with it.
    const float column = icon.height + 15 + text.height + (button_->isHidden() ? 0 : 15 + button.height);
    float y = (size.height - column) / 2;
    errorIconImageView_->setFrame(Rect((size.width - icon.width) / 2, y, icon.width, icon.height));
    y += icon.height + 15;
    descriptionLabel_->setFrame(Rect((size.width - text.width) / 2, y, text.width, text.height));
    y += text.height + 15;
    if (!button_->isHidden()) button_->setFrame(Rect((size.width - button.width) / 2, y, button.width, button.height));
}
