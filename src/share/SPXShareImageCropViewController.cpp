/*
 * Lets the user place a photo in a square, over a background colour and under an optional
 * watermark, and renders the result as a new image. Gestures and the fit and fill buttons change
 * the centre and transform of the photo's view, while the menu changes the square's colour and the
 * logo view. Those views are the state: on Send, composition() copies them into a plain value and
 * compose() draws it on a background queue for the delegate. Preview and drawing share one
 * coordinate system, the points of a square as wide as the portrait screen.
 */
#include "share/SPXShareImageCropViewController.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXSettings.h"
#include "foundation/SPXUtility.h"
#include "foundation/UIInterfaceSPXAdditions.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/URL.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/PixelMemory.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/PinchGestureRecognizer.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/Touch.h"
#include "share/SPXSkinManager+Share.h"
#include "skin/SPXSkinModel.h"
#include "stats/TapsyTracker.h"
#include "ui/SPXHueWheelView.h"

using platform::ui::Application;
using platform::ui::Button;
using platform::ui::ButtonType;
using platform::ui::GestureRecognizer;
using platform::ui::GestureRecognizerState;
using platform::ui::ImageView;
using platform::ui::View;

namespace {

constexpr double kFitFillDuration = 0.2;
constexpr double kDoubleTapDuration = 0.3;
constexpr float kLogoAlpha = 0.85f;

void track(const char* action) { TapsyTracker::didClickWithAreaId_action(std::string("shr_sti"), std::string(action)); }

// The length of (a, b) gives the scale even under rotation, as long as it is uniform: a 1.2 and b
// 1.6 give 2.
platform::graphics::CGFloat scaleOf(const platform::graphics::AffineTransform& t) { return std::sqrt(t.a * t.a + t.b * t.b); }

}  // namespace

SPXShareImageCropViewController::SPXShareImageCropViewController(ImagePtr shareImage) : orignalImage_(std::move(shareImage)) {}

SPXShareImageCropViewController::~SPXShareImageCropViewController() {
    for (auto& observer : observers_) observer.reset();
}

SPXShareImageCropViewController::CGFloat SPXShareImageCropViewController::squareSide() const {
    return SPXUtility::screenBoundsFixedToPortraitOrientation().size.width;
}

SPXShareImageCropViewController::CGFloat SPXShareImageCropViewController::watermarkFactor(CGFloat screenWidth) {
    return screenWidth / 320.0f / 1.8f;
}

// Puts the mark in the bottom right corner with a margin that scales with it. At a width of 360
// the factor is 0.625, so a 160 by 40 image becomes 100 by 25 with a margin of 12.5 and starts at
// 247.5, 322.5.
SPXShareImageCropViewController::Rect SPXShareImageCropViewController::watermarkFrame(CGFloat screenWidth, Size imageSize) {
    const CGFloat m = watermarkFactor(screenWidth);
    return Rect(screenWidth - 20 * m - m * imageSize.width, screenWidth - 20 * m - m * imageSize.height, m * imageSize.width,
                m * imageSize.height);
}

SPXShareImageCropViewController::Rect SPXShareImageCropViewController::getImageFrameFromUIImageView_withImageSize(
    const Rect& bounds, Size imageSize) {
    // An empty size gives an empty rectangle, which contains no point, so doubleTapAt ignores taps
    // when there is no photo. Otherwise the smaller ratio wins: 400 by 300 in 320 by 320 takes 0.8
    // and becomes 320 by 240 at 0, 40.
    if (imageSize.width <= 0 || imageSize.height <= 0) return Rect{};
    const CGFloat f = std::min(bounds.size.width / imageSize.width, bounds.size.height / imageSize.height);
    const CGFloat width = imageSize.width * f;
    const CGFloat height = imageSize.height * f;
    return Rect(std::round((bounds.size.width - width) / 2), std::round((bounds.size.height - height) / 2), std::round(width),
                std::round(height));
}

