// The drawing-board screen on 320 x 568 with a small board art set of its own (patterns as PNG,
// pictures only as JPEG): the strip, the ratio cycle, board images per kind, long-press preview,
// Design! and Cancel.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "EditorStageTestSupport.h"
#include "editor/SPXBoardCell.h"
#include "editor/SPXBoardSelectionViewController.h"
#include "foundation/SPXSettings.h"
#include "platform/foundation/Bundle.h"
#include "platform/graphics/JpegCodec.h"
#include "platform/graphics/PngCodec.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventInjector.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/IndexPath.h"
#include "support/TestSupport.h"
#include "ui/SPXCustomSelectionTableView.h"

using namespace editorstage;
using platform::graphics::Bitmap;
using platform::ui::EventInjector;
using platform::ui::IndexPath;

namespace {

// Keeps only the images of the latest hand-over, while cancels add up. Both pointers stay null
// until the screen calls back, which is how a test sees that Design! arrived.
class RecordingBoardDelegate : public SPXBoardSelectionViewControllerDelegate {
public:
    ImagePtr board;
    ImagePtr resolution;
    int cancels = 0;
    void boardSelectionViewController_didFinishCapturingBoardImage_withResolutionImage(
        SPXBoardSelectionViewController*, const ImagePtr& image, const ImagePtr& resolutionImage) override {
        board = image;
        resolution = resolutionImage;
    }
    void boardSelectionViewControllerDidCancel(SPXBoardSelectionViewController*) override { ++cancels; }
};

// A bitmap in four bands of red, green, blue and yellow, across (vertical bands) or down.
std::shared_ptr<Bitmap> bands(int size, bool across) {
    const std::uint32_t colours[4] = {0xffff0000u, 0xff00ff00u, 0xff0000ffu, 0xffffff00u};
    auto bitmap = Bitmap::createFilled(size, size, 0xff000000u);
    // The bitmap was created just above and is not shared yet, so writing into its bytes changes
    // nobody else's picture.
    auto* data = const_cast<std::uint8_t*>(bitmap->data());
    for (int y = 0; y < size; ++y) {
        // Rows are found through bytesPerRow and not size * 4, because a row may be longer than
        // its pixels.
        auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::size_t>(y) * bitmap->bytesPerRow());
        // Multiplying before dividing spreads the bands over any size. At 400, x 99 gives 396 /
        // 400 = 0 and x 100 gives 1; at 65 the first band is 17 pixels wide and the others 16.
        for (int x = 0; x < size; ++x) row[x] = colours[((across ? x : y) * 4) / size];
    }
    return bitmap;
}

void writeBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Near a colour, per channel within 24 (JPEG).
bool near(std::uint32_t argb, std::uint32_t expected) {
    // Compares blue, green and red in turn; the alpha byte is left out.
    for (int shift : {0, 8, 16}) {
        const int a = static_cast<int>((argb >> shift) & 0xff);
        const int b = static_cast<int>((expected >> shift) & 0xff);
        if (std::abs(a - b) > 24) return false;
    }
    return true;
}

