/*
 * Shows a span of degrees as a flat grid and keeps a view standing at the projected point of each
 * annotation. region_ drives it all: setRegion_animated fits and stores it, then drawing and
 * layout read it back through convertCoordinate_toPointToView. annotations_ keeps the order of
 * adding, views_ finds a view by its annotation's address, and selected_ holds the current
 * selection. Views taken off the map wait in reusable_ under their identifier until a delegate
 * dequeues them. Selecting goes through the map to the annotation view, which builds or drops its
 * own callout.
 */
#include "platform/ui/MapView.h"

#include <algorithm>
#include <cmath>

#include "platform/dispatch/DispatchQueue.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/ImageContext.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace platform::ui {

using graphics::Color;
using system::LocationCoordinate2D;

namespace {

constexpr double kDegrees = M_PI / 180.0;

// Looks the key up with find, so a missing entry gives "" and leaves the address as it was.
std::string addressText(const foundation::Dictionary& address, const char* key) {
    auto found = address.find(key);
    return found == address.end() ? "" : found->second.stringValue();
}

// The bubble behind a callout's title: a dark rounded box with a pointer at the bottom centre.
std::shared_ptr<graphics::Image> bubbleImage(Size size) {
    graphics::beginImageContextWithOptions(size, false, 0);
    if (auto context = graphics::getCurrentContext()) {
        const CGFloat pointer = 8;
        // The box stops 8 points short of the image's bottom edge, leaving that strip for the
        // pointer.
        Rect box(0, 0, size.width, size.height - pointer);
        context->setFillColor(Color::rgb(0.1, 0.1, 0.1, 0.85));
        context->beginPath();
        const CGFloat r = 8;
        // Starts just right of the top left corner and goes round by the right side. Each
        // addArcToPoint also draws the straight edge leading to its corner, so only the pointer
        // needs explicit lines. At a width of 100 its base runs from 58 to 42 with the tip at 50.
        context->moveToPoint(box.origin.x + r, box.origin.y);
        context->addArcToPoint(box.maxX(), box.minY(), box.maxX(), box.maxY(), r);
        context->addArcToPoint(box.maxX(), box.maxY(), box.minX(), box.maxY(), r);
        context->addLineToPoint(size.width / 2 + pointer, box.maxY());
        context->addLineToPoint(size.width / 2, size.height);
        context->addLineToPoint(size.width / 2 - pointer, box.maxY());
        context->addArcToPoint(box.minX(), box.maxY(), box.minX(), box.minY(), r);
        context->addArcToPoint(box.minX(), box.minY(), box.maxX(), box.minY(), r);
        context->closePath();
        context->fillPath();
    }
    // The image must be taken before endImageContext, which discards the current context.
    auto image = graphics::getImageFromCurrentImageContext();
    graphics::endImageContext();
    return image;
}

}  // namespace

// ---- Placemark --------------------------------------------------------------------------

MapPlacemark::MapPlacemark(const system::Placemark& placemark)
    : coordinate_(placemark.location().coordinate()), address_(placemark.addressDictionary()) {}

MapPlacemark::MapPlacemark(LocationCoordinate2D coordinate, foundation::Dictionary addressDictionary)
    : coordinate_(coordinate), address_(std::move(addressDictionary)) {}

std::string MapPlacemark::locality() const { return addressText(address_, "City"); }
std::string MapPlacemark::administrativeArea() const { return addressText(address_, "State"); }
std::string MapPlacemark::country() const { return addressText(address_, "Country"); }

std::string MapPlacemark::title() const {
    // The state stands in only when there is no city, and the comma appears only when both parts
    // exist: "Lyon" and "France" give "Lyon, France", "France" alone stays as it is.
    std::string place = locality().empty() ? administrativeArea() : locality();
    std::string nation = country();
    if (place.empty()) return nation;
    if (nation.empty()) return place;
    return place + ", " + nation;
}

// ---- Callout ----------------------------------------------------------------------------

std::shared_ptr<CalloutView> CalloutView::calloutWithTitle(const std::string& title) {
    auto callout = std::make_shared<CalloutView>();
    callout->build(title);
    return callout;
}

