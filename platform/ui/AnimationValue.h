// platform::ui::AnimationValue: the value of one animatable layer property, as animations carry
// them (the phone wraps them as numbers and NSValues): nothing (nil), a number, a point, a size,
// a rectangle, a 3-D transform, a colour, a path or a contents bitmap.
//
// Interpolation (for animations) is per kind: numbers, points, sizes, rectangles and colour
// components linearly; transforms through Transform3D::interpolate; paths point by point when
// both have the same elements, otherwise the end path from half-way on; bitmaps and nil switch
// at the end. Values of different kinds do not interpolate: the start value holds until the end.
// Tests: tests/platform/ui/AnimationTest.cpp
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Path.h"
#include "platform/ui/Transform3D.h"

namespace platform::ui {

class AnimationValue {
public:
    using BitmapPtr = std::shared_ptr<const graphics::Bitmap>;

    AnimationValue() = default;
    AnimationValue(std::nullptr_t) {}
    AnimationValue(double number) : value_(number) {}
    AnimationValue(float number) : value_(static_cast<double>(number)) {}
    AnimationValue(int number) : value_(static_cast<double>(number)) {}
    AnimationValue(bool flag) : value_(flag ? 1.0 : 0.0) {}
    AnimationValue(graphics::Point point) : value_(point) {}
    AnimationValue(graphics::Size size) : value_(size) {}
    AnimationValue(const graphics::Rect& rect) : value_(rect) {}
    AnimationValue(const Transform3D& transform) : value_(transform) {}
    AnimationValue(const graphics::Color& color) : value_(color) {}
    AnimationValue(const std::optional<graphics::Color>& color);
    AnimationValue(graphics::Path path) : value_(std::move(path)) {}
    AnimationValue(BitmapPtr bitmap);
    AnimationValue(std::shared_ptr<graphics::Bitmap> bitmap) : AnimationValue(BitmapPtr(std::move(bitmap))) {}

    bool isNil() const { return std::holds_alternative<std::monostate>(value_); }

    // Typed reads: nullptr when the value is of another kind.
    const double* number() const { return std::get_if<double>(&value_); }
    const graphics::Point* point() const { return std::get_if<graphics::Point>(&value_); }
    const graphics::Size* size() const { return std::get_if<graphics::Size>(&value_); }
    const graphics::Rect* rect() const { return std::get_if<graphics::Rect>(&value_); }
    const Transform3D* transform() const { return std::get_if<Transform3D>(&value_); }
    const graphics::Color* color() const { return std::get_if<graphics::Color>(&value_); }
    const graphics::Path* path() const { return std::get_if<graphics::Path>(&value_); }
    const BitmapPtr* bitmap() const { return std::get_if<BitmapPtr>(&value_); }

    // The number, or 0 for any other kind.
    double doubleValue() const;

    // The value at fraction t between a and b (see the header comment).
    static AnimationValue interpolate(const AnimationValue& a, const AnimationValue& b, double t);
    // a + b and a - b for numbers, points, sizes, rectangles (origin and size), colours
    // (components) and transforms (b applied after a for the sum, the inverse of b for the
    // difference); nil when the kinds cannot be combined. Cumulative, additive and "by"
    // animations use them.
    static AnimationValue sum(const AnimationValue& a, const AnimationValue& b);
    static AnimationValue difference(const AnimationValue& a, const AnimationValue& b);
    // a repeated n times (n x a); used for cumulative repeats.
    static AnimationValue times(const AnimationValue& a, double n);

    // Same kind and equal content (paths by elements, bitmaps by identity).
    friend bool operator==(const AnimationValue& a, const AnimationValue& b);

    std::string description() const;

private:
    std::variant<std::monostate, double, graphics::Point, graphics::Size, graphics::Rect, Transform3D,
                 graphics::Color, graphics::Path, BitmapPtr>
        value_;
};

void PrintTo(const AnimationValue& value, std::ostream* os);

}  // namespace platform::ui
