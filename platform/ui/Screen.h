// platform::ui::Screen: stands in for the phone's screen (UIScreen): the main screen's size and
// scale, read from the device profile (320 x 568 points at scale 2 by default; tests and the
// tour choose others through the profile).
// Reproduced: mainScreen, bounds (portrait; the device here never turns), nativeBounds (pixels),
//   scale and nativeScale, applicationFrame (the bounds below a visible status bar), and the
//   coordinate spaces of iOS 8: coordinateSpace and fixedCoordinateSpace, which coincide on a
//   portrait device, with convertRect/convertPoint between them.
// The values are read from the profile at each call, so a profile change shows at once.
// Thread-safe (it keeps no state). Tests: tests/platform/ui/WindowTest.cpp
#pragma once

#include <memory>

#include "platform/foundation/Object.h"
#include "platform/graphics/Geometry.h"

namespace platform::ui {

using graphics::CGFloat;
using graphics::Point;
using graphics::Rect;

enum class UserInterfaceIdiom { Unspecified = -1, Phone = 0, Pad = 1 };

// A coordinate space of the screen (the phone's UICoordinateSpace).
class CoordinateSpace {
public:
    virtual ~CoordinateSpace() = default;
    virtual Rect bounds() const = 0;
    // A point or rectangle of `space` in this space, and back.
    Point convertPoint_fromCoordinateSpace(Point point, const CoordinateSpace& space) const;
    Point convertPoint_toCoordinateSpace(Point point, const CoordinateSpace& space) const;
    Rect convertRect_fromCoordinateSpace(const Rect& rect, const CoordinateSpace& space) const;
    Rect convertRect_toCoordinateSpace(const Rect& rect, const CoordinateSpace& space) const;

protected:
    // The screen-fixed point for a point of this space, and back.
    virtual Point toFixed(Point point) const { return point; }
    virtual Point fromFixed(Point point) const { return point; }
};

class Screen : public foundation::Object, public CoordinateSpace {
public:
    static std::shared_ptr<Screen> mainScreen();

    Rect bounds() const override;
    Rect nativeBounds() const;
    CGFloat scale() const;
    CGFloat nativeScale() const { return scale(); }
    // The bounds less the status bar when it shows.
    Rect applicationFrame() const;
    const CoordinateSpace& coordinateSpace() const { return *this; }
    const CoordinateSpace& fixedCoordinateSpace() const;

    // The idiom of the device: pad for the "iPad" hardware models, phone otherwise.
    static UserInterfaceIdiom userInterfaceIdiom();
};

}  // namespace platform::ui