void SPXShareImageCropViewController::viewDidLoad() {
    SPXBaseViewController::viewDidLoad();
    auto self = std::static_pointer_cast<SPXShareImageCropViewController>(shared_from_this());
    // The callbacks below outlast this method and can fire late, so each locks the weak pointer
    // first and does nothing once the screen is gone.
    std::weak_ptr<SPXShareImageCropViewController> weak = self;
    auto& center = platform::foundation::NotificationCenter::defaultCenter();
    observers_.push_back(center.addObserver(platform::ui::kUIApplicationWillEnterForegroundNotification, nullptr,
                                            [weak](const platform::foundation::Notification&) {
                                                if (auto crop = weak.lock()) crop->willEnterForeground();
                                            }));
    observers_.push_back(center.addObserver(platform::ui::kUIApplicationDidEnterBackgroundNotification, nullptr,
                                            [weak](const platform::foundation::Notification&) {
                                                if (auto crop = weak.lock()) crop->didEnterBackground();
                                            }));
    Application::sharedApplication().setStatusBarHidden(true);
    view()->setBackgroundColor(Color::whiteColor());

    const Size screen = SPXUtility::screenBoundsFixedToPortraitOrientation().size;
    const CGFloat w = screen.width;
    cropView_ = std::make_shared<View>(Rect(0, 0, w, w));
    view()->addSubview(cropView_);
    updateBackgroundColor(SPXSettings::getInstagramBGColor().value_or(Color::whiteColor()));

    shareImageView_ = std::make_shared<ImageView>(Rect(0, 0, w, w));
    shareImageView_->setContentMode(platform::ui::ContentMode::ScaleAspectFit);
    shareImageView_->setImage(orignalImage_);
    cropView_->addSubview(shareImageView_);

    const Size photo = orignalImage_ ? orignalImage_->size() : Size(w, w);
    const CGFloat ratio = photo.width / photo.height;
    // The size the photo itself takes at scale 1, its longer side filling the square: on 320, 400
    // by 300 gives 320 by 240 and 300 by 400 gives 240 by 320. The image view stays square, so
    // panAt and compose need this size to find the photo's real edges.
    fitImageSize_ = ratio < 1 ? Size(w * photo.width / photo.height, w) : Size(w, w * photo.height / photo.width);
    imageViewCenter_ = Point(w / 2, w / 2);

    auto grid = std::make_shared<ImageView>(Rect(0, 0, w, w));
    grid->setImage(SPXSkinManager::classicImageWithName("share_instagram_grid"));
    grid->setAlpha(0.5f);
    // The grid lies over the whole square and holds the zoom buttons, which get no touches unless
    // it accepts them. It is added beside cropView_, and compose() does not draw it.
    grid->setUserInteractionEnabled(true);
    view()->addSubview(grid);

    // A square photo fills the square already, so it gets no buttons and both pointers stay null;
    // the handlers check for that.
    if (ratio != 1) {
        auto makeZoom = [&](const char* icon, const char* selector, void (SPXShareImageCropViewController::*action)()) {
            auto button = Button::buttonWithType(ButtonType::Custom);
            button->setFrame(Rect(w - 40, 10, 30, 30));
            SPXSkinManager::setShareImageCropZoomButton_iconName(button, icon);
            button->addTarget_action_forControlEvents(
                self, selector,
                [weak, action](platform::ui::Control&, platform::ui::Event*) {
                    if (auto crop = weak.lock()) ((*crop).*action)();
                },
                platform::ui::kControlEventTouchUpInside);
            grid->addSubview(button);
            return button;
        };
        // The two share one place and one shows at a time. zoomInButton_ returns the photo to fit
        // and zoomOutButton_ fills the square, so at the start, at fit, the first is hidden.
        zoomInButton_ = makeZoom("share_instagram_reduce", "handleZoomInButton:", &SPXShareImageCropViewController::handleZoomInButton);
        zoomOutButton_ =
            makeZoom("share_instagram_extend", "handleZoomOutButton:", &SPXShareImageCropViewController::handleZoomOutButton);
        zoomInButton_->setHidden(true);
    }

    logoImageView_ = std::make_shared<ImageView>(Rect{});
    logoImageView_->setAlpha(kLogoAlpha);
    logoImageView_->setUserInteractionEnabled(true);
    logoImageView_->layer()->setShadowColor(Color::black());
    logoImageView_->layer()->setShadowOpacity(0.5f);
    logoImageView_->layer()->setShadowOffset(Size(0, 0));
    logoImageView_->layer()->setShadowRadius(0.5f);
    cropView_->addSubview(logoImageView_);

    cropMenuView_ = std::make_shared<SPXShareImageCropMenuView>(Rect(0, w, w, screen.height - kBottomBarHeight - w));
    cropMenuView_->setDelegate(std::weak_ptr<SPXShareImageCropMenuViewDelegate>(self));
    cropMenuView_->init();
    view()->addSubview(cropMenuView_);
    const auto& names = cropMenuView_->logoSelectionView()->imageNameList();
    const std::int64_t stored = SPXSettings::getInstagramLogoIndex();
    // The stored index may be negative or past the end of the list; either way the logo stays
    // hidden. The sign is tested first, before the cast to an unsigned type.
    if (stored >= 0 && stored < static_cast<std::int64_t>(names.size())) updateLogoImageForName(names[static_cast<std::size_t>(stored)]);
    else updateLogoImageForName(std::nullopt);

    auto pan = std::make_shared<platform::ui::PanGestureRecognizer>(self, "handlePanGesture:", [weak](GestureRecognizer& recognizer) {
        auto crop = weak.lock();
        if (!crop || recognizer.numberOfTouches() >= 2) return;
        const auto state = recognizer.state();
        if (state != GestureRecognizerState::Began && state != GestureRecognizerState::Changed) return;
        crop->panAt(recognizer.locationInView(crop->view().get()), state == GestureRecognizerState::Began);
    });
    pan->setMinimumNumberOfTouches(1);
    pan->setMaximumNumberOfTouches(1);
    pan->setDelegate(std::weak_ptr<platform::ui::GestureRecognizerDelegate>(self));
    view()->addGestureRecognizer(pan);

    auto pinch = std::make_shared<platform::ui::PinchGestureRecognizer>(
        self, "handlePinchGesture:", [weak](GestureRecognizer& recognizer) {
            auto crop = weak.lock();
            auto* gesture = dynamic_cast<platform::ui::PinchGestureRecognizer*>(&recognizer);
            if (!crop || !gesture) return;
            const auto state = recognizer.state();
            if (state != GestureRecognizerState::Began && state != GestureRecognizerState::Changed) return;
            crop->pinchBy(gesture->scale(), state == GestureRecognizerState::Began);
            // Reset after each event, so the next scale is a factor since this one, as pinchBy
            // expects. Without it, readings of 1.1 and then 1.2 would multiply to 1.32.
            gesture->setScale(1.0f);
        });
    pinch->setDelegate(std::weak_ptr<platform::ui::GestureRecognizerDelegate>(self));
    view()->addGestureRecognizer(pinch);

    auto doubleTap = std::make_shared<platform::ui::TapGestureRecognizer>(
        self, "handleDoubleTapGesture:", [weak](GestureRecognizer& recognizer) {
            auto crop = weak.lock();
            if (!crop || recognizer.state() != GestureRecognizerState::Ended) return;
            // The point is in the image view's own coordinates, which its transform does not
            // alter, so doubleTapAt can compare it with the untransformed bounds.
            crop->doubleTapAt(recognizer.locationInView(crop->shareImageView_.get()));
        });
    doubleTap->setNumberOfTapsRequired(2);
    doubleTap->setDelegate(std::weak_ptr<platform::ui::GestureRecognizerDelegate>(self));
    view()->addGestureRecognizer(doubleTap);

    auto bar = std::make_shared<ImageView>(Rect(0, screen.height - kBottomBarHeight, w, kBottomBarHeight));
    bar->setUserInteractionEnabled(true);
    SPXSkinManager::setShareImageCropBottomMenuBackground(bar);
    auto line = std::make_shared<View>(Rect(0, 0, w, 0.5f));
    line->setBackgroundColor(SPXSkinManager::colorFromColorKey(40));
    bar->addSubview(line);
    view()->addSubview(bar);

    auto makeBarButton = [&](const Rect& frame, const std::string& title, const char* selector,
                             void (SPXShareImageCropViewController::*action)()) {
        auto button = Button::buttonWithType(ButtonType::Custom);
        button->setFrame(frame);
        button->setTitle_forState(title, platform::ui::kControlStateNormal);
        button->addTarget_action_forControlEvents(
            self, selector,
            [weak, action](platform::ui::Control&, platform::ui::Event*) {
                if (auto crop = weak.lock()) ((*crop).*action)();
            },
            platform::ui::kControlEventTouchUpInside);
        bar->addSubview(button);
        return button;
    };
    auto cancel = makeBarButton(Rect(7, 7, 100, 40), SPXLocalizedString("Cancel"), "handleCancelButton:",
                                &SPXShareImageCropViewController::handleCancelButton);
    SPXSkinManager::setShareImageCropButtonCancel(cancel);
    auto send = makeBarButton(Rect(w - 107, 7, 100, 40), SPXLocalizedString("instagram_crop_send"), "handleSendButton:",
                              &SPXShareImageCropViewController::handleSendButton);
    send->titleLabel()->setNumberOfLines(1);
    send->titleLabel()->setAdjustsFontSizeToFitWidth(true);
    send->titleLabel()->setMinimumScaleFactor(5.0f / 7.0f);
    send->setTitleEdgeInsets(platform::graphics::EdgeInsets{0, 5, 0, 5});
    SPXSkinManager::setShareImageCropButtonSend(send);
}

