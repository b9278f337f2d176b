// platform::ui::MapView and its annotations: stand in for the map framework's map view
// (MKMapView), annotations (MKAnnotation, MKPointAnnotation, MKPlacemark), annotation views
// (MKAnnotationView, MKPinAnnotationView) and the map delegate, with no map tiles: the region
// is drawn as a plain projected canvas (equirectangular over the region shown) with a degree
// grid, and the annotation views stand at their coordinates' projected points.
// Reproduced: the region (centre and span in degrees; setRegion fits the span to the view's
//   aspect ratio, as the phone does), the centre (animated or not: both apply at once, and the
//   delegate hears of the new region on the next main-queue turn), coordinate-to-point
//   conversion, annotations
//   (add, remove, list), their views from the delegate (nullptr: a pin) with reuse by
//   identifier, selection (select, deselect, selected annotations, setSelected_animated on the
//   view), and the callout: when a view that may show one is selected and its annotation has a
//   title, a subview of the class "UICalloutView" (a bubble with the title label) is added to
//   the annotation view, and removed on deselection.
// Main thread only. Tests: tests/platform/ui/MapViewTest.cpp
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/system/Geocoder.h"
#include "platform/system/Location.h"
#include "platform/ui/View.h"

namespace platform::ui {

class Label;
class MapView;

struct CoordinateSpan {
    double latitudeDelta = 0;
    double longitudeDelta = 0;
    friend bool operator==(const CoordinateSpan&, const CoordinateSpan&) = default;
};

struct CoordinateRegion {
    system::LocationCoordinate2D center;
    CoordinateSpan span;
    friend bool operator==(const CoordinateRegion&, const CoordinateRegion&) = default;
};

inline CoordinateRegion CoordinateRegionMake(system::LocationCoordinate2D center, CoordinateSpan span) {
    return CoordinateRegion{center, span};
}

// MKAnnotation.
class Annotation : public foundation::Object {
public:
    virtual system::LocationCoordinate2D coordinate() const = 0;
    virtual std::string title() const { return ""; }
    virtual std::string subtitle() const { return ""; }
};

// MKPointAnnotation.
class PointAnnotation : public Annotation {
public:
    system::LocationCoordinate2D coordinate() const override { return coordinate_; }
    void setCoordinate(system::LocationCoordinate2D coordinate) { coordinate_ = coordinate; }
    std::string title() const override { return title_; }
    void setTitle(std::string title) { title_ = std::move(title); }
    std::string subtitle() const override { return subtitle_; }
    void setSubtitle(std::string subtitle) { subtitle_ = std::move(subtitle); }

private:
    system::LocationCoordinate2D coordinate_;
    std::string title_;
    std::string subtitle_;
};

// MKPlacemark: an annotation at a place, titled by its address (empty without one).
class MapPlacemark : public Annotation {
public:
    // From a geocoder's placemark.
    explicit MapPlacemark(const system::Placemark& placemark);
    // A coordinate with no address.
    MapPlacemark(system::LocationCoordinate2D coordinate, foundation::Dictionary addressDictionary = {});

    std::string className() const override { return "MKPlacemark"; }
    system::LocationCoordinate2D coordinate() const override { return coordinate_; }
    // "City, Country" (or the state or the country alone), "" without an address.
    std::string title() const override;
    const foundation::Dictionary& addressDictionary() const { return address_; }
    std::string locality() const;
    std::string administrativeArea() const;
    std::string country() const;

private:
    system::LocationCoordinate2D coordinate_;
    foundation::Dictionary address_;
};

// The callout bubble a selected annotation view shows ("UICalloutView").
class CalloutView : public View {
public:
    // A bubble with its title (its subviews need the view owned first).
    static std::shared_ptr<CalloutView> calloutWithTitle(const std::string& title);
    std::string className() const override { return "UICalloutView"; }
    const std::shared_ptr<Label>& titleLabel() const { return label_; }
    void drawRect(const Rect& rect) override;

private:
    void build(const std::string& title);
    std::shared_ptr<Label> label_;
};

// MKAnnotationView.
class AnnotationView : public View {
public:
    AnnotationView(std::shared_ptr<Annotation> annotation, std::string reuseIdentifier);

