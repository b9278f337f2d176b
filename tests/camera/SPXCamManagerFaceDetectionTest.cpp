#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "camera/SPXCamManager.h"
#include "camera/SPXCamManagerFaceDetection.h"
#include "foundation/SPXCameraStatusManager.h"
#include "foundation/SPXCameraViewLayout.h"
#include "foundation/SPXUtility.h"
#include "platform/capture/CaptureDevice.h"
#include "platform/capture/FrameSource.h"
#include "platform/capture/MetadataFaceObject.h"
#include "platform/dispatch/Clock.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/gl/GLContext.h"
#include "platform/ui/Layer.h"
#include "platform/ui/View.h"

using platform::capture::CaptureDevice;
using platform::capture::CaptureDevicePosition;
using platform::capture::MetadataFaceObject;
using platform::dispatch::Clock;
using platform::dispatch::ManualClock;
using platform::dispatch::RunLoop;
using platform::graphics::Rect;
using Objects = SPXCamManagerFaceDetection::MetadataObjects;

namespace spx_cam_manager_face_detection_test {

class FaceRecorder : public SPXCamManagerDelegate {
public:
    std::vector<std::vector<SPXFaceDetectInfo>> detected;
    std::vector<int> notDetectedCounts;
    void cameraManager_didDetectedFace_faceCount(SPXCamManager*, const SPXFaceDetectInfo* faces, int count) override {
        detected.emplace_back(faces, faces + count);
    }
    void cameraManager_didNotDetectedFace_faceCount(SPXCamManager*, SPXFaceDetectInfo, int count) override {
        notDetectedCounts.push_back(count);
    }
};

// A face of the given width in picture pixels (W = 720), by its metadata bounds: the portrait
// width is the metadata height times W.
std::shared_ptr<MetadataFaceObject> faceOfWidth(int id, float pixels, float roll = 270) {
    return std::make_shared<MetadataFaceObject>(id, platform::gl::MediaTime::invalid(), platform::gl::MediaTime::invalid(),
                                                Rect(0.3f, 0.3f, 0.2f, pixels / 720.0f), roll, std::nullopt);
}

class FaceDetectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (auto reason = platform::gl::GLContext::unavailableReason()) GTEST_SKIP() << *reason;
        Clock::setClock(std::make_shared<ManualClock>());
        CaptureDevice::resetForTesting();
        SPXCameraStatusManager::resetForTesting();
        SPXCameraStatusManager::sharedInstance()->setDevicePositionMode(1);
        manager = SPXCamManager::initWithSessionPreset_cameraPosition("AVCaptureSessionPreset160x120", CaptureDevicePosition::Back);
        ASSERT_TRUE(manager);
        manager->setCameraManagerDelegate(recorder);
        manager->setSampleBufferSize({720, 960});
        manager->setCameraBackgroundView(background);
        detection = std::make_shared<SPXCamManagerFaceDetection>(manager);
    }
    void TearDown() override {
        detection.reset();
        manager.reset();
        SPXCameraStatusManager::resetForTesting();
        CaptureDevice::resetForTesting();
        Clock::resetForTesting();
    }
    void report(const Objects& objects) { detection->captureOutput_didOutputMetadataObjects_fromConnection(nullptr, objects, nullptr); }

    std::shared_ptr<FaceRecorder> recorder = std::make_shared<FaceRecorder>();
    std::shared_ptr<platform::ui::View> background = std::make_shared<platform::ui::View>(Rect(0, 0, 320, 427));
    std::shared_ptr<SPXCamManager> manager;
    std::shared_ptr<SPXCamManagerFaceDetection> detection;
};

}  // namespace spx_cam_manager_face_detection_test
using namespace spx_cam_manager_face_detection_test;

