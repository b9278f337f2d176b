#pragma once

#include <vector>

#include "platform/graphics/Geometry.h"
#include "platform/ui/Transform3D.h"

// SPXMath: the 2-D geometry of the stage, the crop, sticker, collage and beauty canvases and the
// camera layout, as class-level operations; beside it, small free functions for vectors, line
// intersection and tolerant comparisons. Nothing keeps state; every function may be called from
// any thread.
//
// Points, sizes and rectangles are the platform's single-precision values; a ratio is
// width / height. Degenerate input never fails: parallel lines answer (-1, -1) from
// pointOfIntersection_line2 and a not-a-number point from SPXIntersectionPoint (test it with
// SPXIsValidPoint); a zero-length line gives an infinite or not-a-number distance.
// Tests: tests/foundation/SPXMathTest.cpp
class SPXMath {
public:
    using CGFloat = platform::graphics::CGFloat;
    using CGPoint = platform::graphics::Point;
    using CGSize = platform::graphics::Size;
    using CGRect = platform::graphics::Rect;

    SPXMath() = delete;

    // The largest size of the given ratio inside size: (H*r, H) when W/H > r, (W, W/r) when
    // W/H < r, size itself when equal or when either ratio is not a number.
    static CGSize maxSizeInSize_innerRatio(CGSize size, CGFloat ratio);
    // That size, centred in a rectangle of the given size.
    static CGRect maxRectInSize_innerRatio(CGSize size, CGFloat ratio);

    // The vector from p to q.
    static CGPoint vector_with(CGPoint p, CGPoint q);
    static CGFloat dotProduct_with(CGPoint u, CGPoint v);
    // u.x*v.y - u.y*v.x: positive when v turns counter-clockwise from u (y up).
    static CGFloat crossProduct_with(CGPoint u, CGPoint v);
    // Euclidean distance, computed in double precision.
    static CGFloat distanceFromPoint_toPoint(CGPoint p, CGPoint q);
    // Signed distance from p to the infinite line through a and b (positive on one side,
    // negative on the other); a == b divides by zero.
    static CGFloat shortestDistanceFromPoint_toLineStartPoint_lineEndPoint(CGPoint p, CGPoint a, CGPoint b);
    // Intersection of the infinite lines through line1[0], line1[1] and line2[0], line2[1];
    // (-1, -1) when they are parallel or a line has fewer than two points.
    static CGPoint pointOfIntersection_line2(const std::vector<CGPoint>& line1, const std::vector<CGPoint>& line2);
    // p scaled and then rotated about centre as the layer transform scales and rotates in the
    // plane (scale x = |row 1|, scale y = |row 2|, angle = atan2(m12, m11)); the transform's
    // translation is not applied. A scale that is not a finite number leaves p unchanged.
    static CGPoint transformPoint_transform_centerPoint(CGPoint p, const platform::ui::Transform3D& transform,
                                                       CGPoint centre);
};

// Intersection of the infinite lines through p1, p2 and through p3, p4; both coordinates are
// not-a-number when the lines are parallel.
platform::graphics::Point SPXIntersectionPoint(platform::graphics::Point p1, platform::graphics::Point p2,
                                               platform::graphics::Point p3, platform::graphics::Point p4);
// YES when neither coordinate is not-a-number.
bool SPXIsValidPoint(platform::graphics::Point point);
// YES when all 16 components (m11 to m44) agree once multiplied by 1000 and rounded half away
// from zero; stops at the first difference.
bool SPXTransform3DEqualRounded(const platform::ui::Transform3D& a, const platform::ui::Transform3D& b);
platform::graphics::CGFloat SPXVector3Length(platform::graphics::CGFloat x, platform::graphics::CGFloat y,
                                             platform::graphics::CGFloat z);
// YES when |a - b| < 0.001 (the difference taken as larger minus smaller, compared in double).
bool SPXFloatNearlyEqual(platform::graphics::CGFloat a, platform::graphics::CGFloat b);
// |a - b|, taken as larger minus smaller.
platform::graphics::CGFloat SPXFloatAbsDiff(platform::graphics::CGFloat a, platform::graphics::CGFloat b);
platform::graphics::CGFloat SPXVector2Length(platform::graphics::Point v);
// v divided by its length; the zero point when the length is 0.
platform::graphics::Point SPXVector2Normalize(platform::graphics::Point v);
platform::graphics::CGFloat SPXVector2Dot(platform::graphics::Point u, platform::graphics::Point v);