    const std::shared_ptr<Annotation>& annotation() const { return annotation_; }
    virtual void setAnnotation(std::shared_ptr<Annotation> annotation) { annotation_ = std::move(annotation); }
    const std::string& reuseIdentifier() const { return reuseIdentifier_; }
    bool canShowCallout() const { return canShowCallout_; }
    void setCanShowCallout(bool can) { canShowCallout_ = can; }
    // Where the view's centre stands from the annotation's point.
    Point centerOffset() const { return centerOffset_; }
    void setCenterOffset(Point offset) { centerOffset_ = offset; }
    bool isSelected() const { return selected_; }
    void setSelected(bool selected) { setSelected_animated(selected, false); }
    // Adds or removes the callout; subclasses call this first.
    virtual void setSelected_animated(bool selected, bool animated);
    virtual void prepareForReuse() {}
    std::shared_ptr<CalloutView> calloutView() const { return callout_.lock(); }

private:
    std::shared_ptr<Annotation> annotation_;
    std::string reuseIdentifier_;
    bool canShowCallout_ = false;
    bool selected_ = false;
    Point centerOffset_{0, 0};
    std::weak_ptr<CalloutView> callout_;
};

// MKPinAnnotationView: a red pin (16 x 39 points, its tip on the point).
class PinAnnotationView : public AnnotationView {
public:
    PinAnnotationView(std::shared_ptr<Annotation> annotation, std::string reuseIdentifier);
    std::string className() const override { return "MKPinAnnotationView"; }
    void drawRect(const Rect& rect) override;
};

class MapViewDelegate {
public:
    virtual ~MapViewDelegate() = default;
    // nullptr: the map's pin.
    virtual std::shared_ptr<AnnotationView> mapView_viewForAnnotation(MapView& mapView,
                                                                      const std::shared_ptr<Annotation>& annotation) {
        (void)mapView, (void)annotation;
        return nullptr;
    }
    virtual void mapView_didSelectAnnotationView(MapView& mapView, const std::shared_ptr<AnnotationView>& view) {
        (void)mapView, (void)view;
    }
    virtual void mapView_didDeselectAnnotationView(MapView& mapView, const std::shared_ptr<AnnotationView>& view) {
        (void)mapView, (void)view;
    }
    virtual void mapView_regionDidChangeAnimated(MapView& mapView, bool animated) { (void)mapView, (void)animated; }
};

class MapView : public View {
public:
    explicit MapView(const Rect& frame = Rect());
    std::string className() const override { return "MKMapView"; }

    // Held weakly.
    void setDelegate(const std::shared_ptr<MapViewDelegate>& delegate) { delegate_ = delegate; }
    std::shared_ptr<MapViewDelegate> delegate() const { return delegate_.lock(); }

    CoordinateRegion region() const { return region_; }
    void setRegion(const CoordinateRegion& region) { setRegion_animated(region, false); }
    void setRegion_animated(const CoordinateRegion& region, bool animated);
    system::LocationCoordinate2D centerCoordinate() const { return region_.center; }
    void setCenterCoordinate(system::LocationCoordinate2D center) { setCenterCoordinate_animated(center, false); }
    void setCenterCoordinate_animated(system::LocationCoordinate2D center, bool animated);
    // The region fitted to the view's aspect (the span grown on one axis).
    CoordinateRegion regionThatFits(const CoordinateRegion& region) const;

    // A coordinate as a point of view's space (nullptr: this view's), and back.
    Point convertCoordinate_toPointToView(system::LocationCoordinate2D coordinate, const View* view) const;
    system::LocationCoordinate2D convertPoint_toCoordinateFromView(Point point, const View* view) const;

    void addAnnotation(const std::shared_ptr<Annotation>& annotation);
    void addAnnotations(const std::vector<std::shared_ptr<Annotation>>& annotations);
    void removeAnnotation(const std::shared_ptr<Annotation>& annotation);
    const std::vector<std::shared_ptr<Annotation>>& annotations() const { return annotations_; }
    // The view shown for an annotation; nullptr when it has none.
    std::shared_ptr<AnnotationView> viewForAnnotation(const std::shared_ptr<Annotation>& annotation) const;
    // A view put away by removeAnnotation with this identifier, prepared for reuse; nullptr when none.
    std::shared_ptr<AnnotationView> dequeueReusableAnnotationViewWithIdentifier(const std::string& identifier);

    void selectAnnotation_animated(const std::shared_ptr<Annotation>& annotation, bool animated);
    void deselectAnnotation_animated(const std::shared_ptr<Annotation>& annotation, bool animated);
    std::vector<std::shared_ptr<Annotation>> selectedAnnotations() const;

    // The grid's step in degrees for the region shown (about four lines across the view).
    double gridStep() const;

    void layoutSubviews() override;
    void drawRect(const Rect& rect) override;

private:
    void placeAnnotationView(const std::shared_ptr<Annotation>& annotation);

    std::weak_ptr<MapViewDelegate> delegate_;
    CoordinateRegion region_{{0, 0}, {180, 360}};
    std::vector<std::shared_ptr<Annotation>> annotations_;
    std::map<const Annotation*, std::shared_ptr<AnnotationView>> views_;
    std::multimap<std::string, std::shared_ptr<AnnotationView>> reusable_;
    std::vector<std::shared_ptr<Annotation>> selected_;
};

}  // namespace platform::ui
