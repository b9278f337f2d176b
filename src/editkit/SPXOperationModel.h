// SPXOperationModel: one beauty state of a photo: a (left, right) level pair for each of the
// eight face and skin operations, the touches of one touch tool, and two counters. The beauty
// controller keeps the current and previous model, the history stores copies, the editor's
// change manager owns one per photo, and the bridge turns a copy into the engine's record.
// Made and changed on the main thread; the bridge renders from its own copy.
// Equality ignores beautyOriginalImageIndex, touchRequestCount and a touch's index; nil touches
// equal an empty touch list. Tests: tests/beauty/SPXOperationModelTest.cpp
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Object.h"

// SPXBeautyOperationType: the index of both level arrays.
enum SPXBeautyOperationType : int {
    SPXBeautyOperationTypeWhitening = 0,
    SPXBeautyOperationTypeSmoothing = 1,
    SPXBeautyOperationTypeEyes = 2,
    SPXBeautyOperationTypeFace = 3,
    SPXBeautyOperationTypeMouthLift = 4,
    SPXBeautyOperationTypeHead = 5,
    SPXBeautyOperationTypeCheekbone = 6,
    SPXBeautyOperationTypeChin = 7,
};

// One touch: position in pixels of the beauty image, the tool's radius and strength, and the
// touch's index (a dark-circle stroke number).
class TouchParams : public platform::foundation::Object {
public:
    std::string className() const override { return "TouchParams"; }
    int index() const { return index_; }
    void setIndex(int v) { index_ = v; }
    int x() const { return x_; }
    void setX(int v) { x_ = v; }
    int y() const { return y_; }
    void setY(int v) { y_ = v; }
    int radius() const { return radius_; }
    void setRadius(int v) { radius_ = v; }
    int power() const { return power_; }
    void setPower(int v) { power_ = v; }

private:
    int index_ = 0;
    int x_ = 0;
    int y_ = 0;
    int radius_ = 0;
    int power_ = 0;
};

class SPXOperationModel : public platform::foundation::Object {
public:
    using TouchList = std::vector<std::shared_ptr<TouchParams>>;
    static constexpr int kOperationTypeCount = 8;

    std::string className() const override { return "SPXOperationModel"; }

    // Levels of a type outside 0..7 are ignored on write and read as 0.
    void setLeftLevel_rightLevel_forOperationType(int left, int right, int type);
    int getLeftLevelForOperationType(int type) const;
    int getRightLevelForOperationType(int type) const;
    const std::array<int, kOperationTypeCount>& leftLevels() const { return leftLevels_; }
    const std::array<int, kOperationTypeCount>& rigthLevels() const { return rigthLevels_; }

    // touchSlim:withType: keeps the given list itself (not a copy).
    void touchSlim_withType(std::shared_ptr<TouchList> touches, int type);
    // nil when out of range or without touches.
    std::shared_ptr<TouchParams> getTouch(int index) const;
    const std::shared_ptr<TouchList>& touches() const { return touches_; }
    void setTouches(std::shared_ptr<TouchList> touches) { touches_ = std::move(touches); }

    unsigned beautyOriginalImageIndex() const { return beautyOriginalImageIndex_; }
    void setBeautyOriginalImageIndex(unsigned v) { beautyOriginalImageIndex_ = v; }
    int touchParamsType() const { return touchParamsType_; }
    void setTouchParamsType(int v) { touchParamsType_ = v; }
    int touchRequestCount() const { return touchRequestCount_; }
    void setTouchRequestCount(int v) { touchRequestCount_ = v; }

    bool isEmptyModel() const;
    // isEqual: a nil other compares as all-zero levels and no touches.
    bool isEqual(const SPXOperationModel* other) const;
    // An independent copy whose touches are never nil (empty when this has none).
    std::shared_ptr<SPXOperationModel> copy() const;
    void printModelData() const {}

private:
    std::array<int, kOperationTypeCount> leftLevels_{};
    std::array<int, kOperationTypeCount> rigthLevels_{};
    std::shared_ptr<TouchList> touches_;
    unsigned beautyOriginalImageIndex_ = 0;
    int touchParamsType_ = 0;
    int touchRequestCount_ = 0;
};