void SPXShareImageCropViewController::updateBackgroundColor(const Color& color) {
    // The colour of this view is also what composition() reads for the final image.
    if (cropView_) cropView_->setBackgroundColor(color);
}

void SPXShareImageCropViewController::updateLogoImageForName(const std::optional<std::string>& name) {
    if (!logoImageView_) return;
    // No name and the no-logo name both just hide the view. Its old image stays set, which is why
    // composition() tests for hidden as well as for an image.
    if (!name || *name == SPXShareLogoSelectionView::kNoLogoName) {
        logoImageView_->setHidden(true);
        return;
    }
    logoImageView_->setHidden(false);
    auto image = SPXSkinManager::getImageWithSkinModel(SPXSkinModel::skinModelWithImageName(*name)->color(50)->alpha(kLogoAlpha));
    logoImageView_->setImage(image);
    if (image) logoImageView_->setFrame(watermarkFrame(squareSide(), image->size()));
}

void SPXShareImageCropViewController::saveInstagramCropSetting() {
    if (!cropMenuView_) return;
    // Runs on Send and on Cancel alike, so the choices last even when nothing is sent. Only the
    // second write asks for a sync.
    SPXSettings::setInstagramLogoIndex_isSync(cropMenuView_->logoSelectionView()->selectedIndex(), false);
    SPXSettings::setInstagramBGColor_isSync(cropMenuView_->selectedColor(), true);
}

