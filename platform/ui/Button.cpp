/*
 * Keeps a button's title, colours and images per control state and shows those of the current
 * state through subviews made when first needed. Setters of these values and state changes both
 * lead to refreshContent, which picks the values, fills or hides the parts and asks for layout;
 * layoutSubviews then places them with the rect methods. Image and title are laid out side by side
 * as one group, but each rect method works out the group's width for itself, so a change to one
 * usually needs a matching change in the other. An image borrowed from the normal state can be
 * darkened or faded, and the adjusted copies are cached.
 */
#include "platform/ui/Button.h"

#include <algorithm>

#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Gradient.h"
#include "platform/graphics/ImageContext.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace platform::ui {

namespace {

constexpr CGFloat kTitleFontSize = 15;
constexpr CGFloat kGlowDiameter = 40;
// How much black is laid over a pressed image, and how much of a disabled image shows.
constexpr CGFloat kDarkenAlpha = 0.35f;
constexpr CGFloat kFadeAlpha = 0.45f;

// The soft white spot a button shows under the finger when it shows touches.
std::shared_ptr<Image> glowImage() {
    // Drawn once on first use and then shared between buttons; the static keeps whatever that
    // first run gave, a null image included.
    static const std::shared_ptr<Image> image = [] {
        graphics::ImageContextScope scope({kGlowDiameter, kGlowDiameter}, false, 0);
        auto context = scope.context();
        if (!context) return std::shared_ptr<Image>();
        auto gradient = graphics::Gradient::create({Color::white(1, 0.9f), Color::white(1, 0.45f), Color::white(1, 0)},
                                                   {0, 0.45f, 1});
        const Point center{kGlowDiameter / 2, kGlowDiameter / 2};
        context->drawRadialGradient(*gradient, center, 0, center, kGlowDiameter / 2, 0);
        return scope.image();
    }();
    return image;
}

}  // namespace

std::shared_ptr<Button> Button::buttonWithType(ButtonType type) {
    auto button = std::make_shared<Button>();
    button->type_ = type;
    return button;
}

Button::Button() : Button(Rect()) {}
Button::Button(const Rect& frame) : Control(frame) {}
Button::~Button() = default;

// ---- Values per state ----

template <class Field>
Field Button::valueForState(unsigned state, Field StateValues::* field) const {
    // The lookup takes the whole state mask: highlighted and disabled together need an entry of
    // their own, and without one the value comes from Normal, not from either single state. An
    // entry whose field is unset falls back in the same way, so a highlighted state given just a
    // colour still shows the normal image.
    auto exact = values_.find(state);
    if (exact != values_.end() && exact->second.*field) return exact->second.*field;
    auto normal = values_.find(kControlStateNormal);
    if (normal != values_.end()) return normal->second.*field;
    return Field{};
}

// Unlike valueForState this does not fall back to Normal, which lets adjustmentFor tell an image
// given for this very state from a borrowed one.
template <class Field>
bool Button::hasOwnValue(unsigned state, Field StateValues::* field) const {
    auto exact = values_.find(state);
    return exact != values_.end() && static_cast<bool>(exact->second.*field);
}

// Passing nullopt clears the field, so the state shows the normal title again. An empty string
// counts as set: it stops the fallback, and refreshContent then hides the label in that state.
void Button::setTitle_forState(std::optional<std::string> title, unsigned state) {
    values_[state].title = std::move(title);
    refreshContent();
}

std::optional<std::string> Button::titleForState(unsigned state) const {
    return valueForState(state, &StateValues::title);
}

void Button::setTitleColor_forState(std::optional<Color> color, unsigned state) {
    values_[state].titleColor = std::move(color);
    refreshContent();
}

std::optional<Color> Button::titleColorForState(unsigned state) const {
    return valueForState(state, &StateValues::titleColor);
}

void Button::setTitleShadowColor_forState(std::optional<Color> color, unsigned state) {
    values_[state].titleShadowColor = std::move(color);
    refreshContent();
}

