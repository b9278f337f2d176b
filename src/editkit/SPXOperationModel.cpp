/*
 * Keeps, compares and deep-copies the levels and touches of one beauty state. Level access goes
 * through one range check, so a bad type cannot index outside the two arrays. The touch list is
 * shared with whoever passed it in, so later changes to that list show up here; copy() cuts the
 * tie by building new touch objects.
 */
#include "editkit/SPXOperationModel.h"

namespace {

bool validType(int type) { return type >= 0 && type < SPXOperationModel::kOperationTypeCount; }

bool sameTouch(const TouchParams& a, const TouchParams& b) {
    return a.x() == b.x() && a.y() == b.y() && a.radius() == b.radius() && a.power() == b.power();
}

}  // namespace

void SPXOperationModel::setLeftLevel_rightLevel_forOperationType(int left, int right, int type) {
    if (!validType(type)) return;
    leftLevels_[type] = left;
    rigthLevels_[type] = right;
}

int SPXOperationModel::getLeftLevelForOperationType(int type) const { return validType(type) ? leftLevels_[type] : 0; }

int SPXOperationModel::getRightLevelForOperationType(int type) const {
    return validType(type) ? rigthLevels_[type] : 0;
}

void SPXOperationModel::touchSlim_withType(std::shared_ptr<TouchList> touches, int type) {
    touches_ = std::move(touches);
    touchParamsType_ = type;
}

std::shared_ptr<TouchParams> SPXOperationModel::getTouch(int index) const {
    if (!touches_ || index < 0 || index >= static_cast<int>(touches_->size())) return nullptr;
    return (*touches_)[index];
}

bool SPXOperationModel::isEmptyModel() const {
    // The image index counts here although isEqual ignores it, so a model can equal an empty one
    // and still not be empty. touchParamsType_ and touchRequestCount_ are not looked at.
    if (beautyOriginalImageIndex_ != 0) return false;
    if (touches_ && !touches_->empty()) return false;
    for (int i = 0; i < kOperationTypeCount; ++i)
        if (leftLevels_[i] != 0 || rigthLevels_[i] != 0) return false;
    return true;
}

bool SPXOperationModel::isEqual(const SPXOperationModel* other) const {
    // One all-default model stands in for a null other, so the comparisons below need no null
    // branch for it.
    static const SPXOperationModel kEmpty;
    const SPXOperationModel& o = other ? *other : kEmpty;
    if (leftLevels_ != o.leftLevels_ || rigthLevels_ != o.rigthLevels_) return false;
    const TouchList* a = touches_.get();
    const TouchList* b = o.touches_.get();
    if (!a && !b) return true;
    // Exactly one list exists here, and the models match if that one is empty, whatever
    // touchParamsType_ holds. The type is compared further down, where both lists exist.
    if (!a || !b) return (a ? a : b)->empty();
    if (a->size() != b->size() || touchParamsType_ != o.touchParamsType_) return false;
    for (std::size_t i = 0; i < a->size(); ++i) {
        const auto& ta = (*a)[i];
        const auto& tb = (*b)[i];
        if (!ta || !tb) {
            // At least one entry is null, so the pointers are equal just when both are.
            if (ta != tb) return false;
            continue;
        }
        if (!sameTouch(*ta, *tb)) return false;
    }
    return true;
}

std::shared_ptr<SPXOperationModel> SPXOperationModel::copy() const {
    auto model = std::make_shared<SPXOperationModel>();
    model->leftLevels_ = leftLevels_;
    model->rigthLevels_ = rigthLevels_;
    model->beautyOriginalImageIndex_ = beautyOriginalImageIndex_;
    model->touchParamsType_ = touchParamsType_;
    model->touchRequestCount_ = touchRequestCount_;
    model->touches_ = std::make_shared<TouchList>();
    if (touches_) {
        model->touches_->reserve(touches_->size());
        for (const auto& touch : *touches_) {
            // A null entry becomes a touch with all fields 0, which keeps the count and the index
            // of the touches after it.
            auto t = std::make_shared<TouchParams>();
            if (touch) {
                t->setIndex(touch->index());
                t->setX(touch->x());
                t->setY(touch->y());
                t->setRadius(touch->radius());
                t->setPower(touch->power());
            }
            model->touches_->push_back(std::move(t));
        }
    }
    return model;
}
