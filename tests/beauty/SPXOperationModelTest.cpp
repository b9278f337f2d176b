/*
 * Treats the edit model as a value and pins down when it is empty, when two models are equal, and
 * what they share after a copy or a list hand-over. Emptiness and equality are separate questions:
 * a model can be non-empty and still equal a fresh one. Each test builds its own models through
 * the helpers or directly, so the tests need no order.
 */
#include "editkit/SPXOperationModel.h"

#include <gtest/gtest.h>

namespace {

std::shared_ptr<TouchParams> touch(int x, int y, int radius, int power, int index = 0) {
    auto t = std::make_shared<TouchParams>();
    t->setX(x);
    t->setY(y);
    t->setRadius(radius);
    t->setPower(power);
    t->setIndex(index);
    return t;
}

std::shared_ptr<SPXOperationModel> modelWithTouches(SPXOperationModel::TouchList list, int type) {
    auto model = std::make_shared<SPXOperationModel>();
    model->touchSlim_withType(std::make_shared<SPXOperationModel::TouchList>(std::move(list)), type);
    return model;
}

}  // namespace

TEST(SPXOperationModelTest, NewModelIsEmptyAndEqualToAnotherAndToNil) {
    SPXOperationModel a, b;
    EXPECT_TRUE(a.isEmptyModel());
    EXPECT_TRUE(a.isEqual(&b));
    EXPECT_TRUE(a.isEqual(nullptr));
    for (int type = 0; type < 8; ++type) EXPECT_EQ(a.getLeftLevelForOperationType(type), 0);
}

TEST(SPXOperationModelTest, OriginalImageIndexMakesItNonEmptyButStillEqual) {
    SPXOperationModel a, fresh;
    a.setBeautyOriginalImageIndex(1);
    EXPECT_FALSE(a.isEmptyModel());
    EXPECT_TRUE(a.isEqual(&fresh));
}

// Equality is asked from both sides, so a comparison that walks only one model's levels would be
// caught.
TEST(SPXOperationModelTest, LevelsOfBothSidesTakePartInEquality) {
    SPXOperationModel a, b;
    a.setLeftLevel_rightLevel_forOperationType(0, 40, SPXBeautyOperationTypeSmoothing);
    EXPECT_EQ(a.getRightLevelForOperationType(SPXBeautyOperationTypeSmoothing), 40);
    EXPECT_FALSE(a.isEqual(&b));
    EXPECT_FALSE(b.isEqual(&a));
    EXPECT_FALSE(a.isEmptyModel());
    b.setLeftLevel_rightLevel_forOperationType(0, 40, SPXBeautyOperationTypeSmoothing);
    EXPECT_TRUE(a.isEqual(&b));
    // Only the left level differs now, 1 against 0 with 40 on both rights, so comparing right
    // levels alone would fail here.
    b.setLeftLevel_rightLevel_forOperationType(1, 40, SPXBeautyOperationTypeSmoothing);
    EXPECT_FALSE(a.isEqual(&b));
}

TEST(SPXOperationModelTest, TouchListEquality) {
    SPXOperationModel nilTouches;
    auto emptyType1 = modelWithTouches({}, 1);
    auto emptyType3 = modelWithTouches({}, 3);
    // nil equals an empty list whatever the types; two empty lists compare their types.
    EXPECT_TRUE(nilTouches.isEqual(emptyType3.get()));
    EXPECT_TRUE(emptyType3->isEqual(&nilTouches));
    EXPECT_FALSE(emptyType1->isEqual(emptyType3.get()));

    auto a = modelWithTouches({touch(10, 20, 30, 40, 0)}, 1);
    // The index is left out of equality: 7 against 0 still matches, while one step of power, 41
    // against 40, does not.
    auto otherIndex = modelWithTouches({touch(10, 20, 30, 40, 7)}, 1);
    auto otherPower = modelWithTouches({touch(10, 20, 30, 41, 0)}, 1);
    EXPECT_TRUE(a->isEqual(otherIndex.get()));
    EXPECT_FALSE(a->isEqual(otherPower.get()));
    EXPECT_FALSE(a->isEqual(&nilTouches));
    EXPECT_FALSE(nilTouches.isEqual(a.get()));
    EXPECT_FALSE(a->isEmptyModel());
}

TEST(SPXOperationModelTest, CopyIsIndependentAndNeverHasNilTouches) {
    SPXOperationModel source;
    source.setLeftLevel_rightLevel_forOperationType(3, 4, SPXBeautyOperationTypeChin);
    source.setTouchRequestCount(5);
    // The source was never given touches, yet its copy holds an empty list; the two stay equal
    // because nil and empty lists match.
    auto copy = source.copy();
    ASSERT_TRUE(copy->touches());
    EXPECT_TRUE(copy->touches()->empty());
    EXPECT_TRUE(copy->isEqual(&source));
    EXPECT_EQ(copy->touchRequestCount(), 5);

    auto withTouches = modelWithTouches({touch(1, 2, 3, 4, 5)}, 5);
    auto deep = withTouches->copy();
    // Changing the source after copying shows the touches themselves are duplicated: a copy
    // sharing them would read 99 instead of 1.
    withTouches->getTouch(0)->setX(99);
    EXPECT_EQ(deep->getTouch(0)->x(), 1);
    EXPECT_EQ(deep->getTouch(0)->index(), 5);
    EXPECT_EQ(deep->touchParamsType(), 5);
    EXPECT_EQ(deep->getTouch(1), nullptr);
}

TEST(SPXOperationModelTest, TouchSlimKeepsTheGivenList) {
    auto list = std::make_shared<SPXOperationModel::TouchList>();
    SPXOperationModel model;
    model.touchSlim_withType(list, 2);
    // The touch is added after the hand-over and the model still counts it, so the caller's list
    // and the model's are one object.
    list->push_back(touch(1, 1, 1, 1));
    EXPECT_EQ(model.touches()->size(), 1u);
    EXPECT_EQ(model.touchParamsType(), 2);
}