std::optional<Color> Button::titleShadowColorForState(unsigned state) const {
    return valueForState(state, &StateValues::titleShadowColor);
}

// A null image counts as unset, so the state goes back to the normal image, which may then be
// darkened or faded.
void Button::setImage_forState(std::shared_ptr<Image> image, unsigned state) {
    values_[state].image = std::move(image);
    refreshContent();
}

std::shared_ptr<Image> Button::imageForState(unsigned state) const { return valueForState(state, &StateValues::image); }

void Button::setBackgroundImage_forState(std::shared_ptr<Image> image, unsigned state) {
    values_[state].backgroundImage = std::move(image);
    refreshContent();
}

std::shared_ptr<Image> Button::backgroundImageForState(unsigned state) const {
    return valueForState(state, &StateValues::backgroundImage);
}

// ---- Parts ----

const std::shared_ptr<Label>& Button::titleLabel() {
    // The label starts hidden and outside the tree, so a caller can set its font before there is a
    // title; refreshContent places and shows it once there is one.
    if (!titleLabel_) {
        titleLabel_ = std::make_shared<Label>();
        titleLabel_->setFont(Font::systemFontOfSize(kTitleFontSize));
        titleLabel_->setLineBreakMode(LineBreakMode::TruncatingMiddle);
        titleLabel_->setTextColor(Color::whiteColor());
        titleLabel_->setHidden(true);
    }
    return titleLabel_;
}

const std::shared_ptr<ImageView>& Button::imageView() {
    if (!imageView_) {
        imageView_ = std::make_shared<ImageView>();
        imageView_->setContentMode(ContentMode::Center);
        imageView_->setHidden(true);
    }
    return imageView_;
}

// Puts one of the button's own parts in the tree the first time it is needed: the background at
// the bottom, the image above it, the title above the image; views the caller added stay on top.
void Button::placeSubview(const std::shared_ptr<View>& view, std::size_t order) {
    // A part that is already in place stays there, so repeated refreshes do not disturb the order
    // of the subviews.
    if (view->superview().get() == this) return;
    const std::shared_ptr<View> below[] = {backgroundView_, imageView_, titleLabel_};
    // Looks downwards for the nearest lower part in the tree: the title (order 2) tries the image,
    // then the background. If there is none, index 0 is right, because whatever is already there
    // belongs above. A background that arrives last thus still ends up beneath the image and
    // title.
    for (std::size_t i = order; i-- > 0;) {
        if (below[i] && below[i]->superview().get() == this) {
            insertSubview_aboveSubview(view, below[i]);
            return;
        }
    }
    insertSubview_atIndex(view, 0);
}

void Button::refreshContent() {
    // Title.
    std::optional<std::string> title = currentTitle();
    if (title && !title->empty()) {
        const auto& label = titleLabel();
        placeSubview(label, 2);
        // Equal text is not set again, unless the label carries coloured runs: then the plain
        // title is set even though the characters match.
        if (label->text() != *title || !label->attributedColorRuns().empty()) label->setText(*title);
        label->setTextColor(currentTitleColor().value_or(Color::whiteColor()));
        label->setShadowColor(currentTitleShadowColor());
        label->setHidden(false);
    } else if (titleLabel_) {
        // Hidden rather than removed, so the label keeps its place among the subviews for the next
        // state that has a title.
        titleLabel_->setHidden(true);
    }

    // Image.
    if (std::shared_ptr<Image> image = currentImage()) {
        const auto& view = imageView();
        placeSubview(view, 1);
        view->setImage(adjustedImage(image, adjustmentFor(&StateValues::image)));
        view->setHidden(false);
    } else if (imageView_) {
        // Dropping the image as well as hiding the view keeps the view from holding on to an image
        // that is no longer shown.
        imageView_->setImage(nullptr);
        imageView_->setHidden(true);
    }

    // Background image.
    if (std::shared_ptr<Image> background = currentBackgroundImage()) {
        if (!backgroundView_) backgroundView_ = std::make_shared<ImageView>();
        placeSubview(backgroundView_, 0);
        backgroundView_->setImage(adjustedImage(background, adjustmentFor(&StateValues::backgroundImage)));
        backgroundView_->setHidden(false);
    } else if (backgroundView_) {
        backgroundView_->setImage(nullptr);
        backgroundView_->setHidden(true);
    }

    // Glow over everything while pressed.
    if (isShowingTouchGlow()) {
        // This step comes after the other parts are placed, so that the glow is added above them.
        // The view is kept after the press and used again for the next one.
        if (!glowView_) glowView_ = std::make_shared<ImageView>(glowImage());
        addSubview(glowView_);
    } else if (glowView_ && glowView_->superview().get() == this) {
        glowView_->removeFromSuperview();
    }
    // A new title or image may have another width, which shifts both parts of the group.
    setNeedsLayout();
}

