// The border step: its scales and canvas sizes, the first and the remembered selection, rows and
// their clicks, the long-press preview, and Done's full-resolution rendering against a plain
// drawing of the same outline.
#include <gtest/gtest.h>

#include "crop/SPXBorderViewController.h"
#include "crop/SPXImageShapeCropViewController.h"
#include "editor/EditorStageTestSupport.h"
#include "platform/graphics/Bitmap.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/ShapeLayer.h"
#include "ui/SPXCustomSelectionTableView.h"
#include "ui/SPXPinSlider.h"

using namespace editorstage;
using platform::graphics::Bitmap;
using platform::graphics::Path;
using platform::ui::IndexPath;

namespace {

// One object serves as both delegate and data source: the previous values are what it feeds the
// controller, saved and stamps are what comes back. The defaults, index 0 and width 0, stand for a
// first use with nothing remembered.
class BorderRecorder : public SPXImageShapeCropViewControllerDelegate {
public:
    std::int32_t previousIndex = 0;
    float previousWidth = 0;
    std::vector<std::pair<std::int32_t, float>> saved;
    std::vector<std::pair<ImagePtr, float>> stamps;
    std::int32_t previousSelectedImageShapeCropFrameIndex() override { return previousIndex; }
    float previousSelectedImageShapeCropFrameWidth() override { return previousWidth; }
    void borderViewController_willSaveImageShapeCropFrameAtIndex_frameWidth(SPXBorderViewController*,
                                                                            std::int32_t index, float width) override {
        saved.emplace_back(index, width);
    }
    void borderViewController_didFinishStampImage_withScale(SPXBorderViewController*, const ImagePtr& image,
                                                            float scale) override {
        stamps.emplace_back(image, scale);
    }
};

// A w x h cut-out: an opaque red disc inscribed in it, transparent around; and its outline.
std::pair<ImagePtr, Path> discCutout(float w, float h) {
    // The context is not opaque, so the pixels outside the disc keep alpha 0, which the trimming
    // checks depend on. At scale 1 a point is one pixel, so the tests can use the same numbers for
    // both.
    auto context = platform::graphics::BitmapContext::createImageContext(Size(w, h), false, 1);
    const Path outline = Path::withOvalInRect(Rect(0, 0, w, h));
    context->setFillColor(platform::graphics::Color::rgb(1, 0, 0));
    context->addPath(outline);
    context->fillPath();
    return {platform::graphics::Image::imageWithCGImage(context->makeImage(), 1), outline};
}

class SPXBorderViewControllerTest : public EditorUITest {
protected:
    // The recorder is attached before view() is first asked for, so a test that wants a remembered
    // border must fill in the recorder before calling this. A second call replaces step but keeps
    // the same recorder.
    std::shared_ptr<SPXBorderViewController> open(float w, float h) {
        auto [image, outline] = discCutout(w, h);
        step = SPXBorderViewController::create(image, outline);
        step->setDelegate(recorder);
        step->setDataSource(recorder);
        step->view()->setFrame(window->bounds());
        window->addSubview(step->view());
        return step;
    }

    // Performs both halves of a tap: the table's own selection, then the controller's handler,
    // called directly with the same path.
    void selectRow(std::int64_t row) {
        const auto path = IndexPath::indexPathForRow_inSection(row, 0);
        step->tableView()->selectRowAtIndexPath_animated_scrollPosition(path, false,
                                                                        platform::ui::TableViewScrollPosition::None);
        step->tableView_didSelectRowAtIndexPath(*step->tableView(), path);
    }

    void TearDown() override {
        // The tracker is reached through a static call rather than through the fixture, so it is
        // cleared here; the tests expect click counts of exactly 1.
        TapsyTracker::resetForTesting();
        EditorUITest::TearDown();
    }

