/*
 * Stacks a title, a bar and a progress text, all of fixed size, in a column placed from the view's
 * bounds. The constructor only creates the three subviews; init goes on to build, which styles and
 * adds them, so a view made by the constructor alone shows none of them. The bar holds the
 * progress value, which setProgress compares with the new one before touching visibility.
 */
#include "gallery/legacy/KXProgressView.h"

#include "gallery/legacy/KXUtility.h"
#include "platform/graphics/Font.h"

using platform::graphics::Rect;

std::shared_ptr<KXProgressView> KXProgressView::init() {
    auto view = std::make_shared<KXProgressView>();
    view->build();
    return view;
}

KXProgressView::KXProgressView() : platform::ui::View(Rect(0, 0, 0, 0)) {
    titleLabel_ = std::make_shared<platform::ui::Label>(Rect(0, 0, 150, 17));
    progressBar_ = std::make_shared<KXProgressBar>(Rect(0, 0, 160, 12));
    progressLabel_ = std::make_shared<platform::ui::Label>(Rect(0, 0, 140, 15));
}

void KXProgressView::build() {
    titleLabel_->setFont(platform::graphics::Font::boldSystemFontOfSize(14));
    titleLabel_->setTextColor(platform::graphics::Color::white(1));
    titleLabel_->setBackgroundColor(platform::graphics::Color::clear());
    titleLabel_->setTextAlignment(platform::graphics::TextAlignment::Center);
    addSubview(titleLabel_);
    addSubview(progressBar_);
    progressLabel_->setFont(platform::graphics::Font::systemFontOfSize(12));
    progressLabel_->setTextColor(platform::graphics::Color::white(1));
    progressLabel_->setBackgroundColor(platform::graphics::Color::clear());
    progressLabel_->setTextAlignment(platform::graphics::TextAlignment::Right);
    addSubview(progressLabel_);
    setAutoresizingMask(platform::ui::kViewAutoresizingFlexibleWidth | platform::ui::kViewAutoresizingFlexibleHeight);
}

void KXProgressView::setHidesTitle(bool hides) {
    hidesTitle_ = hides;
    titleLabel_->setHidden(hides);
    setNeedsLayout();
}

void KXProgressView::setHidesProgressText(bool hides) {
    hidesProgressText_ = hides;
    progressLabel_->setHidden(hides);
    setNeedsLayout();
}

void KXProgressView::setProgress(float progress) {
    if (progress == progressBar_->progress()) return;
    progressBar_->setProgress(progress);
    // Visibility is set both ways: a change to 0.5 shows again a view that completion had hidden.
    setHidden(progress == 1.0f && hidesWhenCompleted_);
}

void KXProgressView::showProgress() {
    // Unhidden directly, because setProgress returns early when the bar already stands at 0 and
    // would leave a hidden view hidden.
    setHidden(false);
    setProgress(0);
    setProgressText("");
    setTitle(KXUtility::localizedStringForKey_bundleName("gallery_loading", "VomoGallery_VOMOSkin.bundle"));
}

void KXProgressView::layoutSubviews() {
    platform::ui::View::layoutSubviews();
    const auto size = bounds().size;
    // In a height of 256 the title starts at 100, the bar at 125 and the text at 144. A hidden
    // title or text keeps its place, as the frames do not depend on the flags.
    titleLabel_->setFrame(Rect((size.width - 150) / 2, (size.height - 56) / 2, 150, 17));
    const float barTop = titleLabel_->frame().origin.y + 17 + 8;
    progressBar_->setFrame(Rect((size.width - 160) / 2, barTop, 160, 12));
    progressLabel_->setFrame(Rect((size.width - 140) / 2, barTop + 12 + 7, 140, 15));
}