void Button::stateDidChange() {
    // The base class handles the change first; the refresh is needed because the state selects the
    // values as well as the darkening, fading and glow.
    Control::stateDidChange();
    refreshContent();
}

// ---- Look while pressed or disabled ----

void Button::setAdjustsImageWhenHighlighted(bool adjusts) {
    adjustsImageWhenHighlighted_ = adjusts;
    refreshContent();
}

void Button::setAdjustsImageWhenDisabled(bool adjusts) {
    adjustsImageWhenDisabled_ = adjusts;
    refreshContent();
}

void Button::setShowsTouchWhenHighlighted(bool shows) {
    showsTouchWhenHighlighted_ = shows;
    refreshContent();
}

bool Button::isShowingTouchGlow() const { return showsTouchWhenHighlighted_ && isHighlighted(); }

Button::Adjustment Button::adjustmentFor(std::shared_ptr<Image> StateValues::* field) const {
    // Decided per field: a button with its own highlighted image but just a normal background
    // shows that image untouched and darkens the background. Highlighted is tested before
    // disabled, so with both bits set and both settings on the image is darkened.
    const unsigned current = state();
    if (hasOwnValue(current, field)) return Adjustment::None;
    if ((current & kControlStateHighlighted) && adjustsImageWhenHighlighted_) return Adjustment::Darkened;
    if ((current & kControlStateDisabled) && adjustsImageWhenDisabled_) return Adjustment::Faded;
    return Adjustment::None;
}

std::shared_ptr<Image> Button::adjustedImage(const std::shared_ptr<Image>& image, Adjustment adjustment) const {
    if (adjustment == Adjustment::None || !image) return image;
    // Matches by the identity of the source image, so repeated presses reuse one drawing. The
    // source is held weakly: the cache does not keep it alive, and a released source locks to
    // null, which cannot equal the non-null image asked for.
    for (const AdjustedCache& entry : adjustedCache_) {
        if (entry.adjustment == adjustment && entry.source.lock() == image) return entry.result;
    }
    const Size size = image->size();
    graphics::ImageContextScope scope(size, false, image->scale());
    auto context = scope.context();
    if (!context) return image;
    const Rect rect(Point{}, size);
    if (adjustment == Adjustment::Darkened) {
        image->drawInRect(*context, rect);
        // SourceAtop lays the black only where the image has already drawn, so transparent corners
        // stay clear instead of turning into a dark rectangle. At an alpha of 0.35 a white pixel
        // comes out at 0.65.
        context->setBlendMode(graphics::BlendMode::SourceAtop);
        context->setFillColor(Color::white(0, kDarkenAlpha));
        context->fillRect(rect);
    } else {
        image->drawInRect(*context, rect, graphics::BlendMode::Normal, kFadeAlpha);
    }
    std::shared_ptr<Image> result = scope.image();
    if (!result) return image;
    // The redrawn image has no cap insets of its own. Without putting them back, a stretchable
    // background would have its corners distorted while pressed or disabled.
    if (!(image->capInsets() == EdgeInsets::zero())) {
        result = result->resizableImageWithCapInsets(image->capInsets(), image->resizingMode());
    }
    // Entries whose source is gone can no longer match; clearing them before each addition keeps
    // the cache from growing as images come and go.
    std::erase_if(adjustedCache_, [](const AdjustedCache& entry) { return entry.source.expired(); });
    adjustedCache_.push_back({image, adjustment, result});
    return result;
}

