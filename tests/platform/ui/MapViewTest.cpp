// The tile-less map: its projection and grid, annotation views with reuse, selection with the
// callout subview, placemark titles, and a drawn pin.
#include "platform/ui/MapView.h"

#include <gtest/gtest.h>

#include <cmath>

#include "ViewTestSupport.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screenshot.h"

namespace {

using namespace platform::ui;
using platform::graphics::Point;
using platform::graphics::Rect;
using platform::system::LocationCoordinate2D;

class MapViewTest : public viewtest::UITest {};

// A pin of the gallery's kind: it records the subviews added to it.
class RecordingPin : public PinAnnotationView {
public:
    using PinAnnotationView::PinAnnotationView;
    void didAddSubview(const std::shared_ptr<View>& subview) override { added.push_back(subview->className()); }
    std::vector<std::string> added;
};

class Delegate : public MapViewDelegate {
public:
    std::shared_ptr<AnnotationView> mapView_viewForAnnotation(MapView& map,
                                                              const std::shared_ptr<Annotation>& annotation) override {
        if (!std::dynamic_pointer_cast<MapPlacemark>(annotation)) return nullptr;
        ++asked;
        auto view = map.dequeueReusableAnnotationViewWithIdentifier("addressAnnotationViewID");
        if (view) {
            ++reused;
            view->setAnnotation(annotation);
            return view;
        }
        auto pin = std::make_shared<RecordingPin>(annotation, "addressAnnotationViewID");
        pin->setCanShowCallout(true);
        return pin;
    }
    int asked = 0;
    int reused = 0;
};

TEST_F(MapViewTest, TheRegionFitsTheViewAndCoordinatesProjectOntoIt) {
    auto map = std::make_shared<MapView>(Rect(0, 0, 300, 150));
    const LocationCoordinate2D kyoto{35.0116, 135.7681};
    map->setRegion(CoordinateRegionMake(kyoto, {0.1, 0.1}));
    // The wider view shows more longitude than asked; the latitude span stays.
    EXPECT_DOUBLE_EQ(map->region().span.latitudeDelta, 0.1);
    EXPECT_GT(map->region().span.longitudeDelta, 0.1);
    Point centre = map->convertCoordinate_toPointToView(kyoto, nullptr);
    EXPECT_NEAR(centre.x, 150, 1e-3);
    EXPECT_NEAR(centre.y, 75, 1e-3);
    Point north = map->convertCoordinate_toPointToView({kyoto.latitude + 0.05, kyoto.longitude}, nullptr);
    EXPECT_NEAR(north.y, 0, 1e-3);
    auto back = map->convertPoint_toCoordinateFromView(Point(40, 120), nullptr);
    Point again = map->convertCoordinate_toPointToView(back, nullptr);
    EXPECT_NEAR(again.x, 40, 1e-3);
    EXPECT_NEAR(again.y, 120, 1e-3);
    // About four lines across the wider span (0.24 degrees of longitude), on a 1-2-5 scale.
    EXPECT_DOUBLE_EQ(map->gridStep(), 0.1);

    map->setCenterCoordinate_animated({kyoto.latitude + 1, kyoto.longitude}, true);
    EXPECT_DOUBLE_EQ(map->centerCoordinate().latitude, kyoto.latitude + 1);
    EXPECT_DOUBLE_EQ(map->region().span.latitudeDelta, 0.1);
}

TEST_F(MapViewTest, AnnotationViewsComeFromTheDelegateAreReusedAndShowACalloutWhenSelected) {
    auto map = std::make_shared<MapView>(Rect(0, 0, 300, 225));
    window->addSubview(map);
    auto delegate = std::make_shared<Delegate>();
    map->setDelegate(delegate);
    const LocationCoordinate2D at{35.0116, 135.7681};
    map->setRegion(CoordinateRegionMake(at, {0.1, 0.1}));

    auto place = std::make_shared<MapPlacemark>(at, platform::foundation::Dictionary{{"City", "Kyoto"}, {"Country", "Japan"}});
    map->addAnnotation(place);
    auto view = std::dynamic_pointer_cast<RecordingPin>(map->viewForAnnotation(place));
    ASSERT_TRUE(view);
    EXPECT_EQ(view->superview(), map);
    // The pin's tip stands on the coordinate.
    EXPECT_NEAR(view->frame().maxY(), map->convertCoordinate_toPointToView(at, nullptr).y, 0.5);

    map->selectAnnotation_animated(place, false);
    EXPECT_EQ(map->selectedAnnotations().size(), 1u);
    EXPECT_TRUE(view->isSelected());
    ASSERT_EQ(view->added, (std::vector<std::string>{"UICalloutView"}));
    auto callout = view->calloutView();
    ASSERT_TRUE(callout);
    EXPECT_EQ(callout->titleLabel()->text(), "Kyoto, Japan");
    map->deselectAnnotation_animated(place, false);
    EXPECT_FALSE(view->calloutView());
    EXPECT_TRUE(map->selectedAnnotations().empty());

    // A plain point gets the map's own pin; one selection at a time.
    auto point = std::make_shared<PointAnnotation>();
    point->setCoordinate({35.02, 135.77});
    point->setTitle("here");
    map->addAnnotation(point);
    EXPECT_EQ(map->viewForAnnotation(point)->className(), "MKPinAnnotationView");
    map->selectAnnotation_animated(place, false);
    map->selectAnnotation_animated(point, false);
    EXPECT_EQ(map->selectedAnnotations(), (std::vector<std::shared_ptr<Annotation>>{point}));
    EXPECT_FALSE(view->isSelected());

    // A removed placemark's view is handed out again for the next one.
    map->removeAnnotation(place);
    EXPECT_FALSE(view->superview());
    auto other = std::make_shared<MapPlacemark>(LocationCoordinate2D{35.0, 135.75});
    map->addAnnotation(other);
    EXPECT_EQ(delegate->reused, 1);
    EXPECT_EQ(map->viewForAnnotation(other), view);
    EXPECT_EQ(view->annotation(), other);
    // A placemark without an address has no title, so no callout.
    map->selectAnnotation_animated(other, false);
    EXPECT_FALSE(view->calloutView());
}

TEST_F(MapViewTest, PlacemarkTitlesNameTheCityOrStateAndTheCountry) {
    using platform::foundation::Dictionary;
    struct Case {
        Dictionary address;
        const char* title;
    };
    const Case cases[] = {
        {{{"City", "Kyoto"}, {"State", "Kyoto"}, {"Country", "Japan"}}, "Kyoto, Japan"},
        {{{"State", "Hokkaido"}, {"Country", "Japan"}}, "Hokkaido, Japan"},
        {{{"Country", "Japan"}}, "Japan"},
        {{{"City", "Kyoto"}}, "Kyoto"},
        {{}, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(MapPlacemark({0, 0}, c.address).title(), c.title);
}

TEST_F(MapViewTest, TheCanvasShowsAGridAndThePin) {
    auto map = std::make_shared<MapView>(Rect(0, 0, 200, 200));
    window->addSubview(map);
    const LocationCoordinate2D at{35.0, 135.0};
    map->setRegion(CoordinateRegionMake(at, {0.4, 0.4 / std::cos(35.0 * M_PI / 180)}));
    map->addAnnotation(std::make_shared<MapPlacemark>(at));
    auto image = Screenshot::imageOfLayer(*map->layer(), Screenshot::Options{.scale = 1});
    ASSERT_TRUE(image);
    auto bitmap = image->uprightBitmap();
    auto pixel = [&](int x, int y) { return bitmap->data() + static_cast<std::size_t>(y) * bitmap->bytesPerRow() + x * 4; };
    // The 35th parallel runs through the middle (a grid line, darker than the canvas) ...
    const std::uint8_t* line = pixel(20, 100);
    const std::uint8_t* canvas = pixel(20, 80);
    EXPECT_LT(line[1] + 10, canvas[1]);
    // ... and the pin's red head sits 31 points above the coordinate.
    const std::uint8_t* head = pixel(100, 100 - 31);
    EXPECT_GT(head[2], 150);  // red
    EXPECT_LT(head[1], 80);   // little green
}

}  // namespace