// At W = 720 a face needs 90 pixels; the one-third rule only compares with bigger faces earlier
// in the same report.
TEST_F(FaceDetectionTest, SizeFiltersKeepFacesInReportOrder) {
    struct Row {
        const char* name;
        std::vector<float> widths;
        std::vector<float> acceptedWidths;  // pixels, in record order
    } rows[] = {
        {"big then small: the small one is under a third", {300, 95}, {300}},
        {"just under a third of the big one goes", {300, 99}, {300}},
        {"just over a third of the big one stays", {300, 101}, {300, 101}},
        {"small then big: both stay", {95, 300}, {95, 300}},
        {"too small first, then one accepted as record 0", {80, 200}, {200}},
        {"a single face is never compared", {91}, {91}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        recorder->detected.clear();
        Objects objects;
        int id = 1;
        for (float width : row.widths) objects.push_back(faceOfWidth(id++, width));
        report(objects);
        EXPECT_FLOAT_EQ(detection->detectedFaceMaxWidth(), 90);
        ASSERT_EQ(recorder->detected.size(), 1u);
        const auto& faces = recorder->detected[0];
        ASSERT_EQ(faces.size(), row.acceptedWidths.size());
        for (std::size_t i = 0; i < faces.size(); ++i) EXPECT_NEAR(faces[i].rect.size.width * 720, row.acceptedWidths[i], 0.01);
        EXPECT_NEAR(detection->applyFaceFeature().rect.size.width * 720,
                    *std::max_element(row.acceptedWidths.begin(), row.acceptedWidths.end()), 0.01);
    }
    recorder->detected.clear();
    report({faceOfWidth(1, 80)});
    EXPECT_TRUE(recorder->detected.empty()) << "no face accepted: nothing reported";
}

// The metadata bounds turn from the landscape sensor frame into the portrait picture; the roll
// turns with them (back: a - 270; front: 270 - a, kept positive).
TEST_F(FaceDetectionTest, BoundsAndRollTurnIntoThePortraitPicture) {
    manager->setSampleBufferSize({960, 1280});
    Rect back = detection->adjustFaceRectWithMetaBounds_ratio(Rect(0.5f, 0.5f, 0.2f, 0.2f), 1);
    EXPECT_EQ(back, Rect(288, 640, 192, 256));
    EXPECT_FLOAT_EQ(detection->adjustAngleWithMetaAngle(275), 5);
    EXPECT_EQ(detection->normalizedFaceRect(Rect(96, 128, 192, 256)), Rect(0.1f, 0.1f, 0.2f, 0.2f));

    SPXCameraStatusManager::sharedInstance()->setDevicePositionMode(0);
    Rect front = detection->adjustFaceRectWithMetaBounds_ratio(Rect(0.5f, 0.5f, 0.2f, 0.2f), 2);
    EXPECT_EQ(front, Rect(240, 320, 96, 128));
    EXPECT_FLOAT_EQ(detection->adjustAngleWithMetaAngle(275), 355);
    EXPECT_FLOAT_EQ(detection->adjustAngleWithMetaAngle(260), 10);
}

// A face's box sits on the face as the preview shows it (the back camera's picture as the scene,
// the front camera's mirrored), 4:3 and centred on it, whatever the face's shape: the scene's
// faces go through the sensor frame as the camera reports them. A face square in the sensor's
// units (the test scene's oval, 24 % of each side) once had its box beside and below it.
TEST_F(FaceDetectionTest, TheBoxSitsOnTheFaceInThePreview) {
    manager->setSampleBufferSize({960, 1280});
    // The preview ratio is not set: the boxes are placed over the 3:4 preview.
    ASSERT_EQ(SPXCameraStatusManager::sharedInstance()->getCameraPreviewRatio(), 0u);
    const Rect preview = SPXCameraViewLayout::previewFrameWithCameraPreviewRatio(1);
    const struct {
        const char* name;
        int position;  // devicePositionMode: 1 back, 0 front (mirrored)
        Rect scene;    // the face, normalised in the upright scene
    } rows[] = {
        {"back, the scene's oval", 1, Rect(0.2f, 0.18f, 0.24f, 0.24f)},
        {"front, the scene's oval", 0, Rect(0.2f, 0.18f, 0.24f, 0.24f)},
        {"back, a face square in pixels", 1, Rect(0.2f, 0.5f, 0.3f, 0.225f)},
        {"front, a face square in pixels", 0, Rect(0.2f, 0.5f, 0.3f, 0.225f)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SPXCameraStatusManager::sharedInstance()->setDevicePositionMode(row.position);
        detection->clearFaceInfo(true);
        platform::capture::FaceRecord scene;
        scene.bounds = row.scene;
        const Rect sensor = platform::capture::FrameSource::sensorFaceFromScene(scene).bounds;
        report({std::make_shared<MetadataFaceObject>(1, platform::gl::MediaTime::invalid(), platform::gl::MediaTime::invalid(),
                                                     sensor, std::nullopt, std::nullopt)});
        ASSERT_EQ(detection->avfFaceLayers().count(1), 1u);
        const Rect box = detection->avfFaceLayers().at(1)->frame();
        // The face in the preview's points.
        const float x = (row.position == 1 ? row.scene.origin.x : 1 - row.scene.origin.x - row.scene.size.width) * preview.size.width;
        const float y = row.scene.origin.y * preview.size.height;
        const float width = row.scene.size.width * preview.size.width;
        const float height = row.scene.size.height * preview.size.height;
        EXPECT_NEAR(box.origin.x, x, 0.5);
        EXPECT_NEAR(box.size.width, width, 0.5);
        EXPECT_NEAR(box.size.height, width * 4 / 3, 0.5);
        EXPECT_NEAR(box.origin.y + box.size.height / 2, y + height / 2, 0.5) << "the box is not centred on the face";
        // The filter chain gets the same face, normalised in the picture.
        ASSERT_EQ(recorder->detected.size(), 1u);
        const Rect record = recorder->detected.back()[0].rect;
        EXPECT_NEAR(record.origin.x, x / preview.size.width, 0.002);
        EXPECT_NEAR(record.origin.y, row.scene.origin.y, 0.002);
        recorder->detected.clear();
    }
}

// An empty report schedules the faces-gone event half a second later and leaves the boxes; a
// report with faces cancels it; the event removes every box. Clearing reports 0 or 50.
TEST_F(FaceDetectionTest, FacesGoneHalfASecondAfterTheLastFaces) {
    report({faceOfWidth(7, 300)});
    ASSERT_EQ(detection->avfFaceLayers().size(), 1u);
    EXPECT_EQ(detection->avfFaceLayers().at(7)->superlayer(), background->layer());
    EXPECT_TRUE(detection->avfFaceLayers().at(7)->animationForKey("opacityOUT"));

    report({});
    RunLoop::main().runFor(0.4);
    report({faceOfWidth(7, 300)});  // cancels the pending event
    RunLoop::main().runFor(0.4);
    EXPECT_TRUE(recorder->notDetectedCounts.empty());
    report({});
    EXPECT_EQ(detection->avfFaceLayers().size(), 1u) << "an empty report leaves the boxes";
    RunLoop::main().runFor(0.6);
    ASSERT_EQ(recorder->notDetectedCounts, std::vector<int>{0});
    EXPECT_TRUE(detection->avfFaceLayers().empty());
    EXPECT_TRUE(background->layer()->sublayers().empty());

    report({faceOfWidth(7, 300)});
    detection->clearFaceInfo(false);
    detection->clearFaceInfo(true);
    EXPECT_EQ(recorder->notDetectedCounts, (std::vector<int>{0, 50, 0}));
    EXPECT_TRUE(detection->avfFaceLayers().empty());

    // In background mode reports are ignored.
    recorder->detected.clear();
    manager->setEnterBackgroundMode(true);
    report({faceOfWidth(7, 300)});
    EXPECT_TRUE(recorder->detected.empty());
}
