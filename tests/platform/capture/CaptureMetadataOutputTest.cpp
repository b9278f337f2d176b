#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <vector>

#include "CaptureTestSupport.h"
#include "platform/capture/CaptureMetadataOutput.h"
#include "platform/capture/MetadataFaceObject.h"
#include "platform/capture/StepFrameSource.h"
#include "platform/capture/SyntheticFrameSource.h"
#include "platform/dispatch/Clock.h"
#include "support/TestSupport.h"

using namespace capture_test;

namespace {

class FaceRecorder : public CaptureMetadataOutputObjectsDelegate {
public:
    void captureOutput_didOutputMetadataObjects_fromConnection(const std::shared_ptr<CaptureOutput>&,
                                                               const std::vector<std::shared_ptr<MetadataObject>>& objects,
                                                               const std::shared_ptr<CaptureConnection>&) override {
        std::lock_guard lock(mutex);
        reports.push_back(objects);
    }
    std::mutex mutex;
    std::vector<std::vector<std::shared_ptr<MetadataObject>>> reports;
};

struct FaceRig : CameraRig {
    std::shared_ptr<CaptureMetadataOutput> metadata = std::make_shared<CaptureMetadataOutput>();
    std::shared_ptr<FaceRecorder> faces = std::make_shared<FaceRecorder>();
    FaceRig() {
        EXPECT_TRUE(metadata->availableMetadataObjectTypes().empty()) << "nothing before a camera is connected";
        session->addOutput(metadata);
        metadata->setMetadataObjectsDelegate_queue(faces, queue);
        metadata->setMetadataObjectTypes({kAVMetadataObjectTypeFace});
    }
};

void expectRectNear(const graphics::Rect& a, const graphics::Rect& b) {
    EXPECT_NEAR(a.origin.x, b.origin.x, 1e-5);
    EXPECT_NEAR(a.origin.y, b.origin.y, 1e-5);
    EXPECT_NEAR(a.size.width, b.size.width, 1e-5);
    EXPECT_NEAR(a.size.height, b.size.height, 1e-5);
}

}  // namespace

// A scene face turns with the scene into the sensor frame; its roll turns by 270 degrees.
TEST(CaptureMetadataOutputTest, SceneFacesTurnIntoTheSensorFrame) {
    FaceRecord face{7, graphics::Rect(0.1f, 0.2f, 0.3f, 0.4f), 10.0f, 5.0f};
    const FaceRecord turned = FrameSource::sensorFaceFromScene(face);
    // Scene (x, y) shows at sensor (y, 1 - x): the face's left edge becomes its bottom edge.
    expectRectNear(turned.bounds, graphics::Rect(0.2f, 0.6f, 0.4f, 0.3f));
    EXPECT_FLOAT_EQ(*turned.rollAngle, 280.0f);
    EXPECT_FLOAT_EQ(*turned.yawAngle, 5.0f);
    EXPECT_EQ(turned.faceID, 7);
}

// The synthetic scene's face reaches the delegate with the first frame, in sensor coordinates.
TEST(CaptureMetadataOutputTest, SyntheticFaceIsReportedWithTheFrame) {
    platform::dispatch::Clock::setClock(std::make_shared<platform::dispatch::ManualClock>());
    {
        FaceRig rig;
        rig.session->startRunning();
        rig.session->captureQueue()->sync([] {});  // the first frame, at the start; the clock stands still
        rig.session->stopRunning();
        rig.flush();

        std::lock_guard lock(rig.faces->mutex);
        ASSERT_EQ(rig.faces->reports.size(), 1u);
        ASSERT_EQ(rig.faces->reports[0].size(), 1u);
        auto face = std::dynamic_pointer_cast<MetadataFaceObject>(rig.faces->reports[0][0]);
        ASSERT_TRUE(face);
        EXPECT_EQ(face->type(), kAVMetadataObjectTypeFace);
        auto expected = FrameSource::sensorFaceFromScene((*SyntheticFrameSource().facesAt(0))[0]);
        expectRectNear(face->bounds(), expected.bounds);
        EXPECT_TRUE(face->hasRollAngle());
        EXPECT_FLOAT_EQ(face->rollAngle(), 270.0f);
        EXPECT_EQ(face->faceID(), 1);
    }
    platform::dispatch::Clock::resetForTesting();
}

// Faces are reported with each frame; their end once, with no objects; frames that know nothing
// of faces give no report.
TEST(CaptureMetadataOutputTest, FacesGoneAreReportedOnce) {
    FaceRig rig;
    auto step = std::make_shared<StepFrameSource>();
    rig.camera->setFrameSource(step);
    rig.session->startRunning();
    auto frame = graphics::Bitmap::createFilled(8, 6, 0xFF808080);
    const std::vector<FaceRecord> one{{3, graphics::Rect(0.1f, 0.1f, 0.2f, 0.2f), std::nullopt, std::nullopt}};
    step->deliverFrame(frame, std::nullopt, one);
    step->deliverFrame(frame, std::nullopt, one);
    step->deliverFrame(frame, std::nullopt, std::vector<FaceRecord>{});
    step->deliverFrame(frame, std::nullopt, std::vector<FaceRecord>{});
    step->deliverFrame(frame);
    rig.flush();

    std::lock_guard lock(rig.faces->mutex);
    ASSERT_EQ(rig.faces->reports.size(), 3u);
    EXPECT_EQ(rig.faces->reports[0].size(), 1u);
    EXPECT_FALSE(std::static_pointer_cast<MetadataFaceObject>(rig.faces->reports[0][0])->hasRollAngle());
    EXPECT_EQ(rig.faces->reports[1].size(), 1u);
    EXPECT_TRUE(rig.faces->reports[2].empty());
}

// A source that stops knowing faces (a photo the detector cannot search, another source) after
// faces were reported: the faces are gone, once, or the camera keeps its face box forever.
TEST(CaptureMetadataOutputTest, FacesEndWhenTheSourceStopsKnowingThem) {
    FaceRig rig;
    auto step = std::make_shared<StepFrameSource>();
    rig.camera->setFrameSource(step);
    rig.session->startRunning();
    auto frame = graphics::Bitmap::createFilled(8, 6, 0xFF808080);
    const std::vector<FaceRecord> one{{3, graphics::Rect(0.1f, 0.1f, 0.2f, 0.2f), std::nullopt, std::nullopt}};
    step->deliverFrame(frame);
    step->deliverFrame(frame, std::nullopt, one);
    step->deliverFrame(frame);
    step->deliverFrame(frame);
    rig.flush();

    std::lock_guard lock(rig.faces->mutex);
    ASSERT_EQ(rig.faces->reports.size(), 2u);
    EXPECT_EQ(rig.faces->reports[0].size(), 1u);
    EXPECT_TRUE(rig.faces->reports[1].empty());
}

TEST(CaptureMetadataOutputTest, UnavailableTypesAreRefused) {
    FaceRig rig;
    snapora::testing::LogCapture log;
    rig.metadata->setMetadataObjectTypes({kAVMetadataObjectTypeFace, "org.iso.QRCode"});
    EXPECT_EQ(rig.metadata->metadataObjectTypes(), std::vector<std::string>{kAVMetadataObjectTypeFace});
    EXPECT_TRUE(log.contains("org.iso.QRCode"));
}