// Each test gets a fresh screen over a temporary art folder. The set-up writes the files, points
// SNAPORA_RESOURCES at them, empties the caches and only then creates the screen; the tear-down
// puts the variable back.
class SPXBoardSelectionViewControllerTest : public EditorUITest {
protected:
    void SetUp() override {
        EditorUITest::SetUp();
        // Read before setenv replaces the value further down, so that TearDown can restore it.
        if (const char* p = std::getenv("SNAPORA_RESOURCES")) previous_ = p;
        const auto root = snapora::testing::makeTempDir("board-art");
        const auto classic = root / "classic.bundle";
        // Pattern 03: a 4 x 4 tile, its left half black and right half white.
        auto tile = Bitmap::createFilled(4, 4, 0xffffffffu);
        auto* data = const_cast<std::uint8_t*>(tile->data());
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 2; ++x)
                reinterpret_cast<std::uint32_t*>(data + static_cast<std::size_t>(y) * tile->bytesPerRow())[x] = 0xff000000u;
        // Few boards get a file on purpose: the missing-art check depends on there being none for
        // board 30.
        writeBytes(classic / "draw_pattern03.png", *platform::graphics::PngCodec::encode(*tile));
        // Pictures only as JPEG: 22 in horizontal bands, 23 in vertical ones.
        writeBytes(classic / "draw_pattern22.jpg", *platform::graphics::JpegCodec::encode(*bands(400, false), 1.0f));
        writeBytes(classic / "draw_pattern23.jpg", *platform::graphics::JpegCodec::encode(*bands(400, true), 1.0f));
        writeBytes(classic / "draw_thumb01.png", *platform::graphics::PngCodec::encode(*Bitmap::createFilled(65, 65, 0xffffffffu)));
        // Board 22 has its thumbnail only as JPEG while 01 has a PNG, so the thumbnail test passes
        // through both formats.
        writeBytes(classic / "draw_thumb22.jpg", *platform::graphics::JpegCodec::encode(*bands(65, false), 1.0f));
        // The order matters: the bundle, the named images and the skin are reset after the
        // variable changes and before the screen is created, otherwise art found earlier could
        // still be served.
        setenv("SNAPORA_RESOURCES", root.c_str(), 1);
        platform::foundation::Bundle::resetForTesting();
        platform::graphics::Image::clearNamedImageCache();
        SPXSkinManager::resetForTesting();

        screen = SPXBoardSelectionViewController::create();
        screen->setDelegate(recorder);
        screen->view()->setFrame(window->bounds());
        window->addSubview(screen->view());
        // The screen is laid out first to give the strip its frame, then the strip itself, so
        // frames and cells are ready when a test reads or taps them.
        screen->view()->layoutIfNeeded();
        screen->tableView()->layoutIfNeeded();
    }

    void TearDown() override {
        // The screen goes before its art does. The variable is restored before the bundle and
        // image caches are emptied, so the next lookups start from the old folder, and the tracker
        // is reset so that clicks do not leak into another test's clickCount.
        screen.reset();
        setenv("SNAPORA_RESOURCES", previous_.c_str(), 1);
        platform::foundation::Bundle::resetForTesting();
        platform::graphics::Image::clearNamedImageCache();
        TapsyTracker::resetForTesting();
        EditorUITest::TearDown();
    }

    // A key that is not on the strip gives the number of boards, one past the last row, and not
    // -1.
    std::int64_t rowOf(const std::string& key) const {
        const auto& keys = screen->boardIndexes();
        return std::find(keys.begin(), keys.end(), key) - keys.begin();
    }

    // Stands in for a tap: the table marks the row without animation, then the screen's own
    // handler is called by hand so that it reacts to the choice.
    void select(std::int64_t row) {
        screen->tableView()->selectRowAtIndexPath_animated_scrollPosition(IndexPath::indexPathForRow_inSection(row, 0),
                                                                         false, platform::ui::TableViewScrollPosition::None);
        screen->tableView_didSelectRowAtIndexPath(*screen->tableView(), IndexPath::indexPathForRow_inSection(row, 0));
    }

    std::string previous_;
    std::shared_ptr<RecordingBoardDelegate> recorder = std::make_shared<RecordingBoardDelegate>();
    std::shared_ptr<SPXBoardSelectionViewController> screen;
};