void CalloutView::build(const std::string& title) {
    label_ = std::make_shared<Label>();
    label_->setText(title);
    label_->setFont(graphics::Font::boldSystemFontOfSize(14));
    label_->setTextColor(Color::whiteColor());
    label_->setBackgroundColor(Color::clear());
    label_->sizeToFit();
    const Size text = label_->bounds().size;
    // Adds 12 points on each side of the text, 8 above and 8 below, and 8 more for the pointer,
    // which must match the pointer height in bubbleImage. A text of 60.3 x 16.7 gives a bubble of
    // 85 x 41.
    const Size size(std::ceil(text.width) + 24, std::ceil(text.height) + 16 + 8);
    setFrame(Rect(0, 0, size.width, size.height));
    setBackgroundColor(Color::clear());
    auto background = std::make_shared<ImageView>(bubbleImage(size));
    background->setFrame(bounds());
    // Added before the label so that the title lies on top of the bubble.
    addSubview(background);
    label_->setFrame(Rect(12, 8, std::ceil(text.width), std::ceil(text.height)));
    addSubview(label_);
}

// Draws nothing itself: the bubble and the title are subviews.
void CalloutView::drawRect(const Rect& rect) { (void)rect; }

// ---- Annotation views ---------------------------------------------------------------------

AnnotationView::AnnotationView(std::shared_ptr<Annotation> annotation, std::string reuseIdentifier)
    : annotation_(std::move(annotation)), reuseIdentifier_(std::move(reuseIdentifier)) {
    setBackgroundColor(Color::clear());
}

void AnnotationView::setSelected_animated(bool selected, bool animated) {
    (void)animated;
    selected_ = selected;
    // The old callout goes first in every case, so selecting twice leaves one bubble, rebuilt from
    // the annotation's current title. selected_ is already set by now, so a view without a callout
    // still reports its selection.
    if (auto old = callout_.lock()) old->removeFromSuperview();
    callout_.reset();
    if (!selected || !canShowCallout_ || !annotation_ || annotation_->title().empty()) return;
    auto callout = CalloutView::calloutWithTitle(annotation_->title());
    Rect frame = callout->frame();
    // Centres the bubble over the view and leaves a gap of 2 points. Over a 16 point wide pin, an
    // 85 x 41 bubble gets the origin (-34.5, -43), and its pointer ends at y = -2.
    frame.origin = Point((bounds().size.width - frame.size.width) / 2, -frame.size.height - 2);
    callout->setFrame(frame);
    callout_ = callout;
    addSubview(callout);
}

PinAnnotationView::PinAnnotationView(std::shared_ptr<Annotation> annotation, std::string reuseIdentifier)
    : AnnotationView(std::move(annotation), std::move(reuseIdentifier)) {
    setFrame(Rect(0, 0, 16, 39));
    // Half the height of 39 upwards: the view's centre stands 19.5 above the projected point,
    // which puts the bottom edge, where the stem ends, on the point itself.
    setCenterOffset(Point(0, -19.5));
    setCanShowCallout(true);
}

void PinAnnotationView::drawRect(const Rect& rect) {
    (void)rect;
    auto context = graphics::getCurrentContext();
    if (!context) return;
    context->setStrokeColor(Color::white(0.25));
    context->setLineWidth(2);
    // The stem is drawn before the head, which covers its top end.
    context->strokeLineSegments({Point(8, 14), Point(8, 39)});
    context->setFillColor(Color::rgb(0.86, 0.1, 0.1));
    context->fillEllipseInRect(Rect(1, 1, 14, 14));
    context->setFillColor(Color::white(1, 0.6));
    context->fillEllipseInRect(Rect(4, 4, 4, 4));
}

// ---- Map ----------------------------------------------------------------------------------

MapView::MapView(const Rect& frame) : View(frame) {
    // Annotation views outside the region still get projected positions beyond the bounds;
    // clipping keeps them from showing there.
    setClipsToBounds(true);
    setBackgroundColor(Color::rgbHex(0xE8E4DA));
}

