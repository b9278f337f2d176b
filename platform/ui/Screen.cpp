/*
 * Answers the screen's geometry from the device profile and converts points and rectangles between
 * coordinate spaces. A conversion goes through one common space: the source's toFixed(), then the
 * target's fromFixed(). Neither space defined here overrides those hooks, so converting between
 * them leaves a point as it is.
 */
#include "platform/ui/Screen.h"

#include "platform/foundation/DeviceProfile.h"
#include "platform/ui/Application.h"

namespace platform::ui {

using foundation::DeviceProfile;

Point CoordinateSpace::convertPoint_fromCoordinateSpace(Point point, const CoordinateSpace& space) const {
    return fromFixed(space.toFixed(point));
}

Point CoordinateSpace::convertPoint_toCoordinateSpace(Point point, const CoordinateSpace& space) const {
    return space.fromFixed(toFixed(point));
}

Rect CoordinateSpace::convertRect_fromCoordinateSpace(const Rect& rect, const CoordinateSpace& space) const {
    Rect r = rect.standardized();
    Point a = convertPoint_fromCoordinateSpace(r.origin, space);
    Point b = convertPoint_fromCoordinateSpace({r.maxX(), r.maxY()}, space);
    // Only two opposite corners are converted, and a space that flips an axis swaps them: x edges
    // 10 and 30 that land on 90 and 70 give a width of -20, which standardizing turns into x 70,
    // width 20.
    return Rect{a.x, a.y, b.x - a.x, b.y - a.y}.standardized();
}

Rect CoordinateSpace::convertRect_toCoordinateSpace(const Rect& rect, const CoordinateSpace& space) const {
    return space.convertRect_fromCoordinateSpace(rect, *this);
}

namespace {

// The screen's portrait space; the device never turns, so it is the screen's own space too.
class FixedSpace final : public CoordinateSpace {
public:
    Rect bounds() const override {
        DeviceProfile profile = DeviceProfile::current();
        return {0, 0, profile.screenWidth, profile.screenHeight};
    }
};

}  // namespace

std::shared_ptr<Screen> Screen::mainScreen() {
    // Built on the first call, once even if threads race for it, and shared by later callers.
    static const std::shared_ptr<Screen> screen = std::make_shared<Screen>();
    return screen;
}

Rect Screen::bounds() const {
    DeviceProfile profile = DeviceProfile::current();
    return {0, 0, profile.screenWidth, profile.screenHeight};
}

Rect Screen::nativeBounds() const {
    DeviceProfile profile = DeviceProfile::current();
    return {0, 0, profile.screenWidth * profile.screenScale, profile.screenHeight * profile.screenScale};
}

CGFloat Screen::scale() const { return DeviceProfile::current().screenScale; }

Rect Screen::applicationFrame() const {
    Rect b = bounds();
    CGFloat bar = Application::sharedApplication().statusBarFrame().size.height;
    // The bottom edge stays put: a 568-point height with a 20-point bar gives y 20 and height 548.
    return {0, bar, b.size.width, b.size.height - bar};
}

const CoordinateSpace& Screen::fixedCoordinateSpace() const {
    static const FixedSpace space;
    return space;
}

UserInterfaceIdiom Screen::userInterfaceIdiom() {
    // Searching backwards from position 0 can match only at the start, so this is a prefix test; a
    // model with other text before "iPad", or an empty one, counts as a phone.
    return DeviceProfile::current().hardwareModel.rfind("iPad", 0) == 0 ? UserInterfaceIdiom::Pad
                                                                       : UserInterfaceIdiom::Phone;
}

}  // namespace platform::ui