TEST_F(SPXBoardSelectionViewControllerTest, StripHoldsFortyNineBoardsWithWhiteSelected) {
    const auto& keys = screen->boardIndexes();
    ASSERT_EQ(keys.size(), 49u);
    // The strip is not in numeric order: "21" stands at row 1 and "22" at row 3. Tests therefore
    // look rows up with rowOf instead of working them out from the key.
    EXPECT_EQ(keys.front(), "01");
    EXPECT_EQ(keys[1], "21");
    EXPECT_EQ(keys[3], "22");
    EXPECT_EQ(keys.back(), "49");
    EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), 49);
    EXPECT_EQ(screen->boardKind("21"), SPXBoardKindColor);
    EXPECT_EQ(screen->boardKind("48"), SPXBoardKindPicture);
    EXPECT_EQ(screen->boardKind("30"), SPXBoardKindPattern);
    EXPECT_EQ(screen->selectedRow(), 0);
    // The preview is centred in the 408 points above the strip: (408 - 320) / 2 = 44.
    EXPECT_EQ(screen->imageViewFrame(), Rect(0, 44, 320, 320));
    auto preview = screen->imageView()->image();
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->CGImage()->pixelAt(10, 10), 0xffffffffu);

    // The strip lies turned over the 107 points above the menu bar.
    const Rect strip = screen->tableView()->frame();
    EXPECT_NEAR(strip.origin.x, 0, 1e-3);
    EXPECT_NEAR(strip.origin.y, 408, 1e-3);
    EXPECT_NEAR(strip.size.width, 320, 1e-3);
    EXPECT_NEAR(strip.size.height, 107, 1e-3);
    // The strip ends at 408 + 107 = 515, where the menu bar starts, and 515 + 53 reaches the
    // screen's bottom at 568.
    EXPECT_EQ(screen->menuView()->frame(), Rect(0, 515, 320, 53));
    EXPECT_EQ(screen->okButton()->frame(), Rect(186, 7, 127, 40));
}

TEST_F(SPXBoardSelectionViewControllerTest, RatioCyclesThroughFourByThreeAndThreeByFourAndKeepsTheSelection) {
    // A row other than the initial 0, so that a ratio change which reset the selection would show.
    select(2);
    // Listed in the order of the cycle, one tap per row, so the rows cannot be reordered. At 4:3
    // the width limits the preview: 320 x 240 at y (408 - 240) / 2 = 84. At 3:4 the height does:
    // 408 * 3 / 4 = 306 wide at x (320 - 306) / 2 = 7.
    const struct {
        std::int32_t ratio;
        const char* icon;
        Size size;
        Rect preview;
    } rows[] = {
        {SPXBoardRatioLandscape, "album_icon_ratio3", {640, 480}, {0, 84, 320, 240}},
        {SPXBoardRatioPortrait, "album_icon_ratio2", {480, 640}, {7, 0, 306, 408}},
        {SPXBoardRatioSquare, "album_icon_ratio1", {640, 640}, {0, 44, 320, 320}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.icon);
        screen->tapRatioButton();
        EXPECT_EQ(screen->currentRatio(), row.ratio);
        EXPECT_EQ(SPXBoardSelectionViewController::ratioIconName(screen->currentRatio()), row.icon);
        EXPECT_EQ(screen->resolutionImageSize(), row.size);
        EXPECT_EQ(screen->imageViewFrame(), row.preview);
        EXPECT_EQ(screen->selectedRow(), 2);
    }
    EXPECT_EQ(clickCount("cmr_bgs", "ratiobutton"), 3);
}

TEST_F(SPXBoardSelectionViewControllerTest, DesignHandsOverTheGreyBoardAtFourByThree) {
    screen->tapRatioButton();  // 4:3
    select(rowOf("21"));
    screen->tapOkButton();
    ASSERT_TRUE(recorder->resolution);
    EXPECT_EQ(recorder->resolution->size(), Size(640, 480));
    const auto& bitmap = recorder->resolution->CGImage();
    EXPECT_EQ(bitmap->pixelAt(0, 0), 0xffcbcbcbu);
    // The far corner is taken from the bitmap's own size, since its pixels need not equal the 640
    // x 480 points. Both corners grey means the fill reaches across the whole board.
    EXPECT_EQ(bitmap->pixelAt(bitmap->width() - 1, bitmap->height() - 1), 0xffcbcbcbu);
    ASSERT_TRUE(recorder->board);
    // Fitted for the stage: 640 points on the longer side is within what the stage takes.
    EXPECT_EQ(recorder->board->size(), Size(640, 480));
    EXPECT_EQ(clickCount("cmr_bgs", "designbutton"), 1);
}

