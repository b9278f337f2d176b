#include <gtest/gtest.h>

#include <memory>

#include "CaptureTestSupport.h"
#include "platform/capture/PhotoFrameSource.h"
#include "platform/capture/SyntheticFrameSource.h"
#include "platform/graphics/PngCodec.h"
#include "support/TestSupport.h"

using namespace capture_test;
using Quadrant = SyntheticFrameSource::Quadrant;

namespace {

void writePng(const std::filesystem::path& path, std::uint32_t argb, int width, int height) {
    auto png = graphics::PngCodec::encode(*graphics::Bitmap::createFilled(width, height, argb));
    ASSERT_TRUE(png);
    snapora::testing::writeFile(path, std::string(png->begin(), png->end()));
}

}  // namespace

// The cameras deliver the scene turned a quarter counter-clockwise, the front camera unmirrored:
// turning a frame back with rotation code 1 (output (x, y) samples the frame at (y, 1 - x)) shows
// each quadrant's colour at its place in the scene. Tolerance 3: NV12 rounding on flat colour.
TEST(FrameSourceTest, CamerasDeliverTheSceneTurnedForTheSensor) {
    struct Spot {
        Quadrant quadrant;
        double x, y;  // scene position
    } spots[] = {{Quadrant::TopLeft, 0.25, 0.25},
                 {Quadrant::TopRight, 0.75, 0.25},
                 {Quadrant::BottomLeft, 0.25, 0.75},
                 {Quadrant::BottomRight, 0.75, 0.75}};
    for (auto position : {CaptureDevicePosition::Back, CaptureDevicePosition::Front}) {
        SCOPED_TRACE(position == CaptureDevicePosition::Back ? "back" : "front");
        CameraRig rig(position);
        rig.session->startRunning();
        ASSERT_TRUE(rig.delegate->waitForFrames(1));
        const auto frame = rig.delegate->frames()[0];
        ASSERT_EQ(frame->imageBuffer()->width(), 160);
        ASSERT_EQ(frame->imageBuffer()->height(), 120);
        for (const auto& spot : spots) {
            EXPECT_TRUE(sameColor(pixelAt(*frame, spot.y, 1 - spot.x), SyntheticFrameSource::quadrantColor(spot.quadrant), 3))
                << "quadrant " << static_cast<int>(spot.quadrant);
        }
    }
}

// The synthetic camera draws its frames turned at once; they match the scene turned afterwards,
// but for the edge pixels of the oval face, whose rows are filled across the other axis.
TEST(FrameSourceTest, SyntheticSensorFramesAreTheSceneTurned) {
    SyntheticFrameSource source;
    for (double time : {0.0, 0.75, 1.6}) {
        SCOPED_TRACE(time);
        auto direct = source.renderSensorFrame(time, 160, 120);
        auto turned = FrameSource::sensorFrameFromScene(*source.renderScene(time, 120, 160));
        ASSERT_EQ(direct->width(), 160);
        ASSERT_EQ(direct->height(), 120);
        int differing = 0;
        for (int y = 0; y < 120; ++y) {
            for (int x = 0; x < 160; ++x) differing += direct->pixelAt(x, y) != turned->pixelAt(x, y);
        }
        EXPECT_LT(differing, 40) << "the face's outline at most";
    }
}

// A folder shows its readable photos in name order, each for its time, scaled to cover the
// frame; unreadable files are skipped with a log line.
TEST(FrameSourceTest, PhotoFolderShowsItsPhotosInTurn) {
    const auto folder = snapora::testing::makeTempDir("photos");
    writePng(folder / "a.png", 0xFFFF0000, 40, 30);
    writePng(folder / "b.PNG", 0xFF0000FF, 30, 40);
    snapora::testing::writeFile(folder / "c.jpg", "no photo here");
    snapora::testing::writeFile(folder / "notes.txt", "ignored");

    PhotoFrameSource source(folder, 1.0);
    snapora::testing::LogCapture log;
    ASSERT_FALSE(source.prepare());
    EXPECT_EQ(source.photos(), (std::vector<std::filesystem::path>{folder / "a.png", folder / "b.PNG"}));
    EXPECT_TRUE(log.contains("c.jpg"));
    EXPECT_EQ(log.lines().size(), 1u);

    struct Case {
        double time;
        std::uint32_t colour;
    } cases[] = {{0.0, 0xFFFF0000}, {1.5, 0xFF0000FF}, {2.2, 0xFFFF0000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.time);
        auto scene = source.renderScene(c.time, 24, 32);
        ASSERT_TRUE(scene);
        EXPECT_EQ(scene->width(), 24);
        EXPECT_EQ(scene->height(), 32);
        EXPECT_TRUE(sameColor(scene->pixelAt(0, 0), c.colour, 2));
        EXPECT_TRUE(sameColor(scene->pixelAt(23, 31), c.colour, 2));
    }
}

TEST(FrameSourceTest, PhotoSourceWithoutReadablePhotosFailsToPrepare) {
    const auto folder = snapora::testing::makeTempDir("empty");
    snapora::testing::writeFile(folder / "garbage.png", "garbage");
    for (const auto& path : {folder / "absent", folder, folder / "garbage.png"}) {
        SCOPED_TRACE(path.string());
        PhotoFrameSource source(path);
        auto error = source.prepare();
        ASSERT_TRUE(error);
        EXPECT_FALSE(source.renderScene(0, 8, 8));
    }
}
