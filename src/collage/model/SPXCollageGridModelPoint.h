// SPXCollageGridModelPoint: one named point of a grid layout. Its position is a ratio of the grid
// area (0..1 each way); a coordinate of -1 marks the point as derived: a point on a vector
// ("attachedLineId") with both coordinates at -1 sits at `scalar` along that vector, or, with a
// cross vector as well, at the crossing of the two. The layout resolves derived positions
// (SPXCollageGridModelLayout::pointRatio). Main thread.
#pragma once

#include <memory>
#include <string>

#include "net/SPXModel.h"
#include "platform/graphics/Geometry.h"

class SPXCollageGridModelPoint : public SPXModel {
public:
    using Point = platform::graphics::Point;

    // Reads "id", "x", "y" (absent: -1), "scalar" (absent: 0), "vector", "crossVector" and
    // "movable" (absent: YES). Numbers and numeric strings read as single-precision floats.
    explicit SPXCollageGridModelPoint(const platform::foundation::Value& dictionary = {});
    std::string className() const override { return "SPXCollageGridModelPoint"; }

    // A deep copy (copyWithZone:).
    std::shared_ptr<SPXCollageGridModelPoint> copy() const;
    // Same id, exactly the same stored ratio and scalar, same movability; vectors take no part.
    bool isEqualToPointModel(const SPXCollageGridModelPoint& other) const;
    // Both stored coordinates -1 and a vector: the position is derived.
    bool isDerived() const { return !attachedLineId_.empty() && pointRatio_.x == -1 && pointRatio_.y == -1; }

    const std::string& pointId() const { return pointId_; }
    void setPointId(const std::string& id) { pointId_ = id; }
    Point pointRatio() const { return pointRatio_; }
    void setPointRatio(Point ratio) { pointRatio_ = ratio; }
    float scalar() const { return scalar_; }
    void setScalar(float scalar) { scalar_ = scalar; }
    // Empty for none.
    const std::string& attachedLineId() const { return attachedLineId_; }
    void setAttachedLineId(const std::string& id) { attachedLineId_ = id; }
    const std::string& crossLineId() const { return crossLineId_; }
    void setCrossLineId(const std::string& id) { crossLineId_ = id; }
    bool isMovable() const { return isMovable_; }
    void setIsMovable(bool movable) { isMovable_ = movable; }

private:
    std::string pointId_;
    Point pointRatio_{-1, -1};
    float scalar_ = 0;
    std::string attachedLineId_;
    std::string crossLineId_;
    bool isMovable_ = true;
};
