/*
 * Draws a clipped window layer inside the canvas's layer and slides a stack of photo, line and
 * handle layers beneath it, so that the touched point lands in the window's middle. The
 * constructor builds the stack once; later calls only swap paths, mask, handle twins and geometry.
 * show and moveTo shift the stack and then let checkPosition move the window itself, using the
 * zoom and horizontal scroll offset that setZoom stored last. setZoom also hides the window, so
 * show has to be called again afterwards.
 */
#include "crop/SPXOutlineMagnifier.h"

#include "crop/SPXButtonLayer.h"
#include "foundation/SPXUtility.h"
#include "foundation/UIColorSPXAdditions.h"
#include "platform/ui/ShapeLayer.h"
#include "skin/SPXSkinManager.h"

using platform::graphics::Color;

namespace {

// Skin keys of the outline colour and of the background behind the photo.
constexpr std::uint32_t kOutlineColorKey = 10;
constexpr std::uint32_t kControlLineColorKey = 68;
constexpr std::uint32_t kPhotoBackgroundKey = 32;

// The loupe's content follows the finger without implicit animations; the loupe's frame keeps
// them, so its jumps between the corners animate.
platform::ui::Layer::Actions followsTheFinger() {
    // A key present with a null value switches that implicit animation off; a key left out, such
    // as opacity, keeps its default.
    platform::ui::Layer::Actions off;
    for (const char* key : {"onOrderIn", "onOrderOut", "sublayers", "contents", "position", "bounds", "transform",
                            "lineWidth", "strokeColor", "path", "mask", "hidden"})
        off[key] = nullptr;
    return off;
}

}  // namespace

SPXOutlineMagnifier::SPXOutlineMagnifier(platform::ui::Layer& host, const Rect& canvasFrame,
                                         const std::shared_ptr<platform::graphics::Image>& photo,
                                         const Rect& fitRect) {
    const Rect local(0, 0, canvasFrame.size.width, canvasFrame.size.height);
    auto gravity = platform::ui::ContentsGravity::ResizeAspect;
    // The width test also guards the division below. For a 300 x 200 fitRect the allowances are 15
    // and 10, so a 310 x 209 photo is centred unscaled and a 310 x 211 one is scaled to fit.
    if (photo && fitRect.size.width > 0) {
        const auto size = photo->size();
        if (size.width <= fitRect.size.width + 15 &&
            size.height <= fitRect.size.height + 15 * fitRect.size.height / fitRect.size.width)
            gravity = platform::ui::ContentsGravity::Center;
    }
    scaleViewLayer_ = std::make_shared<platform::ui::Layer>();
    scaleViewLayer_->setBorderWidth(2);
    scaleViewLayer_->setBorderColor(UIColorSPXAdditions::colorWithRGB(0xDEDEDE));
    scaleViewLayer_->setBackgroundColor(SPXSkinManager::colorFromColorKey(kPhotoBackgroundKey));
    host.addSublayer(scaleViewLayer_);
    // Each call adds its layer on top of the earlier ones, so the order of calls here is the
    // stacking order: dimmed photo, masked photo, lines, handles.
    auto photoLayer = [&] {
        auto l = std::make_shared<platform::ui::Layer>();
        l->setActions(followsTheFinger());
        l->setFrame(local);
        l->setContents(photo ? photo->CGImage() : nullptr);
        l->setContentsGravity(gravity);
        scaleViewLayer_->addSublayer(l);
        return l;
    };
    dimmedLayer_ = photoLayer();
    dimmedLayer_->setOpacity(0.25f);
    contentLayer_ = photoLayer();
    contentLayer_->setMasksToBounds(true);
    const auto line = [&](std::uint32_t colourKey) {
        auto shape = platform::ui::ShapeLayer::layer();
        shape->setActions(followsTheFinger());
        shape->setBounds(local);
        shape->setPosition(Point(local.size.width / 2, local.size.height / 2));
        shape->setFillColor(std::nullopt);
        shape->setStrokeColor(SPXSkinManager::colorFromColorKey(colourKey).value_or(Color::whiteColor()));
        shape->setLineWidth(2);
        shape->setLineCap(platform::graphics::LineCap::Round);
        scaleViewLayer_->addSublayer(shape);
        return shape;
    };
    cropLayer_ = line(kOutlineColorKey);
    controlLayer_ = line(kControlLineColorKey);
    handlerLayer_ = std::make_shared<platform::ui::Layer>();
    handlerLayer_->setActions(followsTheFinger());
    handlerLayer_->setFrame(local);
    scaleViewLayer_->addSublayer(handlerLayer_);
    scaleViewLayer_->setFrame(Rect(0, 0, 100, 100));
    scaleViewLayer_->setMasksToBounds(true);
    scaleViewLayer_->setHidden(true);
    // Above every handle the canvas adds later.
    scaleViewLayer_->setZPosition(9999);
}

std::vector<SPXOutlineMagnifier::LayerPtr> SPXOutlineMagnifier::movingLayers() const {
    return {dimmedLayer_, contentLayer_, cropLayer_, controlLayer_, handlerLayer_};
}