// ---- Geometry ----

void Button::setContentEdgeInsets(const EdgeInsets& insets) {
    // Insets move the parts but do not change which values are shown, so layout is enough here and
    // in the two setters below.
    contentEdgeInsets_ = insets;
    setNeedsLayout();
}

void Button::setTitleEdgeInsets(const EdgeInsets& insets) {
    titleEdgeInsets_ = insets;
    setNeedsLayout();
}

void Button::setImageEdgeInsets(const EdgeInsets& insets) {
    imageEdgeInsets_ = insets;
    setNeedsLayout();
}

Rect Button::backgroundRectForBounds(const Rect& bounds) const { return bounds; }

Rect Button::contentRectForBounds(const Rect& bounds) const { return graphics::insetRect(bounds, contentEdgeInsets_); }

Size Button::titleSizeFor(CGFloat width) const {
    std::optional<std::string> title = currentTitle();
    // Without a label or with no text the title takes no room, and the image is then aligned
    // alone.
    if (!titleLabel_ || !title || title->empty()) return {};
    // The width is raised to at least 1, so a squeezed title is not measured with the zero width
    // that sizeThatFits passes to get the natural size.
    return titleLabel_->sizeThatFits({std::max<CGFloat>(width, 1), 0});
}

Rect Button::imageRectForContentRect(const Rect& contentRect) const {
    std::shared_ptr<Image> image = currentImage();
    const Rect area = graphics::insetRect(contentRect, imageEdgeInsets_);
    // With nothing to place, the result is an empty rect at the middle of the area, or at the
    // content's origin when the insets leave a null area.
    if (!image || area.isNull()) return Rect(area.isNull() ? contentRect.origin : Point{area.midX(), area.midY()}, {});
    Size size = image->size();
    size.width = std::min(size.width, area.size.width);
    size.height = std::min(size.height, area.size.height);
    // The title insets are not taken into account here, so changing them moves the title and
    // leaves the image where it is.
    const CGFloat titleWidth = titleSizeFor(contentRect.size.width - size.width).width;
    const CGFloat total = size.width + titleWidth;

    CGFloat x = area.origin.x;
    // Aligns image and title as one group, image first. In an area 100 wide starting at 0, an
    // image of 20 and a title of 40 make 60: the image starts at 20 when centred and at 40 when
    // right-aligned, and without title insets titleRectForContentRect puts the title at 40 and 60.
    switch (contentHorizontalAlignment()) {
        case ControlContentHorizontalAlignment::Center: x += (area.size.width - total) / 2; break;
        case ControlContentHorizontalAlignment::Right: x = area.maxX() - total; break;
        case ControlContentHorizontalAlignment::Fill: size.width = std::max<CGFloat>(area.size.width - titleWidth, 0); break;
        case ControlContentHorizontalAlignment::Left: break;
    }
    CGFloat y = area.origin.y;
    // Vertically the image is aligned alone; the title's height plays no part.
    switch (contentVerticalAlignment()) {
        case ControlContentVerticalAlignment::Center: y += (area.size.height - size.height) / 2; break;
        case ControlContentVerticalAlignment::Bottom: y = area.maxY() - size.height; break;
        case ControlContentVerticalAlignment::Fill: size.height = area.size.height; break;
        case ControlContentVerticalAlignment::Top: break;
    }
    return Rect({x, y}, size);
}