TEST_F(SPXBoardSelectionViewControllerTest, PicturesAreCutFromTheirSquareAndPatternsTileAtPixelSize) {
    // 4:3: the lower three quarters of the squared picture (its first band is cut away).
    screen->tapRatioButton();
    auto wide = screen->createBoardImageWithIndex(rowOf("22"));
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->size(), Size(640, 480));
    const auto& w = wide->CGImage();
    // On the 640-point square each band is 160 high. Keeping the lower 480 drops the red one, so
    // green is at the top and yellow at the bottom.
    EXPECT_TRUE(near(w->pixelAt(w->width() / 2, 4), 0xff00ff00u));
    EXPECT_TRUE(near(w->pixelAt(w->width() / 2, w->height() - 4), 0xffffff00u));

    // 3:4: the centred band of the squared picture in vertical bands.
    screen->tapRatioButton();
    auto tall = screen->createBoardImageWithIndex(rowOf("23"));
    ASSERT_TRUE(tall);
    EXPECT_EQ(tall->size(), Size(480, 640));
    const auto& t = tall->CGImage();
    EXPECT_TRUE(near(t->pixelAt(4, t->height() / 2), 0xffff0000u));             // 80 of 640: still the first band
    EXPECT_TRUE(near(t->pixelAt(t->width() / 3, t->height() / 2), 0xff00ff00u));  // 240 of 640
    // The cut takes 80 points off each side, so the right edge lies near 560 of 640, inside the
    // fourth band that starts at 480.
    EXPECT_TRUE(near(t->pixelAt(t->width() - 4, t->height() / 2), 0xffffff00u));

    // Pattern 03 (4 x 4 pixels at scale 1) repeats every 4 points: 8 pixels at scale 2.
    screen->tapRatioButton();
    // The third tap brings the cycle back to the square ratio.
    auto pattern = screen->createBoardImageWithIndex(rowOf("03"));
    ASSERT_TRUE(pattern);
    const auto& p = pattern->CGImage();
    // Along a row, pixels 0 to 3 are black, 4 to 7 white, and the next tile starts at 8. The check
    // at (9, 9) shows the repeat both across and down.
    EXPECT_EQ(p->pixelAt(1, 1), 0xff000000u);
    EXPECT_EQ(p->pixelAt(5, 1), 0xffffffffu);
    EXPECT_EQ(p->pixelAt(9, 9), 0xff000000u);

    // Missing art gives no board and no crash.
    EXPECT_FALSE(screen->createBoardImageWithIndex(rowOf("30")));
    // Far beyond the 49 rows: an index out of range gives null as well.
    EXPECT_FALSE(screen->createBoardImageWithIndex(99));
}

TEST_F(SPXBoardSelectionViewControllerTest, ThumbnailsAreCutForTheRatioAndFallBackToJpeg) {
    auto square = screen->updateThumbImageWithIndex(rowOf("22"));
    ASSERT_TRUE(square);  // from the JPEG
    EXPECT_EQ(square->size(), Size(65, 65));
    screen->tapRatioButton();  // 4:3
    auto white = screen->updateThumbImageWithIndex(rowOf("01"));
    ASSERT_TRUE(white);
    EXPECT_EQ(white->size().width, 65);
    // 65 * 3 / 4 = 48.75; the tolerance accepts 49 but not 48.
    EXPECT_NEAR(white->size().height, 48.75f, 0.5f);  // whole pixels
}

