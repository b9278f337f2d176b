/*
 * Builds a black view with an icon and a wrapped label, and fills it when an error is reported.
 * showError picks the text and asks for a layout, and layoutSubviews then measures the text and
 * centres icon and label as one block. Both work on the subviews that build() makes, so build()
 * has to run first.
 */
#include "gallery/SPXGalleryErrorView.h"

#include <limits>

#include "gallery/SPXGalleryLocaleManager.h"
#include "gallery/SPXGalleryViewUtil.h"
#include "platform/graphics/Font.h"

using platform::graphics::Color;
using platform::graphics::Rect;
using platform::graphics::Size;

namespace {
constexpr double kGap = 15;
constexpr double kSideMargin = 30;
}  // namespace

// The constructor adds no subviews; only a view made here has the icon and label that showError
// and layoutSubviews dereference.
std::shared_ptr<SPXGalleryErrorView> SPXGalleryErrorView::create() {
    auto view = std::make_shared<SPXGalleryErrorView>();
    view->build();
    return view;
}

SPXGalleryErrorView::SPXGalleryErrorView() : View(Rect()) {}

void SPXGalleryErrorView::build() {
    errorIconImageView_ = std::make_shared<platform::ui::ImageView>(Rect());
    // Without the picture the icon view keeps its empty rectangle, and the text is still laid out
    // below it.
    if (auto icon = SPXGalleryViewUtil::imageNamed("error_icon")) {
        errorIconImageView_->setImage(icon);
        errorIconImageView_->sizeToFit();
    }
    addSubview(errorIconImageView_);

    descriptionLabel_ = std::make_shared<platform::ui::Label>(Rect());
    descriptionLabel_->setFont(platform::graphics::Font::systemFontOfSize(14));
    descriptionLabel_->setTextColor(Color::whiteColor());
    descriptionLabel_->setBackgroundColor(Color::clear());
    descriptionLabel_->setAutoresizingMask(platform::ui::kViewAutoresizingNone);
    descriptionLabel_->setNumberOfLines(0);
    descriptionLabel_->setTextAlignment(platform::graphics::TextAlignment::Center);
    addSubview(descriptionLabel_);

    setBackgroundColor(Color::black());
    setAutoresizingMask(platform::ui::kViewAutoresizingFlexibleWidth | platform::ui::kViewAutoresizingFlexibleHeight);
}

platform::foundation::Error SPXGalleryErrorView::photoCannotBeOpenedError() {
    return platform::foundation::Error("SPXGalleryErrorDomain", -2);
}

void SPXGalleryErrorView::showError(const platform::foundation::Error& error) {
    error_ = error;
    // The same text for every error but a photo that can never be opened: another cause is of
    // no use to the user here.
    const char* key = error == photoCannotBeOpenedError() ? "gallery_photo_cannot_be_opened"
                                                          : "gallery_err_temporary_problem_occured";
    // A key without a translation is shown as it is, so the label still gets a text and the layout
    // does not stop at its empty check.
    descriptionLabel_->setText(SPXGalleryLocaleManager::localizedStringForKey(key).value_or(key));
    setNeedsLayout();
    setHidden(false);
}

void SPXGalleryErrorView::layoutSubviews() {
    View::layoutSubviews();
    if (descriptionLabel_->text().empty()) return;
    const double W = bounds().size.width, H = bounds().size.height;
    const Size label = descriptionLabel_->sizeThatFits(Size(W - 2 * kSideMargin, std::numeric_limits<double>::max()));
    const Size icon = errorIconImageView_->bounds().size;
    // With H 480, a 50 point icon and a 34 point text the block is 99 high: the icon starts at
    // 190.5 and the text at 255.5.
    const double iconY = (H - (label.height + icon.height + kGap)) / 2;
    errorIconImageView_->setFrame(Rect((W - icon.width) / 2, iconY, icon.width, icon.height));
    descriptionLabel_->setFrame(Rect((W - label.width) / 2, iconY + icon.height + kGap, label.width, label.height));
}
