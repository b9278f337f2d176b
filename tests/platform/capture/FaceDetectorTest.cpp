#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "platform/capture/FaceDetector.h"
#include "platform/capture/PhotoFrameSource.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/ImageSource.h"
#include "support/TestSupport.h"

using platform::capture::FaceDetector;
using platform::capture::PhotoFrameSource;
namespace graphics = platform::graphics;

namespace {

std::shared_ptr<graphics::Bitmap> loadFixture(const char* name) {
    auto source = graphics::ImageSource::createWithFile(snapora::testing::fixturePath(std::string("camera/") + name));
    return source ? source->createImage(0) : nullptr;
}

// The angular distance between two angles in degrees.
double angleDistance(double a, double b) {
    const double d = std::fmod(std::fabs(a - b), 360.0);
    return std::min(d, 360.0 - d);
}

}  // namespace

// The portrait holds one upright face where its eyes and chin are; the roll follows the eye line
// (eyes near (204, 96) and (248, 99): about 4 degrees clockwise).
TEST(FaceDetectorTest, PortraitGivesOneFaceWithItsRoll) {
    auto& detector = FaceDetector::shared();
    ASSERT_TRUE(detector.isAvailable()) << "opencv-data's cascades: " << FaceDetector::defaultFaceCascadePath();
    auto portrait = loadFixture("portrait-astronaut.png");
    ASSERT_TRUE(portrait);
    auto faces = detector.detectFaces(*portrait);
    ASSERT_EQ(faces.size(), 1u);
    const auto& box = faces[0].bounds;
    EXPECT_NEAR(box.origin.x, 177, 12);
    EXPECT_NEAR(box.origin.y, 67, 12);
    EXPECT_NEAR(box.size.width, 95, 15);
    EXPECT_NEAR(box.size.height, 95, 15);
    ASSERT_TRUE(faces[0].rollAngle);
    EXPECT_LE(angleDistance(*faces[0].rollAngle, std::atan2(3.0, 44.0) * 180 / M_PI), 5.0);
}

// Photos without a human face give none; a detector without its cascade finds nothing.
TEST(FaceDetectorTest, NoFacesWhereThereAreNone) {
    for (const char* name : {"cat.png", "coffee.png"}) {
        SCOPED_TRACE(name);
        auto photo = loadFixture(name);
        ASSERT_TRUE(photo);
        EXPECT_TRUE(FaceDetector::shared().detectFaces(*photo).empty());
    }
    snapora::testing::LogCapture log;
    FaceDetector missing("/nonexistent/cascade.xml", "/nonexistent/eye.xml");
    EXPECT_FALSE(missing.isAvailable());
    EXPECT_TRUE(missing.detectFaces(*loadFixture("portrait-astronaut.png")).empty());
    EXPECT_TRUE(log.contains("could not be read"));
}

// A photo camera reports the photo's face through the crop of the frames it draws: a 512 x 512
// portrait covering a 360 x 480 frame is scaled by 480/512 and loses 60 pixels on each side.
TEST(FaceDetectorTest, PhotoSourceReportsFacesThroughItsCrop) {
    PhotoFrameSource source(snapora::testing::fixturePath("camera/portrait-astronaut.png"));
    ASSERT_FALSE(source.prepare());
    auto whole = source.facesAt(0);  // before any frame: the whole photo
    ASSERT_TRUE(whole);
    ASSERT_EQ(whole->size(), 1u);
    const auto photoFace = (*whole)[0].bounds;
    EXPECT_NEAR(photoFace.origin.x * 512, 177, 12);

    ASSERT_TRUE(source.renderScene(0, 360, 480));
    auto cropped = source.facesAt(0.5);
    ASSERT_TRUE(cropped);
    ASSERT_EQ(cropped->size(), 1u);
    const auto face = (*cropped)[0];
    const double scale = 480.0 / 512.0;
    EXPECT_NEAR(face.bounds.origin.x, (photoFace.origin.x * 512 * scale - 60) / 360, 0.01);
    EXPECT_NEAR(face.bounds.origin.y, photoFace.origin.y, 0.01);
    EXPECT_NEAR(face.bounds.size.width, photoFace.size.width * 480 / 360, 0.01);
    EXPECT_EQ(face.faceID, (*whole)[0].faceID) << "the same face keeps its identifier";
    EXPECT_FALSE(face.yawAngle);

    PhotoFrameSource cat(snapora::testing::fixturePath("camera/cat.png"));
    ASSERT_FALSE(cat.prepare());
    auto none = cat.facesAt(0);
    ASSERT_TRUE(none) << "a photo camera knows it sees no face";
    EXPECT_TRUE(none->empty());
}