    std::shared_ptr<BorderRecorder> recorder = std::make_shared<BorderRecorder>();
    std::shared_ptr<SPXBorderViewController> step;
};

TEST_F(SPXBorderViewControllerTest, ScalesTheCutoutIntoThePreviewAndSizesTheFinalCanvas) {
    open(320, 240);
    // The longer side is brought down to 160: 160 / 320 = 0.5, and 240 x 0.5 = 120 for the height.
    EXPECT_FLOAT_EQ(step->stampScale(), 0.5f);
    EXPECT_EQ(step->scaledCroppedImageSize(), Size(160, 120));
    EXPECT_FLOAT_EQ(step->shapeLayer()->lineWidth(), 18);
    // Both sides grow by the same amount, 320 + 336 and 240 + 336, so the room for the border does
    // not depend on the photo's proportions.
    EXPECT_EQ(step->stampCanvasSize(), Size(656, 576));
    // The preview is centred on (160, 204): 80 + 160 / 2 and 144 + 120 / 2.
    EXPECT_EQ(step->borderImageView()->frame(), Rect(80, 144, 160, 120));
    EXPECT_EQ(step->tableView()->numberOfRowsInSection(0), 44);
    // A cut-out already smaller than the preview is not enlarged, so its scale stops at 1.
    open(100, 80);
    EXPECT_FLOAT_EQ(step->stampScale(), 1.0f);
}

TEST_F(SPXBorderViewControllerTest, FirstUseStartsOnNoFrameWithTheSliderHidden) {
    open(200, 200);
    EXPECT_EQ(step->selectedRow(), 0);
    EXPECT_TRUE(step->borderSlider()->isHidden());
    EXPECT_TRUE(step->lightBorderImageView()->isHidden());
    EXPECT_TRUE(step->borderImageView()->isHidden());
}

TEST_F(SPXBorderViewControllerTest, TheRememberedBorderComesBackWithItsWidthAndClick) {
    recorder->previousIndex = 5;
    recorder->previousWidth = 14;
    open(200, 200);
    // A width is twice a whole step, and the slider rests half a step below it: 14 / 2 = 7, less
    // 0.5 gives 6.5. The pin rounds that up to 7 again.
    EXPECT_FLOAT_EQ(step->borderSlider()->value(), 6.5f);
    EXPECT_EQ(step->pinTextWithValueTrackingSlider(*step->borderSlider()), "7");
    EXPECT_FLOAT_EQ(step->shapeLayer()->lineWidth(), 14);
    EXPECT_EQ(step->selectedRow(), 5);
    EXPECT_FALSE(step->borderSlider()->isHidden());
    EXPECT_FALSE(step->borderImageView()->isHidden());
    ASSERT_TRUE(step->shapeLayer()->strokeColor());
    EXPECT_TRUE(step->shapeLayer()->strokeColor()->isPattern());
    // No row is tapped in this test, so restoring the selection is enough to log the click, and it
    // must do so once.
    EXPECT_EQ(clickCount("cmr_psb", "woodblack"), 1);
}

TEST_F(SPXBorderViewControllerTest, RowsDrawTheirColoursUnderTheirOwnClickNames) {
    open(200, 200);
    struct Row {
        std::int64_t row;
        std::uint32_t rgb;
        const char* action;
    };
    for (const Row& r : {Row{1, 0xFFFFFF, "black"}, Row{2, 0xCBCBCB, "gray"}, Row{3, 0x000000, "white"}}) {
        SCOPED_TRACE(r.action);
        selectRow(r.row);
        ASSERT_TRUE(step->shapeLayer()->strokeColor());
        EXPECT_EQ(*step->shapeLayer()->strokeColor(), platform::graphics::Color::rgbHex(r.rgb));
        // The counts are not reset between rows; 1 holds on each pass because every row has a
        // different click name.
        EXPECT_EQ(clickCount("cmr_psb", r.action), 1);
    }
    // Neither the file number nor the extension can be worked out from the row, so a few rows are
    // pinned to catch a shifted list.
    EXPECT_EQ(SPXBorderViewController::patternImageName(4), "draw_pattern15.png");
    EXPECT_EQ(SPXBorderViewController::patternImageName(7), "draw_pattern41.jpg");
    EXPECT_EQ(SPXBorderViewController::thumbnailImageName(15), "draw_thumb24.jpg");
    EXPECT_EQ(SPXBorderViewController::patternImageName(43), "draw_pattern10.png");
    selectRow(0);
    EXPECT_TRUE(step->borderSlider()->isHidden());
    // The value is set and the handler then called by hand. 2.3 is taken up to step 3, and twice
    // that is a line width of 6, even with the slider hidden.
    step->borderSlider()->setValue(2.3f);
    step->touchSlider();
    EXPECT_FLOAT_EQ(step->shapeLayer()->lineWidth(), 6);
}

// Done with a white border of preview width 18 on a 200-point disc (scale 0.8): the border lies
// outside the outline only, 22.5 points wide at full size, and the stamp keeps 16 points of
// transparent margin around it.
TEST_F(SPXBorderViewControllerTest, DoneRendersTheBorderOutsideTheOutlineAndTrims) {
    open(200, 200);
    selectRow(1);
    step->tapOkButton();
    ASSERT_EQ(recorder->stamps.size(), 1u);
    auto [stamp, scale] = recorder->stamps.front();
    ASSERT_TRUE(stamp);
    EXPECT_FLOAT_EQ(scale, 0.8f);
    ASSERT_EQ(recorder->saved.size(), 1u);
    // The saved width is the preview's 18, not the full-size 22.5, the same unit in which
    // previousWidth is handed back.
    EXPECT_EQ(recorder->saved.front(), std::make_pair(std::int32_t(1), 18.0f));
    const float L = 18 / 0.8f;                // full-resolution line, half of it outside
    // 22.5 / 2 = 11.25 shows on each side, so the sum is 200 + 22.5 + 2 + 32 = 256.5; the
    // tolerance absorbs rounding to whole pixels.
    const float side = 200 + L + 2 + 2 * 16;  // trimmed bounds grow by a point each way
    EXPECT_NEAR(stamp->size().width, side, 2);
    EXPECT_NEAR(stamp->size().height, side, 2);
    const auto& bitmap = *stamp->CGImage();
    const int c = bitmap.width() / 2;
    // For a bitmap 256 wide this is 28. The samples below then fall at x = 32, 22 and 10 on the
    // middle row, where the outline runs vertically and horizontal distance is distance from the
    // edge.
    const float margin = (bitmap.width() - 200) / 2.0f;  // where the disc's left edge lies
    EXPECT_EQ(bitmap.pixelAt(c, c), 0xffff0000u);                               // the photo
    // Four pixels inside the edge would be white if the inner half of the stroke, 11.25 wide, were
    // left over the photo.
    EXPECT_EQ(bitmap.pixelAt(int(margin + 4), c), 0xffff0000u);                 // inside the outline
    EXPECT_EQ(bitmap.pixelAt(int(margin - L / 4), c), 0xffffffffu);             // the border, outside
    EXPECT_EQ(bitmap.pixelAt(int(margin - L / 2 - 6), c) >> 24, 0u);            // beyond the border
    EXPECT_EQ(bitmap.pixelAt(3, 3) >> 24, 0u);                                   // the margin
}

TEST_F(SPXBorderViewControllerTest, DoneOnNoFrameTrimsTheCutoutAndAnEmptyOneGivesNil) {
    open(100, 80);
    step->tapOkButton();
    ASSERT_EQ(recorder->stamps.size(), 1u);
    ASSERT_TRUE(recorder->stamps[0].first);
    // Without a border only the one-point growth and the 16-point margin on each side remain: 134
    // by 114.
    EXPECT_NEAR(recorder->stamps[0].first->size().width, 100 + 2 + 32, 1);
    EXPECT_NEAR(recorder->stamps[0].first->size().height, 80 + 2 + 32, 1);

    // Every pixel is transparent although the outline is a full rectangle, so it is the pixels
    // that decide whether anything is left to trim to.
    auto empty = platform::graphics::Image::imageWithCGImage(Bitmap::createFilled(50, 50, 0), 1);
    step = SPXBorderViewController::create(empty, Path::withRect(Rect(0, 0, 50, 50)));
    step->setDelegate(recorder);
    step->view()->setFrame(window->bounds());
    step->tapOkButton();
    // The delegate is still called for an empty result, with a null image; the count is 2 because
    // both controllers share the recorder.
    ASSERT_EQ(recorder->stamps.size(), 2u);
    EXPECT_EQ(recorder->stamps[1].first, nullptr);
}

TEST_F(SPXBorderViewControllerTest, PatternTilesAreHalfSizeAndFlippedUnlessReversed) {
    // A 4 x 4 pixel pattern, top half black and bottom half white.
    auto bitmap = Bitmap::createFilled(4, 4, 0xffffffffu);
    // The pixels are written in place before the image is made from the bitmap. Rows are stepped
    // by bytesPerRow, since they may be padded beyond four pixels.
    auto* data = const_cast<std::uint8_t*>(bitmap->data());
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 2; ++y) reinterpret_cast<std::uint32_t*>(data + y * bitmap->bytesPerRow())[x] = 0xff000000u;
    auto pattern = platform::graphics::Image::imageWithCGImage(bitmap, 1);
    auto upright = SPXBorderViewController::createImageWithPattern_reverse(pattern, true);
    auto flipped = SPXBorderViewController::createImageWithPattern_reverse(pattern, false);
    ASSERT_TRUE(upright && flipped);
    EXPECT_EQ(upright->size(), Size(2, 2));
    // Four pixels across two points means a scale of 2, so the pattern keeps its pixel count while
    // it is drawn at half size.
    EXPECT_EQ(upright->CGImage()->width(), 4);
    // Tiles of 2 x 2 pixels: rows 0 and 2 are the tile's top (black), 1 and 3 its bottom.
    EXPECT_EQ(upright->CGImage()->pixelAt(0, 0), 0xff000000u);
    EXPECT_EQ(upright->CGImage()->pixelAt(0, 1), 0xffffffffu);
    // Flipping turns each tile over, so the column reads white, black, white, black from the top
    // instead of starting with black.
    EXPECT_EQ(flipped->CGImage()->pixelAt(0, 0), 0xffffffffu);
    EXPECT_EQ(flipped->CGImage()->pixelAt(0, 1), 0xff000000u);
}

}  // namespace