// Widens one span until the region has the view's shape on the ground, so the area asked for stays
// visible unless a limit cuts it. A view without a size has no shape to fit, and the region comes
// back unchanged.
CoordinateRegion MapView::regionThatFits(const CoordinateRegion& region) const {
    CoordinateRegion fitted = region;
    const Size size = bounds().size;
    if (size.width <= 0 || size.height <= 0) return fitted;
    // The lower limit keeps the spans above zero, since they are divisors here and in the
    // projection.
    fitted.span.latitudeDelta = std::clamp(fitted.span.latitudeDelta, 1e-6, 180.0);
    fitted.span.longitudeDelta = std::clamp(fitted.span.longitudeDelta, 1e-6, 360.0);
    // Ground width of a degree of longitude shrinks with the latitude.
    const double shrink = std::max(0.01, std::cos(region.center.latitude * kDegrees));
    // In a 320 x 480 view wanted is 0.667. A 1 x 1 degree span at the equator has 1, so the
    // latitude span grows to 1.5; at latitude 60 shrink is 0.5 and have is 0.5, so the longitude
    // span grows to 1.33 instead. The floor of 0.01 on shrink avoids dividing by almost nothing
    // near the poles.
    const double wanted = size.width / size.height;  // ground width over ground height
    const double have = fitted.span.longitudeDelta * shrink / fitted.span.latitudeDelta;
    if (have < wanted) {
        fitted.span.longitudeDelta = std::min(360.0, fitted.span.latitudeDelta * wanted / shrink);
    } else {
        fitted.span.latitudeDelta = std::min(180.0, fitted.span.longitudeDelta * shrink / wanted);
    }
    return fitted;
}

void MapView::setRegion_animated(const CoordinateRegion& region, bool animated) {
    region_ = regionThatFits(region);
    setNeedsDisplay();
    setNeedsLayout();
    // Lays out at once, so the annotation views stand at their new points before the caller goes
    // on.
    layoutIfNeeded();
    if (auto delegate = delegate_.lock()) {
        auto self = std::static_pointer_cast<MapView>(shared_from_this());
        std::weak_ptr<MapView> weak = self;
        // The block holds the map weakly and asks for the delegate again when it runs, so a map
        // gone by then is skipped and a delegate replaced meanwhile is the one told.
        dispatch::DispatchQueue::main()->async([weak, animated] {
            auto map = weak.lock();
            if (!map) return;
            if (auto d = map->delegate()) d->mapView_regionDidChangeAnimated(*map, animated);
        });
    }
}

void MapView::setCenterCoordinate_animated(LocationCoordinate2D center, bool animated) {
    CoordinateRegion region = region_;
    region.center = center;
    // Goes through the full fit again because the ground width of the longitude span depends on
    // the new centre's latitude.
    setRegion_animated(region, animated);
}

// Linear on both axes, with y counted down from the north edge. With the centre at 0, 0 and a span
// of 180 x 360 degrees in a view 360 wide and 180 high, latitude 45 and longitude 90 give (270,
// 45). Coordinates outside the region give points outside the bounds; longitudes are not wrapped.
Point MapView::convertCoordinate_toPointToView(LocationCoordinate2D coordinate, const View* view) const {
    const Size size = bounds().size;
    const double left = region_.center.longitude - region_.span.longitudeDelta / 2;
    const double top = region_.center.latitude + region_.span.latitudeDelta / 2;
    Point point(static_cast<CGFloat>((coordinate.longitude - left) / region_.span.longitudeDelta * size.width),
                static_cast<CGFloat>((top - coordinate.latitude) / region_.span.latitudeDelta * size.height));
    point.x += bounds().origin.x;
    point.y += bounds().origin.y;
    return view ? convertPoint_toView(point, view) : point;
}

LocationCoordinate2D MapView::convertPoint_toCoordinateFromView(Point point, const View* view) const {
    Point local = view ? convertPoint_fromView(point, view) : point;
    const Size size = bounds().size;
    const double left = region_.center.longitude - region_.span.longitudeDelta / 2;
    const double top = region_.center.latitude + region_.span.latitudeDelta / 2;
    // Without a size there is nothing to divide by, so the centre answers for every point.
    if (size.width <= 0 || size.height <= 0) return region_.center;
    return LocationCoordinate2D{top - (local.y - bounds().origin.y) / size.height * region_.span.latitudeDelta,
                                left + (local.x - bounds().origin.x) / size.width * region_.span.longitudeDelta};
}