SPXShareImageCropViewController::CGFloat SPXShareImageCropViewController::photoScale() const {
    return shareImageView_ ? scaleOf(shareImageView_->transform()) : 1;
}

// ---- Fit, fill and gestures ---------------------------------------------------------------------

void SPXShareImageCropViewController::handleZoomOutButton() {
    track("squarefiton");
    if (zoomOutButton_) zoomOutButton_->setHidden(true);
    if (zoomInButton_) zoomInButton_->setHidden(false);
    const Size photo = orignalImage_ ? orignalImage_->size() : Size(1, 1);
    const CGFloat w = squareSide();
    // Scales until the shorter side fills the square: a photo fitted at 320 by 240 gets 320 / 240,
    // about 1.33. Recentring keeps the overflow equal on both sides.
    const CGFloat k = photo.width > photo.height ? w / fitImageSize_.height : w / fitImageSize_.width;
    auto imageView = shareImageView_;
    const Point center = imageViewCenter_;
    View::animateWithDuration_animations(kFitFillDuration, [imageView, center, k] {
        imageView->setCenter(center);
        imageView->setTransform(AffineTransform::makeScale(k, k));
    });
}

void SPXShareImageCropViewController::handleZoomInButton() {
    track("squarefitoff");
    if (zoomInButton_) zoomInButton_->setHidden(true);
    if (zoomOutButton_) zoomOutButton_->setHidden(false);
    auto imageView = shareImageView_;
    const Point center = imageViewCenter_;
    View::animateWithDuration_animations(kFitFillDuration, [imageView, center] {
        imageView->setCenter(center);
        imageView->setTransform(AffineTransform{});
    });
}

