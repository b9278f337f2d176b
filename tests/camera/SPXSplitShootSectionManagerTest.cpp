/*
 * Pins down the geometry of the split-shoot layouts and how a series of shots becomes one picture.
 * The checks build on one another: fractional corners become pixel rectangles, the start
 * orientation maps a shot number to a section, the section is placed on the turned canvas, and the
 * merge draws the shots there, which is checked by sampling pixels. The last tests cover what
 * changes during a series: the manager's own image list, and the position, which it reads from the
 * shared camera status. That status has to be reset around a test that writes to it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "camera/SPXSplitShootSectionManager.h"
#include "foundation/SPXCameraStatusManager.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Image.h"
#include "support/TestSupport.h"

using platform::graphics::Bitmap;
using platform::graphics::Image;
using platform::graphics::Rect;
using platform::graphics::Size;

namespace {

// A single flat colour survives scaling unchanged, so 8 x 8 is enough to recognise a shot at
// whatever size the merge draws it.
std::shared_ptr<Image> solid(std::uint32_t argb) { return Image::imageWithCGImage(Bitmap::createFilled(8, 8, argb)); }

}  // namespace

// Edges are rounded to whole pixels, halves away from zero, so neighbours share their edge.
TEST(SPXSplitShootSectionManagerTest, SectionRectsRoundToSharedPixelEdges) {
    SPXSplitShootSectionManager manager;
    EXPECT_EQ(manager.numberOfSplitShoots(), 13);
    // Both edges are rounded, not the width. At 1000 wide the thirds fall at 333.3 and 666.7,
    // which become 333 and 667, so the middle section is 334 wide and the three add up to 1000. At
    // 375 wide the half edge 187.5 becomes 188 at scale 1; at scale 2 it is pixel 375 exactly and
    // stays at 187.5 points.
    struct Row {
        const char* name;
        int layout, section;
        Size size;
        float scale;
        Rect expected;
    } rows[] = {
        {"thirds: first", 3, 0, {1000, 1000}, 1, {0, 0, 333, 1000}},
        {"thirds: middle is one wider", 3, 1, {1000, 1000}, 1, {333, 0, 334, 1000}},
        {"thirds: last", 3, 2, {1000, 1000}, 1, {667, 0, 333, 1000}},
        {"two over one: top", 5, 1, {1000, 1000}, 1, {500, 0, 500, 600}},
        {"two over one: bottom", 5, 2, {1000, 1000}, 1, {0, 600, 1000, 400}},
        {"halves of 375: the half point goes up", 1, 0, {375, 500}, 1, {0, 0, 188, 500}},
        {"halves of 375: right", 1, 1, {375, 500}, 1, {188, 0, 187, 500}},
        {"halves of 375 at scale 2", 1, 1, {375, 500}, 2, {187.5f, 0, 187.5f, 500}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(manager.getSectionRectAtSplitShootIndex_sectionIndex_imageSize_scale(row.layout, row.section, row.size,
                                                                                       row.scale),
                  row.expected);
    }
    // The ratio is width over height: 300 x 400 at ratio 1 is cut to 300 x 300, while 0.75 already
    // matches and keeps the full size.
    EXPECT_EQ(manager.maxSizeInSize_ratio({300, 400}, 1), Size(300, 300));
    EXPECT_EQ(manager.maxSizeInSize_ratio({300, 400}, 0.75f), Size(300, 400));
    // Layout 12 is the three by three grid, so section 4 is its centre cell, with corners at one
    // and two thirds both ways.
    const auto points = manager.sectionPointsRateAtSplitShootIndex_sectionIndex(12, 4);
    EXPECT_FLOAT_EQ(points.topLeft.x, 0.3333f);
    EXPECT_FLOAT_EQ(points.bottomRight.y, 0.6667f);
    EXPECT_FLOAT_EQ(points.bottomLeft.y, 0.6667f);
    EXPECT_FLOAT_EQ(points.topRight.x, 0.6667f);
}

// For every layout and start orientation, the shots tile the merged canvas exactly (no gap, no
// overlap) and fill it in reading order: by top edge, then by left edge.
TEST(SPXSplitShootSectionManagerTest, ShotsTileTheCanvasInReadingOrder) {
    SPXSplitShootSectionManager manager;
    // 360 x 480 divides evenly by two and three, which keeps the summed areas whole numbers that
    // can be compared exactly.
    const Size canvas(360, 480);
    for (int layout = 0; layout < manager.numberOfSplitShoots(); ++layout) {
        for (int orientation = 1; orientation <= 4; ++orientation) {
            SCOPED_TRACE(testing::Message() << "layout " << layout << " orientation " << orientation);
            const int count = manager.numberOfSectionsAtSplitshootIndex(layout);
            std::vector<Rect> rects;
            double area = 0;
            for (int shot = 0; shot < count; ++shot) {
                const Rect r = manager.mergedRectForShot(canvas, layout, orientation, shot, 1);
                EXPECT_GE(r.origin.x, 0);
                EXPECT_GE(r.origin.y, 0);
                EXPECT_LE(r.origin.x + r.size.width, canvas.width);
                EXPECT_LE(r.origin.y + r.size.height, canvas.height);
                for (const Rect& other : rects) {
                    // Touching edges count as apart, hence >= and not >: neighbouring sections
                    // share their edge.
                    const bool apart = r.origin.x >= other.origin.x + other.size.width ||
                                       other.origin.x >= r.origin.x + r.size.width ||
                                       r.origin.y >= other.origin.y + other.size.height ||
                                       other.origin.y >= r.origin.y + r.size.height;
                    EXPECT_TRUE(apart) << "shot " << shot << " overlaps an earlier one";
                }
                // Comparing with the previous shot is enough, because an order that holds for each
                // neighbouring pair holds for the whole series.
                if (!rects.empty()) {
                    const Rect& previous = rects.back();
                    const bool later = r.origin.y > previous.origin.y ||
                                       (r.origin.y == previous.origin.y && r.origin.x > previous.origin.x);
                    EXPECT_TRUE(later) << "shot " << shot << " is not after shot " << shot - 1 << " in reading order";
                }
                rects.push_back(r);
                area += static_cast<double>(r.size.width) * r.size.height;
            }
            // With all shots inside the canvas and none overlapping, a total area equal to the
            // canvas, here 172800, leaves no room for a gap.
            EXPECT_DOUBLE_EQ(area, static_cast<double>(canvas.width) * canvas.height);
        }
    }
}

// The worked cases of a landscape and an upside-down start.
TEST(SPXSplitShootSectionManagerTest, TurnedStartsPlaceShotsAsTheUserHeldTheDevice) {
    SPXSplitShootSectionManager manager;
    // Layout 1 splits left and right. Held in orientation 3, the right half, section 1, ends up on
    // top of the 400 x 300 canvas, so it is shot first and section 0 takes the lower 150.
    EXPECT_EQ(manager.sectionIndexAtSplitShootIndex_orientation_shootIndex(1, 3, 0), 1);
    EXPECT_EQ(manager.mergedRectForShot({400, 300}, 1, 3, 0, 1), Rect(0, 0, 400, 150));
    EXPECT_EQ(manager.mergedRectForShot({400, 300}, 1, 3, 1, 1), Rect(0, 150, 400, 150));
    // Layout 2 splits top and bottom; upside down, the lower section 1 becomes the top half and is
    // shot first.
    EXPECT_EQ(manager.sectionIndexAtSplitShootIndex_orientation_shootIndex(2, 2, 0), 1);
    EXPECT_EQ(manager.mergedRectForShot({300, 400}, 2, 2, 0, 1), Rect(0, 0, 300, 200));
    snapora::testing::LogCapture log;
    // One argument is out of range in each call: layouts end at 12, orientations at 4, and layout
    // 7 has four shots, numbered 0 to 3. The answer is -1 and a log line, not a clamped index.
    EXPECT_EQ(manager.sectionIndexAtSplitShootIndex_orientation_shootIndex(13, 1, 0), -1);
    EXPECT_EQ(manager.sectionIndexAtSplitShootIndex_orientation_shootIndex(7, 5, 0), -1);
    EXPECT_EQ(manager.sectionIndexAtSplitShootIndex_orientation_shootIndex(7, 1, 4), -1);
    EXPECT_TRUE(log.contains("outside the layout table"));
}

// The merge draws shot i where the reading order puts it, for portrait and landscape starts;
// a short list leaves the rest black and never reads past its end.
TEST(SPXSplitShootSectionManagerTest, MergeLaysShotsIntoTheirSections) {
    SPXSplitShootSectionManager manager;
    const std::vector<std::shared_ptr<Image>> four{solid(0xFFFF0000), solid(0xFF00FF00), solid(0xFF0000FF),
                                                   solid(0xFFFFFF00)};
    struct Row {
        const char* name;
        int orientation;
        // The canvas is given as the user sees it, so the two landscape starts swap width and
        // height.
        Size size;
    } rows[] = {{"portrait", 1, {60, 80}}, {"upside down", 2, {60, 80}}, {"left edge down", 3, {80, 60}},
                {"right edge down", 4, {80, 60}}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto merged = manager.mergeImages(row.size, 7, row.orientation, four, 1);
        ASSERT_TRUE(merged);
        auto bitmap = merged->uprightBitmap();
        ASSERT_EQ(bitmap->width(), static_cast<int>(row.size.width));
        ASSERT_EQ(bitmap->height(), static_cast<int>(row.size.height));
        // Reading order: top-left, top-right, bottom-left, bottom-right.
        const int w = bitmap->width(), h = bitmap->height();
        // The quarter points are the centres of the four sections, well away from edges where
        // colours could blend. For 60 x 80 they are (15, 20), (45, 20), (15, 60) and (45, 60).
        EXPECT_EQ(bitmap->pixelAt(w / 4, h / 4), 0xFFFF0000u);
        EXPECT_EQ(bitmap->pixelAt(3 * w / 4, h / 4), 0xFF00FF00u);
        EXPECT_EQ(bitmap->pixelAt(w / 4, 3 * h / 4), 0xFF0000FFu);
        EXPECT_EQ(bitmap->pixelAt(3 * w / 4, 3 * h / 4), 0xFFFFFF00u);
    }
    snapora::testing::LogCapture log;
    // One image for four sections still gives a picture: the first section is red and the last is
    // opaque black, not transparent.
    auto partial = manager.mergeImages({60, 80}, 7, 1, {four[0]}, 1);
    ASSERT_TRUE(partial);
    auto bitmap = partial->uprightBitmap();
    EXPECT_EQ(bitmap->pixelAt(15, 20), 0xFFFF0000u);
    EXPECT_EQ(bitmap->pixelAt(45, 60), 0xFF000000u);
    EXPECT_TRUE(log.contains("missing sections stay black"));
}

// Shot 0 starts a new series even when an abandoned one left images behind.
TEST(SPXSplitShootSectionManagerTest, FirstShotStartsANewImageList) {
    SPXSplitShootSectionManager manager;
    manager.addSectionImage_shootIndex(solid(0xFF000000), 0);
    manager.addSectionImage_shootIndex(solid(0xFF000000), 1);
    // Shot 0 empties the list before adding, so one image remains, not three.
    manager.addSectionImage_shootIndex(solid(0xFFFFFFFF), 0);
    ASSERT_EQ(manager.sectionImagesArray().size(), 1u);
    manager.removeAllSectionImages();
    EXPECT_TRUE(manager.sectionImagesArray().empty());
    SPXCameraStatusManager::resetForTesting();
}

// The series position lives in the camera state: the next section follows the start orientation,
// and a reset goes back to the first shot and drops the images.
TEST(SPXSplitShootSectionManagerTest, SeriesPositionComesFromTheCameraState) {
    SPXCameraStatusManager::resetForTesting();
    auto status = SPXCameraStatusManager::sharedInstance();
    SPXSplitShootSectionManager manager;
    status->setSplitshootIndex(12);
    EXPECT_EQ(manager.numberOfSections(), 9);
    // With the series still at its first shot, the device's current orientation decides. In
    // orientation 3 the grid's top right cell, section 2, is turned to the top left and comes
    // first.
    status->setCurrentDeviceOrientation(3);  // the first shot takes the device's orientation
    EXPECT_EQ(manager.nextSectionIndex(), 2);
    status->setSplitshootStartOrientation(3);
    // Shot 4 is the centre cell, which stays in place under a turn, so it is section 4. The last
    // shot, 8, lands on section 6, the portrait grid's bottom left.
    status->setSplitshootNextShootIndex(4);
    EXPECT_EQ(manager.nextSectionIndex(), 4);
    EXPECT_EQ(manager.sectionIndexAtShootIndex(8), 6);
    manager.addSectionImage_shootIndex(solid(0xFF000000), 0);
    // The position stood at 4 and one image was held, so both halves of the reset have something
    // to undo.
    manager.resetSplitshoot();
    EXPECT_EQ(status->splitshootNextShootIndex(), 0);
    EXPECT_TRUE(manager.sectionImagesArray().empty());
    SPXCameraStatusManager::resetForTesting();
}