double MapView::gridStep() const {
    // About four lines across the wider span, on a 1-2-5 scale of degrees.
    const double span = std::max(region_.span.latitudeDelta, region_.span.longitudeDelta) / 4;
    const double steps[] = {0.001, 0.002, 0.005, 0.01, 0.02, 0.05, 0.1, 0.2, 0.5, 1, 2, 5, 10, 15, 30, 45, 90};
    // Takes the first step not below a quarter of the wider span, which gives at most four
    // intervals: a span of 1.5 asks for 0.375 and gets 0.5.
    for (double s : steps) {
        if (s >= span) return s;
    }
    // Reached only by spans wider than 360 degrees, which a fitted region does not have.
    return 90;
}

void MapView::drawRect(const Rect& rect) {
    (void)rect;
    auto context = graphics::getCurrentContext();
    if (!context) return;
    const Rect b = bounds();
    context->setFillColor(Color::rgbHex(0xE8E4DA));
    context->fillRect(b);
    const double step = gridStep();
    const double south = region_.center.latitude - region_.span.latitudeDelta / 2;
    const double north = region_.center.latitude + region_.span.latitudeDelta / 2;
    const double west = region_.center.longitude - region_.span.longitudeDelta / 2;
    const double east = region_.center.longitude + region_.span.longitudeDelta / 2;
    std::vector<Point> minor;
    std::vector<Point> zero;
    // Starts at the first multiple of step inside the region, so lines stay on round degrees as
    // the map moves: a south edge of -7.3 with step 5 starts at -5.
    for (double lat = std::ceil(south / step) * step; lat <= north; lat += step) {
        CGFloat y = convertCoordinate_toPointToView({lat, west}, nullptr).y;
        // Repeated adding may miss 0 by a rounding error, so a line within half a step of it
        // counts as the equator; its neighbours are a whole step away. The same test finds the
        // zero meridian below.
        auto& list = std::abs(lat) < step / 2 ? zero : minor;
        list.push_back(Point(b.minX(), y));
        list.push_back(Point(b.maxX(), y));
    }
    for (double lon = std::ceil(west / step) * step; lon <= east; lon += step) {
        CGFloat x = convertCoordinate_toPointToView({south, lon}, nullptr).x;
        auto& list = std::abs(lon) < step / 2 ? zero : minor;
        list.push_back(Point(x, b.minY()));
        list.push_back(Point(x, b.maxY()));
    }
    context->setLineWidth(1);
    context->setStrokeColor(Color::rgbHex(0xB9B2A3));
    if (!minor.empty()) context->strokeLineSegments(minor);
    // The two zero lines come last, in a darker colour, so they lie over the grid lines they
    // cross.
    context->setStrokeColor(Color::rgbHex(0x8C8475));
    if (!zero.empty()) context->strokeLineSegments(zero);
}

void MapView::placeAnnotationView(const std::shared_ptr<Annotation>& annotation) {
    auto found = views_.find(annotation.get());
    // An annotation can be listed before it has a view, as while addAnnotation asks the delegate
    // for one, so a layout at that moment passes over it.
    if (found == views_.end()) return;
    const auto& view = found->second;
    Point at = convertCoordinate_toPointToView(annotation->coordinate(), nullptr);
    view->setCenter(Point(at.x + view->centerOffset().x, at.y + view->centerOffset().y));
}

void MapView::layoutSubviews() {
    // Coordinates are read here on each pass, so an annotation whose coordinate was changed moves
    // at the next layout.
    for (const auto& annotation : annotations_) placeAnnotationView(annotation);
}