Rect Button::titleRectForContentRect(const Rect& contentRect) const {
    const Rect area = graphics::insetRect(contentRect, titleEdgeInsets_);
    std::shared_ptr<Image> image = currentImage();
    // The image insets are left out here, so they shift the image without shifting the title.
    const CGFloat imageWidth = image ? std::min(image->size().width, contentRect.size.width) : 0;
    // Clamped because the image may take the whole width: with content 30 wide and an image of 50,
    // imageWidth is 30, nothing is left, and the title ends up with no width.
    const CGFloat available = std::max<CGFloat>((area.isNull() ? 0 : area.size.width) - imageWidth, 0);
    Size size = titleSizeFor(available);
    if (size.width <= 0 || area.isNull()) return Rect(area.isNull() ? contentRect.origin : Point{area.midX(), area.midY()}, {});
    size.width = std::min(size.width, available);
    const CGFloat total = imageWidth + size.width;

    CGFloat x = area.origin.x + imageWidth;
    switch (contentHorizontalAlignment()) {
        case ControlContentHorizontalAlignment::Center: x = area.origin.x + (area.size.width - total) / 2 + imageWidth; break;
        case ControlContentHorizontalAlignment::Right: x = area.maxX() - size.width; break;
        case ControlContentHorizontalAlignment::Fill: size.width = available; break;
        case ControlContentHorizontalAlignment::Left: break;
    }
    CGFloat y = area.origin.y;
    switch (contentVerticalAlignment()) {
        case ControlContentVerticalAlignment::Center: y += (area.size.height - size.height) / 2; break;
        case ControlContentVerticalAlignment::Bottom: y = area.maxY() - size.height; break;
        case ControlContentVerticalAlignment::Fill: size.height = area.size.height; break;
        case ControlContentVerticalAlignment::Top: break;
    }
    return Rect({x, y}, size);
}

void Button::layoutSubviews() {
    const Rect b = bounds();
    // Hidden image and title views are skipped, since refreshContent asks for a new layout when it
    // shows them. The glow is just centred and keeps its size whatever the button's bounds.
    if (backgroundView_) backgroundView_->setFrame(backgroundRectForBounds(b));
    const Rect content = contentRectForBounds(b);
    if (imageView_ && !imageView_->isHidden()) imageView_->setFrame(imageRectForContentRect(content));
    if (titleLabel_ && !titleLabel_->isHidden()) titleLabel_->setFrame(titleRectForContentRect(content));
    if (glowView_) glowView_->setCenter({b.midX(), b.midY()});
}

Size Button::sizeThatFits(Size size) const {
    (void)size;
    // The offered size is ignored and the natural size is returned. An image of 20 by 20 and a
    // title of 40 by 18 with content insets of 5 on each side give 70 by 30; a background image of
    // 80 by 25 raises that to 80 by 30. Title and image insets do not count.
    Size content;
    if (std::shared_ptr<Image> image = currentImage()) content = image->size();
    std::optional<std::string> title = currentTitle();
    if (titleLabel_ && title && !title->empty()) {
        Size text = titleLabel_->sizeThatFits({0, 0});
        content.width += text.width;
        content.height = std::max(content.height, text.height);
    }
    Size fitting{content.width + contentEdgeInsets_.left + contentEdgeInsets_.right,
                 content.height + contentEdgeInsets_.top + contentEdgeInsets_.bottom};
    if (std::shared_ptr<Image> background = currentBackgroundImage()) {
        fitting.width = std::max(fitting.width, background->size().width);
        fitting.height = std::max(fitting.height, background->size().height);
    }
    return fitting;
}

bool Button::recognizerConflictsWithDefaultAction(GestureRecognizer& recognizer) const {
    // A single tap is also what triggers the button itself, so such a recognizer is reported as
    // competing for the same touch.
    return isSingleTapRecognizer(recognizer);
}

}  // namespace platform::ui
