/*
 * Builds a layout point from a dictionary, copies it and compares two points. The -1 that the
 * coordinate reader supplies for a missing value is the one isDerived tests for, so the two must
 * agree. Ids that are missing or not strings become empty, which stands for no vector.
 */
#include "collage/model/SPXCollageGridModelPoint.h"

namespace {

// A coordinate given as a number or a numeric string; -1 (derived) when absent.
float readCoordinate(const platform::foundation::Value& value) {
    // Without this test an absent coordinate would read as 0, as an absent scalar does, and pin
    // the point to the grid's edge instead of marking it derived.
    if (value.isNull()) return -1;
    return value.floatValue();
}

std::string readId(const platform::foundation::Value& value) {
    const auto* text = value.asString();
    return text ? *text : std::string();
}

}  // namespace

SPXCollageGridModelPoint::SPXCollageGridModelPoint(const platform::foundation::Value& dictionary)
    : SPXModel(dictionary) {
    pointId_ = readId(dictionary["id"]);
    pointRatio_ = {readCoordinate(dictionary["x"]), readCoordinate(dictionary["y"])};
    scalar_ = dictionary["scalar"].floatValue();
    attachedLineId_ = readId(dictionary["vector"]);
    crossLineId_ = readId(dictionary["crossVector"]);
    const auto& movable = dictionary["movable"];
    isMovable_ = movable.isNull() ? true : movable.boolValue();
}

std::shared_ptr<SPXCollageGridModelPoint> SPXCollageGridModelPoint::copy() const {
    auto point = std::make_shared<SPXCollageGridModelPoint>();
    point->setPointId(pointId_);
    point->setPointRatio(pointRatio_);
    point->setScalar(scalar_);
    point->setAttachedLineId(attachedLineId_);
    point->setCrossLineId(crossLineId_);
    point->setIsMovable(isMovable_);
    return point;
}

bool SPXCollageGridModelPoint::isEqualToPointModel(const SPXCollageGridModelPoint& other) const {
    return pointId_ == other.pointId_ && pointRatio_.x == other.pointRatio_.x && pointRatio_.y == other.pointRatio_.y &&
           scalar_ == other.scalar_ && isMovable_ == other.isMovable_;
}