void MapView::addAnnotation(const std::shared_ptr<Annotation>& annotation) {
    // Adding the same annotation twice does nothing. views_ is keyed by bare address, which stays
    // valid because annotations_ holds the object.
    if (!annotation || views_.count(annotation.get())) return;
    annotations_.push_back(annotation);
    std::shared_ptr<AnnotationView> view;
    if (auto delegate = delegate_.lock()) view = delegate->mapView_viewForAnnotation(*this, annotation);
    // The default pin has an empty identifier, so removeAnnotation does not keep it for reuse.
    if (!view) view = std::make_shared<PinAnnotationView>(annotation, "");
    // A dequeued view still carries the annotation it last showed.
    if (view->annotation() != annotation) view->setAnnotation(annotation);
    views_[annotation.get()] = view;
    addSubview(view);
    placeAnnotationView(annotation);
}

void MapView::addAnnotations(const std::vector<std::shared_ptr<Annotation>>& annotations) {
    for (const auto& a : annotations) addAnnotation(a);
}

void MapView::removeAnnotation(const std::shared_ptr<Annotation>& annotation) {
    if (!annotation) return;
    // The selection is dropped directly, so the delegate gets no deselection call for a removed
    // annotation.
    std::erase_if(selected_, [&](const auto& a) { return a == annotation; });
    std::erase_if(annotations_, [&](const auto& a) { return a == annotation; });
    auto found = views_.find(annotation.get());
    if (found == views_.end()) return;
    // This copy keeps the view alive once its entry in views_ is erased.
    auto view = found->second;
    views_.erase(found);
    // Takes the callout off before the view is put away, so it does not come back with the next
    // annotation.
    view->setSelected(false);
    view->removeFromSuperview();
    if (!view->reuseIdentifier().empty()) reusable_.emplace(view->reuseIdentifier(), view);
}

std::shared_ptr<AnnotationView> MapView::viewForAnnotation(const std::shared_ptr<Annotation>& annotation) const {
    auto found = annotation ? views_.find(annotation.get()) : views_.end();
    return found == views_.end() ? nullptr : found->second;
}

std::shared_ptr<AnnotationView> MapView::dequeueReusableAnnotationViewWithIdentifier(const std::string& identifier) {
    auto found = reusable_.find(identifier);
    if (found == reusable_.end()) return nullptr;
    auto view = found->second;
    // Leaves the pool before it is handed out, so one view cannot serve two annotations.
    reusable_.erase(found);
    view->prepareForReuse();
    return view;
}

void MapView::selectAnnotation_animated(const std::shared_ptr<Annotation>& annotation, bool animated) {
    if (!annotation || std::find(annotations_.begin(), annotations_.end(), annotation) == annotations_.end()) return;
    // One annotation is selected at a time.
    for (const auto& other : std::vector<std::shared_ptr<Annotation>>(selected_)) {
        // Runs over a copy because deselecting erases from selected_. The delegate hears of the
        // old deselection before the new selection.
        if (other != annotation) deselectAnnotation_animated(other, animated);
    }
    // Selecting the selected annotation again ends here, with no second delegate call.
    if (std::find(selected_.begin(), selected_.end(), annotation) != selected_.end()) return;
    selected_.push_back(annotation);
    if (auto view = viewForAnnotation(annotation)) {
        view->setSelected_animated(true, animated);
        // Brought forward so that its callout is not covered by neighbouring annotation views.
        bringSubviewToFront(view);
        if (auto delegate = delegate_.lock()) delegate->mapView_didSelectAnnotationView(*this, view);
    }
}

void MapView::deselectAnnotation_animated(const std::shared_ptr<Annotation>& annotation, bool animated) {
    auto at = std::find(selected_.begin(), selected_.end(), annotation);
    if (at == selected_.end()) return;
    // Erased before the delegate is called, so selectedAnnotations no longer lists it during the
    // callback.
    selected_.erase(at);
    if (auto view = viewForAnnotation(annotation)) {
        view->setSelected_animated(false, animated);
        if (auto delegate = delegate_.lock()) delegate->mapView_didDeselectAnnotationView(*this, view);
    }
}

std::vector<std::shared_ptr<Annotation>> MapView::selectedAnnotations() const { return selected_; }

}  // namespace platform::ui