// Taking rect itself as bounds makes a canvas point keep its coordinates inside these layers. The
// line layers keep the canvas-sized bounds, so rect must share the canvas's centre for moveTo's
// single position to line them all up.
void SPXOutlineMagnifier::layoutPhoto(const Rect& rect) {
    for (const auto& l : {dimmedLayer_, contentLayer_, handlerLayer_}) {
        l->setBounds(rect);
        l->setPosition(Point(rect.midX(), rect.midY()));
    }
}

void SPXOutlineMagnifier::show(Point p) {
    scaleViewLayer_->setHidden(false);
    moveTo(p);
}

void SPXOutlineMagnifier::hide() { scaleViewLayer_->setHidden(true); }

void SPXOutlineMagnifier::moveTo(Point p) {
    const Rect frame = scaleViewLayer_->frame();
    const Rect b = contentLayer_->bounds();
    // A layer's position is where its bounds' centre sits. With bounds (0, 0, 320, 400), a 100 x
    // 100 window and p (200, 120), at is (10, 130), which puts p at (50, 50).
    const Point at(b.origin.x + b.size.width / 2 - (p.x - frame.size.width / 2),
                   b.origin.y + b.size.height / 2 - (p.y - frame.size.height / 2));
    for (const auto& l : movingLayers()) l->setPosition(at);
    checkPosition(p);
}

void SPXOutlineMagnifier::checkPosition(Point p) {
    Rect frame = scaleViewLayer_->frame();
    if (!frame.insetBy(0, -15).contains(p)) return;
    // Left edge of the visible area in canvas units. At zoom 2, offset 100 and a 320-point screen,
    // the 50-wide window goes to x 50, or to 160 if it is already on the left.
    CGFloat x = scrollOffsetX_ / zoom_;
    // Whole numbers are compared so that rounding in the frame does not hide a match.
    if (int(x) == int(frame.origin.x))
        x += SPXUtility::screenBoundsFixedToPortraitOrientation().size.width / zoom_ - frame.size.width;
    frame.origin.x = x;
    scaleViewLayer_->setFrame(frame);
}

void SPXOutlineMagnifier::setZoom(CGFloat zoom, std::optional<Point> scrollOffset) {
    // Written this way round, the test turns away NaN as well as zero and negative zooms, before
    // the divisions.
    if (!(zoom > 0)) return;
    zoom_ = zoom;
    hide();
    cropLayer_->setLineWidth(2 / zoom);
    controlLayer_->setLineWidth(2 / zoom);
    scaleViewLayer_->setBorderWidth(2 / zoom);
    // Without an offset, the window's frame and the stored offset stay as they were.
    if (scrollOffset) {
        scrollOffsetX_ = scrollOffset->x;
        scaleViewLayer_->setFrame(Rect(scrollOffset->x / zoom, scrollOffset->y / zoom, 100 / zoom, 100 / zoom));
    }
    for (const auto& twin : twins_)
        twin->setAffineTransform(platform::graphics::AffineTransform::makeScale(1 / zoom, 1 / zoom));
}

// Both paths are replaced, so a call without moving clears the control line.
void SPXOutlineMagnifier::setOutline(const std::optional<platform::graphics::Path>& path,
                                     const std::optional<platform::graphics::Path>& moving) {
    cropLayer_->setPath(path);
    controlLayer_->setPath(moving);
}

void SPXOutlineMagnifier::setContentMask(LayerPtr mask) { contentLayer_->setMask(std::move(mask)); }

void SPXOutlineMagnifier::hideDimmedPhoto() { dimmedLayer_->setHidden(true); }

void SPXOutlineMagnifier::setHandles(const std::vector<HandlePtr>& handles) {
    // A handle the canvas kept keeps its twin (and the twin's running animations).
    std::vector<HandlePtr> twins;
    for (const auto& handle : handles) {
        HandlePtr twin;
        for (std::size_t j = 0; j < sources_.size(); ++j)
            if (sources_[j] == handle) twin = twins_[j];
        if (!twin) {
            twin = std::make_shared<SPXButtonLayer>();
            twin->setActions(followsTheFinger());
        }
        twin->setBounds(handle->bounds());
        twin->setNormalImage(handle->normalImage());
        twin->setHighlightedImage(handle->highlightedImage());
        twin->setContents(handle->contents());
        twin->setContentsScale(handle->contentsScale());
        twin->setPosition(handle->position());
        twin->setAffineTransform(handle->affineTransform());
        twin->setValue_forKey(handle->valueForKey("Tag"), "Tag");
        twins.push_back(twin);
    }
    // Kept twins are removed too, so that adding them back gives the stacking order of handles.
    for (const auto& twin : twins_) twin->removeFromSuperlayer();
    for (const auto& twin : twins) handlerLayer_->addSublayer(twin);
    twins_ = std::move(twins);
    // sources_ and twins_ must change together, since the lookup above pairs them by index.
    sources_ = handles;
}