TEST_F(SPXBoardSelectionViewControllerTest, LongPressPreviewsAnotherBoardUntilTheFingerLifts) {
    const auto table = screen->tableView();
    // Row 1 (grey) sits second on the strip: 5.5 + 74 + 37 points from its left end.
    const Point grey{5.5f + 74 + 37, 408 + 53.5f};
    // The point is the middle of the row across and of the 107-point strip down. The finger stays
    // down through the wait, so the preview is read while the press is still held.
    auto touches = EventInjector::touchDown({grey}, window);
    EventInjector::wait(0.5);
    auto shown = screen->imageView()->image();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->CGImage()->pixelAt(10, 10), 0xffcbcbcbu);
    // The touch ends by being cancelled, not lifted, and the selected white board has to come back
    // all the same.
    EventInjector::touchCancel(touches);
    run(0.1);
    EXPECT_EQ(screen->imageView()->image()->CGImage()->pixelAt(10, 10), 0xffffffffu);
    // The preview never became a selection.
    EXPECT_EQ(screen->selectedRow(), 0);

    // On the selected board nothing changes.
    const auto before = screen->imageView()->image();
    EventInjector::longPress({5.5f + 37, 408 + 53.5f}, 0.8, window);
    // Compares the image objects, not their pixels: the preview must not even be rebuilt.
    EXPECT_EQ(screen->imageView()->image(), before);
}

TEST_F(SPXBoardSelectionViewControllerTest, TappingABoardSelectsItAndCancelDependsOnTheStartType) {
    EventInjector::tap({5.5f + 74 + 37, 408 + 53.5f}, window);
    run(0.1);
    EXPECT_EQ(screen->selectedRow(), 1);
    EXPECT_EQ(screen->imageView()->image()->CGImage()->pixelAt(10, 10), 0xffcbcbcbu);
    auto cell = std::dynamic_pointer_cast<SPXBoardCell>(screen->tableView()->cellForRowAtIndexPath(IndexPath::indexPathForRow_inSection(1, 0)));
    ASSERT_TRUE(cell);
    EXPECT_FALSE(cell->selectionMark()->isHidden());

    // With start type 6 Cancel reaches the delegate; with 2, further down, the count stays at 1.
    SPXSettings::setCameraStartType_isSync(6, true);
    screen->tapCancelButton();
    EXPECT_EQ(recorder->cancels, 1);
    SPXSettings::setCameraStartType_isSync(2, true);
    screen->tapCancelButton();  // not from the Draw start: the screen goes back by itself
    EXPECT_EQ(recorder->cancels, 1);
    // Both taps are recorded as clicks, though only the first reached the delegate.
    EXPECT_EQ(clickCount("cmr_bgs", "cancelbutton"), 2);
}

// The selected board's tick stands on screen centred above its thumbnail, whatever the ratio:
// not turned with the strip, not off the frame's side.
TEST_F(SPXBoardSelectionViewControllerTest, TheTickStandsCentredAboveTheBoardForEveryRatio) {
    EventInjector::tap({5.5f + 74 + 37, 408 + 53.5f}, window);
    run(0.1);
    auto cell = std::dynamic_pointer_cast<SPXBoardCell>(screen->tableView()->cellForRowAtIndexPath(IndexPath::indexPathForRow_inSection(1, 0)));
    ASSERT_TRUE(cell);
    for (const int ratio : {0, 1, 2}) {
        SCOPED_TRACE("ratio " + std::to_string(ratio));
        // The ratio goes straight to the cell, so the screen's own ratio stays as it was.
        cell->updateViewWithIndex_imageRatio(1, ratio);
        // Both frames are converted to window coordinates, because the strip is turned and the
        // cell's own axes would not show what is upright on screen.
        const auto frame = cell->effectImageView()->convertRect_toView(cell->effectImageView()->bounds(), nullptr);
        const auto mark = cell->selectionMark()->convertRect_toView(cell->selectionMark()->bounds(), nullptr);
        EXPECT_NEAR(mark.midX(), frame.midX(), 1);
        // An upright tick is wider than high; a quarter turn would swap the two.
        EXPECT_GT(mark.size.width, mark.size.height) << "the tick is turned";
        EXPECT_LT(mark.midY(), frame.minY() + 4) << "the tick is not above the board";
        EXPECT_GE(mark.minX(), frame.minX());
    }
}

}  // namespace
