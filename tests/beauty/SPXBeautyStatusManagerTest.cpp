// The beauty status: the face rectangle, centre and zoom targets derived from a face layout, and
// what a reset keeps.
#include "beauty/SPXBeautyStatusManager.h"

#include <gtest/gtest.h>

using platform::graphics::Rect;

namespace {

struct Recorder : SPXBeautyStatusManagerDelegate {
    int calls = 0;
    _facePosition last{};
    void beautyStatusManager_facePositionDidSetup(SPXBeautyStatusManager*, const _facePosition& p) override {
        ++calls;
        last = p;
    }
};

_facePosition layout(Rect lEye, Rect rEye, Rect chin = {100, 200, 60, 20}, Rect mouth = {110, 160, 40, 15}) {
    return {Rect{1, 2, 3, 4}, lEye, rEye, chin, mouth};
}

}  // namespace

TEST(SPXBeautyStatusManagerTest, StartsWithTheFlagsOfAFreshEdit) {
    SPXBeautyStatusManager status;
    EXPECT_FALSE(status.isBeautified());
    EXPECT_FALSE(status.isFaceRecognized());
    EXPECT_TRUE(status.isFirstBeautifying());
    EXPECT_TRUE(status.isFirstFaceRecognitionFail());
    EXPECT_TRUE(status.isFirstBeautyStartAnimation());
    EXPECT_EQ(status.faceZoomScale(), 1.0f);
    EXPECT_EQ(status.eyesZoomScale(), 0.0f);
}

TEST(SPXBeautyStatusManagerTest, FaceLayoutGivesRectangleCentreAndZooms) {
    struct Case {
        const char* name;
        float canvasWidth;
        _facePosition position;
        Rect face;
        platform::graphics::Point centre;
        float faceZoom, eyesZoom;
    };
    const Case cases[] = {
        // Level eyes 100..160: top at the eyes, bottom at the chin's bottom; small span: both caps.
        {"level", 320, layout({100, 100, 20, 10}, {140, 100, 20, 10}), {100, 100, 60, 120}, {130, 130}, 1.5f, 2.5f},
        // Right eye 10 higher: origin at the left eye's top, height from the right eye's top.
        {"tilted", 320, layout({100, 100, 20, 10}, {140, 90, 20, 10}), {100, 100, 60, 130}, {130, 125}, 1.5f, 2.5f},
        // A 320-point span on a 384-point canvas: 384 / 480 and 384 / 384.
        {"wide", 384, layout({0, 100, 40, 10}, {280, 100, 40, 10}), {0, 100, 320, 120}, {160, 130}, 0.8f, 1.0f},
        // Crossed eye marks: the span is held to one point, so the zooms stay at their caps.
        {"crossed", 320, layout({200, 100, 20, 10}, {100, 100, 20, 10}), {200, 100, -80, 120}, {160, 130}, 1.5f, 2.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SPXBeautyStatusManager status;
        auto recorder = std::make_shared<Recorder>();
        status.setDelegate(recorder);
        status.setCanvasSize({c.canvasWidth, 400});
        status.setFacePosition(c.position);
        EXPECT_EQ(status.facePosition().face, c.face);
        EXPECT_EQ(status.facePosition().mouth, c.position.mouth);
        EXPECT_EQ(status.faceCenterPoint(), c.centre);
        EXPECT_FLOAT_EQ(status.faceZoomScale(), c.faceZoom);
        EXPECT_FLOAT_EQ(status.eyesZoomScale(), c.eyesZoom);
        EXPECT_FALSE(status.isFirstFaceRecognitionFail());
        EXPECT_FALSE(status.isFaceRecognized()) << "the caller sets recognition";
        EXPECT_EQ(recorder->calls, 1);
        EXPECT_EQ(recorder->last.face, c.face);
    }
}

TEST(SPXBeautyStatusManagerTest, ResetForgetsTheFaceButKeepsItsLayout) {
    SPXBeautyStatusManager status;
    status.setCanvasSize({384, 400});
    status.setFacePosition(layout({0, 100, 40, 10}, {280, 100, 40, 10}));
    status.setFaceRecognized(true);
    status.setBeautified(true);
    status.resetFaceRecognition();
    EXPECT_FALSE(status.isFaceRecognized());
    EXPECT_TRUE(status.isFirstFaceRecognitionFail());
    EXPECT_EQ(status.faceZoomScale(), 1.0f);
    EXPECT_EQ(status.faceCenterPoint(), platform::graphics::Point{});
    EXPECT_FLOAT_EQ(status.eyesZoomScale(), 1.0f);
    EXPECT_EQ(status.facePosition().face, Rect(0, 100, 320, 120));
    EXPECT_TRUE(status.isBeautified());
}
