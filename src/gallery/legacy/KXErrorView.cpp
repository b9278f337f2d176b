#include "gallery/legacy/KXErrorView.h"

#include <algorithm>

#include "gallery/legacy/KXUtility.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Application.h"

using platform::graphics::Rect;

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
    std::weak_ptr<KXErrorView> weakSelf = std::static_pointer_cast<KXErrorView>(shared_from_this());
    button_->addTarget_action_forControlEvents(
        weakSelf, "buttonTapped:",
        [weakSelf](platform::ui::Control&, platform::ui::Event*) {
            if (auto self = weakSelf.lock()) self->buttonTapped();
        },
        platform::ui::kControlEventTouchUpInside);
    addSubview(button_);
}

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

void KXErrorView::setError_atIndex_delegate(platform::foundation::Error error, std::uint32_t index,
                                            std::weak_ptr<KXErrorViewDelegate> delegate) {
    error_ = std::move(error);
    index_ = index;
    delegate_ = std::move(delegate);
    updateForCurrentLanuage();
    setNeedsLayout();
}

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
    descriptionLabel_->setText(KXUtility::localizedStringForKey_bundleName(message, bundleName_));
    button_->setHidden(buttonTitle == nullptr);
    if (buttonTitle) {
        button_->setTitle_forState(KXUtility::localizedStringForKey_bundleName(buttonTitle, bundleName_),
                                   platform::ui::kControlStateNormal);
        button_->sizeToFit();
    }
}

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
    // A centred column: icon, message, button.
    const auto size = bounds().size;
    const auto icon = errorIconImageView_->image() ? errorIconImageView_->image()->size() : platform::graphics::Size(0, 0);
    const float width = std::max(0.0f, size.width - 40);
    const auto text = descriptionLabel_->sizeThatFits({width, size.height});
    const float buttonHeight = button_->isHidden() ? 0 : button_->frame().size.height + 10;
    float y = (size.height - (icon.height + 10 + text.height + buttonHeight)) / 2;
    errorIconImageView_->setFrame(Rect((size.width - icon.width) / 2, y, icon.width, icon.height));
    y += icon.height + 10;
    descriptionLabel_->setFrame(Rect(20, y, width, text.height));
    y += text.height + 10;
    if (!button_->isHidden()) {
        const auto b = button_->frame().size;
        button_->setFrame(Rect((size.width - b.width) / 2, y, b.width, b.height));
    }
}