void SPXShareImageCropViewController::panAt(Point p, bool began) {
    if (began) {
        startTouchPoint_ = p;
        imageViewPrevCenter_ = shareImageView_->center();
    }
    // Measured from the start of the drag, not from the last event, so a snap leaves no lasting
    // offset: once the finger moves beyond the snap distance, the photo is back at its true place
    // under it.
    const Point c(imageViewPrevCenter_.x + (p.x - startTouchPoint_.x), imageViewPrevCenter_.y + (p.y - startTouchPoint_.y));
    const CGFloat s = photoScale();
    const CGFloat pw = s * fitImageSize_.width;
    const CGFloat ph = s * fitImageSize_.height;
    const CGFloat left = c.x - pw / 2;
    const CGFloat top = c.y - ph / 2;
    // The photo follows only while the finger is on it.
    if (!(p.x >= left && p.x < left + pw && p.y >= top && p.y < top + ph)) return;
    const CGFloat w = squareSide();
    bool snapped = false;
    CGFloat x = c.x;
    // An edge of the photo that comes within kSnapDistance of the square's edge is placed on it,
    // left tried before right. With pw 400 and left at -2, if that is near enough, the centre x
    // goes from 198 to 200.
    if (std::fabs(left) < kSnapDistance) {
        x = pw / 2;
        snapped = true;
    } else if (std::fabs(w - (left + pw)) < kSnapDistance) {
        x = w - pw / 2;
        snapped = true;
    }
    // A horizontal snap alone keeps the free y, a vertical snap sets y and uses x whether snapped
    // or not, and the free centre is taken when neither applies.
    if (snapped) shareImageView_->setCenter(Point(x, c.y));
    if (std::fabs(top) < kSnapDistance) {
        shareImageView_->setCenter(Point(x, ph / 2));
    } else if (std::fabs(w - (top + ph)) < kSnapDistance) {
        shareImageView_->setCenter(Point(x, w - ph / 2));
    } else if (!snapped) {
        shareImageView_->setCenter(c);
    }
}

void SPXShareImageCropViewController::pinchBy(CGFloat g, bool began) {
    if (began) {
        isScaleSnappingDone_ = true;
        prevTransform_ = shareImageView_->transform();
    }
    if (isScaleSnappingDone_) {
        const AffineTransform t = prevTransform_.scaledBy(g, g);
        const CGFloat s = scaleOf(t);
        if (s < 0.95f || s > 1.05f) {
            isScaleSnappingDone_ = false;
            shareImageView_->setTransform(t);
        } else {
            prevTransform_ = t;
            shareImageView_->setTransform(AffineTransform{});
        }
        return;
    }
    const AffineTransform before = shareImageView_->transform();
    AffineTransform t = before.scaledBy(g, g);
    const CGFloat s = scaleOf(t);
    // Entering the window only arms the hold; this event still shows its own scale, and the next
    // one goes through the branch above.
    if (s >= 0.95f && s <= 1.05f) {
        isScaleSnappingDone_ = true;
        prevTransform_ = before;
    }
    // Past a limit the transform is rebuilt as a pure scale, which loses nothing because the
    // transforms set in this code are pure scales.
    if (s > maxScale_) t = AffineTransform::makeScale(maxScale_, maxScale_);
    else if (s < minScale_) t = AffineTransform::makeScale(minScale_, minScale_);
    shareImageView_->setTransform(t);
}

void SPXShareImageCropViewController::doubleTapAt(Point p) {
    const Size photo = orignalImage_ ? orignalImage_->size() : Size{};
    const Rect frame = getImageFrameFromUIImageView_withImageSize(shareImageView_->bounds(), photo);
    if (!(p.x >= frame.origin.x && p.x < frame.origin.x + frame.size.width && p.y >= frame.origin.y &&
          p.y < frame.origin.y + frame.size.height))
        return;
    auto imageView = shareImageView_;
    const Point center = imageViewCenter_;
    View::animateWithDuration_animations(kDoubleTapDuration, [imageView, center] {
        imageView->setCenter(center);
        imageView->setTransform(AffineTransform{});
    });
    // A hidden zoomOutButton_ means the fill state was on, so the buttons swap back to match the
    // fit. For a square photo there is none to swap.
    if (zoomOutButton_ && zoomOutButton_->isHidden()) {
        if (zoomInButton_) zoomInButton_->setHidden(true);
        zoomOutButton_->setHidden(false);
    }
}

bool SPXShareImageCropViewController::gestureRecognizer_shouldReceiveTouch(GestureRecognizer&, platform::ui::Touch& touch) {
    const auto& touched = touch.view();
    if (!touched) return true;
    // The recognizers sit on the whole view, so touches on the hue wheel or a button are refused
    // here; otherwise a drag on the wheel would also feed the pan. Subclasses of both count too.
    return !dynamic_cast<SPXHueWheelView*>(touched.get()) && !dynamic_cast<Button*>(touched.get());
}

// ---- Menu ---------------------------------------------------------------------------------------

void SPXShareImageCropViewController::shareImageCropMenuView_didApplySelectedColor(SPXShareImageCropMenuView*, const Color& color) {
    // Only the preview changes here; the setting is written on Send or Cancel.
    updateBackgroundColor(color);
}

void SPXShareImageCropViewController::shareImageCropMenuView_didSelectLogo(SPXShareImageCropMenuView*,
                                                                           const std::optional<std::string>& imageName) {
    updateLogoImageForName(imageName);
}

// ---- Send and cancel ----------------------------------------------------------------------------

SPXShareImageCropViewController::Composition SPXShareImageCropViewController::composition() const {
    // Copies everything compose() needs, so that drawing reads no view off the main thread.
    Composition made;
    made.photo = orignalImage_;
    made.background = cropView_ && cropView_->backgroundColor() ? *cropView_->backgroundColor() : Color::whiteColor();
    made.squareSide = squareSide();
    made.photoCenter = shareImageView_ ? shareImageView_->center() : Point{};
    made.photoFitSize = fitImageSize_;
    made.photoScale = photoScale();
    if (logoImageView_ && !logoImageView_->isHidden() && logoImageView_->image()) {
        made.logo = logoImageView_->image();
        made.logoFrame = logoImageView_->frame();
    }
    return made;
}

namespace {

// Cairo's view of a bitmap's pixels (read only; the bitmap outlives the surface).
cairo_surface_t* surfaceOf(const platform::graphics::Bitmap& bitmap) {
    return cairo_image_surface_create_for_data(const_cast<unsigned char*>(bitmap.data()), CAIRO_FORMAT_ARGB32, bitmap.width(),
                                               bitmap.height(), static_cast<int>(bitmap.bytesPerRow()));
}

// Draws the bitmap scaled into the rectangle at the alpha.
void paintBitmap(cairo_t* cr, const platform::graphics::Bitmap& bitmap, const SPXShareImageCropViewController::Rect& rect,
                 double alpha) {
    // A zero size would give a scale that cannot be inverted, which puts the Cairo context in an
    // error state and stops all later drawing on it.
    if (bitmap.width() <= 0 || bitmap.height() <= 0 || rect.size.width <= 0 || rect.size.height <= 0) return;
    cairo_surface_t* surface = surfaceOf(bitmap);
    cairo_save(cr);
    cairo_translate(cr, rect.origin.x, rect.origin.y);
    cairo_scale(cr, rect.size.width / bitmap.width(), rect.size.height / bitmap.height());
    cairo_set_source_surface(cr, surface, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    // Pad repeats the edge pixels, so filtering does not blend transparency into the border. It
    // would also smear them across the square, hence the clip to the bitmap before painting.
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_rectangle(cr, 0, 0, bitmap.width(), bitmap.height());
    cairo_clip(cr);
    cairo_paint_with_alpha(cr, alpha);
    cairo_restore(cr);
    cairo_surface_destroy(surface);
}

}  // namespace

SPXShareImageCropViewController::ImagePtr SPXShareImageCropViewController::compose(const Composition& composition) {
    // Drawn with Cairo straight into the pixel memory the picture then adopts: the square of a
    // large photo is tens of megabytes, and no copy of it is made.
    if (!composition.photo || composition.squareSide <= 0) return nullptr;
    const auto photo = composition.photo->uprightBitmap();
    if (!photo) return nullptr;
    const Size photoSize = composition.photo->size();
    // The longer side sets the output, so a photo at fit keeps its own size: 4000 by 3000 gives a
    // square of 4000, or 64 million bytes at four per pixel.
    const int side = static_cast<int>(std::ceil(std::max(photoSize.width, photoSize.height)));
    using platform::graphics::Bitmap;
    auto memory = Bitmap::allocatePixels(side, side, Bitmap::Format::ARGB32);
    if (!memory) return nullptr;
    const int stride = static_cast<int>(Bitmap::strideForWidth(side, Bitmap::Format::ARGB32));
    cairo_surface_t* target = cairo_image_surface_create_for_data(memory.data(), CAIRO_FORMAT_ARGB32, side, side, stride);
    cairo_t* cr = cairo_create(target);
    // Lets the rest draw in screen points: 4000 over a square of 320 is 12.5 pixels a point, so a
    // photo fitted at y 40 starts at pixel row 500.
    const double k = side / static_cast<double>(composition.squareSide);
    cairo_scale(cr, k, k);
    const Color& background = composition.background;
    // Source replaces the pixels, alpha included, so whatever the new memory holds does not show
    // through a translucent background. Over is set again for the photo and the mark, which must
    // blend.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr, background.red(), background.green(), background.blue(), background.alpha());
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    const CGFloat w = composition.squareSide;
    cairo_rectangle(cr, 0, 0, w, w);
    cairo_clip(cr);
    const CGFloat pw = composition.photoFitSize.width * composition.photoScale;
    const CGFloat ph = composition.photoFitSize.height * composition.photoScale;
    paintBitmap(cr, *photo, Rect(composition.photoCenter.x - pw / 2, composition.photoCenter.y - ph / 2, pw, ph), 1.0);
    if (composition.logo) {
        if (const auto mark = composition.logo->uprightBitmap()) {
            // The watermark's shadow: black at half opacity in its shape, half a point around it.
            cairo_surface_t* shape = surfaceOf(*mark);
            for (const auto& offset : {Point(-0.5f, 0), Point(0.5f, 0), Point(0, -0.5f), Point(0, 0.5f)}) {
                cairo_save(cr);
                cairo_translate(cr, composition.logoFrame.origin.x + offset.x, composition.logoFrame.origin.y + offset.y);
                cairo_scale(cr, composition.logoFrame.size.width / mark->width(), composition.logoFrame.size.height / mark->height());
                // Each of the four copies takes a quarter of the shadow's opacity, 0.10625; where
                // all four overlap they build up to about 0.36.
                cairo_set_source_rgba(cr, 0, 0, 0, 0.5 * 0.25 * kLogoAlpha);
                cairo_mask_surface(cr, shape, 0, 0);
                cairo_restore(cr);
            }
            cairo_surface_destroy(shape);
            paintBitmap(cr, *mark, composition.logoFrame, kLogoAlpha);
        }
    }
    // Cairo must let go before the memory changes hands: the context holds a reference to the
    // surface, and the surface points into the memory that is moved into the bitmap next.
    cairo_destroy(cr);
    cairo_surface_flush(target);
    cairo_surface_destroy(target);
    auto bitmap = Bitmap::createWithMemory(side, side, Bitmap::Format::ARGB32, std::move(memory));
    return bitmap ? platform::graphics::Image::imageWithCGImage(bitmap, 1.0f) : nullptr;
}

void SPXShareImageCropViewController::handleSendButton() {
    track("sendbutton");
    // Settings, history and snapshot are dealt with before the work is queued, so later changes on
    // the screen do not reach the image.
    saveInstagramCropSetting();
    if (cropMenuView_) cropMenuView_->updateColorHistory();
    const Composition snapshot = composition();
    // The screen is only passed through to the delegate, never touched on the queue; the
    // delegate's last reference taken there is given back on the main thread.
    auto delegate = delegate_;
    SPXShareImageCropViewController* screen = this;
    platform::dispatch::DispatchQueue::global()->async([delegate, screen, snapshot] {
        // Runs off the main thread, and so does the delegate's callback, which must move to the
        // main thread for any interface work. If drawing fails or the delegate is gone, nothing is
        // reported.
        auto image = compose(snapshot);
        auto owner = delegate.lock();
        if (!owner || !image) return;
        owner->shareImageCropViewController_didCropImage(screen, image);
        platform::dispatch::DispatchQueue::main()->async([owner] {});
    });
}

void SPXShareImageCropViewController::handleCancelButton() {
    track("cancelbutton");
    // Cancel keeps the logo and colour choices but, unlike Send, does not update the picker's
    // history.
    saveInstagramCropSetting();
    if (shareImageView_) shareImageView_->setHidden(true);
    dismissViewControllerAnimated_completion(true);
}

void SPXShareImageCropViewController::didEnterBackground() {
    // The flag works once: it is cleared before closing, so the next trip to the background leaves
    // a newly opened screen alone unless it is set again.
    if (!SPXSettings::shouldHideInstagramCropView()) return;
    SPXSettings::setShouldHideInstagramCropView_isSync(false, true);
    UIViewControllerSPXAdditions::dismissViewControllerWaitUntilDone(*this);
}

void SPXShareImageCropViewController::willEnterForeground() {
    // On return to the foreground the screen closes if no app answers the instagram scheme. The
    // choices are not saved on this path.
    auto url = platform::foundation::URL::URLWithString("instagram://app");
    if (!url || !Application::sharedApplication().canOpenURL(*url)) dismissViewControllerAnimated_completion(true);
}
