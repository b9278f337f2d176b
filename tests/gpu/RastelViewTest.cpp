/*
 * Checks the on-screen end of the filter chain: how a view scales and turns the frame it is given,
 * what it does with the frame's buffer afterwards, and how it follows layout and archiving.
 * Geometry is read straight from the quad's vertices, while the drawing tests send a frame from a
 * test source and read back the presented image. Input rotation and size are set on the processing
 * queue, and the layer's contents arrive through the main run loop, so the tests wait on the
 * matching one before they look.
 */
#include "gpu/RastelView.h"

#include <gtest/gtest.h>

#include "GpuTestSupport.h"
#include "gpu/RastelContext.h"
#include "gpu/RastelFramebufferCache.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/Coder.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/ui/Layer.h"
#include "support/Waits.h"

using namespace gputest;
using Size = platform::graphics::Size;
using Rect = platform::graphics::Rect;

namespace rastel_view_test {

// Where a consumer samples its input for an output point, by rotation code.
std::pair<float, float> sampledPoint(int code, float x, float y) {
    // Points are in unit coordinates. With code 1 the top left pixel of a 4 x 4 output has its
    // centre at (0.125, 0.125) and samples (0.125, 0.875), which is texel (0, 3), the bottom left
    // of the input: a clockwise quarter turn. Codes 1, 3, 5 and 7 exchange x and y; the default
    // branch serves code 7.
    switch (code) {
    case 0: return {x, y};
    case 1: return {y, 1 - x};
    case 2: return {1 - x, 1 - y};
    case 3: return {1 - y, x};
    case 4: return {1 - x, y};
    case 5: return {1 - y, 1 - x};
    case 6: return {x, 1 - y};
    default: return {y, x};
    }
}

class RastelViewTest : public ::testing::Test {
protected:
    void SetUp() override { SKIP_WITHOUT_GL(); }

    // Hands a frame from source to view with a rotation, as a producer would.
    static void showFrame(TestImageSource& source, RastelView& view, RastelRotationMode rotation = kRastelNoRotation) {
        // The synchronous call puts the rotation in place before the source sends its frame, so
        // the frame is drawn with it.
        RastelRunOnProcessingQueueSync([&] { view.setInputRotation_atIndex(rotation, 0); });
        source.processFrame();
    }
};

}  // namespace rastel_view_test
using namespace rastel_view_test;

TEST_F(RastelViewTest, FitFillAndStretchScaleTheQuad) {
    auto view = RastelMake<RastelView>(Rect(0, 0, 320, 480));
    struct Case {
        const char* name;
        int fillMode;
        RastelRotationMode rotation;
        Size input;
        float sx, sy;
    };
    // A scale of 1 spans the whole view. Fitting 640 x 480 into 320 x 480 takes the smaller ratio,
    // 320 / 640 = 0.5, so the picture is 320 x 240 and sy is 0.5. Filling takes the larger, 480 /
    // 480 = 1, so the picture is 640 wide and sx is 2. For code 2, 480 x 640 shrinks by 320 / 480
    // to 320 x 426.7, and sy is 0.889.
    const Case cases[] = {
        {"fit", kRastelFillModeFit, kRastelNoRotation, {640, 480}, 1, 0.5f},
        {"fill", kRastelFillModeFill, kRastelNoRotation, {640, 480}, 2, 1},
        {"stretch", kRastelFillModeStretch, kRastelNoRotation, {640, 480}, 1, 1},
        {"unknown mode draws stretched", 3, kRastelNoRotation, {640, 480}, 1, 1},
        {"code 1 swaps the input's sides", kRastelFillModeFit, kRastelRotateClockwise, {480, 640}, 1, 0.5f},
        {"code 2 keeps them", kRastelFillModeFit, kRastelRotate180, {480, 640}, 1, 320.0f / 480 * 640 / 480},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        view->setFillMode(row.fillMode);
        RastelRunOnProcessingQueueSync([&] {
            // One view serves all rows, and several use the same 640 x 480. The zero size in
            // between makes the row's size a change again, and the rotation goes in first because
            // it decides whether the sides are swapped.
            view->setInputSize_atIndex(Size::zero(), 0);
            view->setInputRotation_atIndex(row.rotation, 0);
            view->setInputSize_atIndex(row.input, 0);
        });
        // Entries 0 and 1 are one corner of the quad and 6 and 7 the opposite one; equal values
        // with opposite signs show that the picture stays centred.
        const GLfloat* v = view->imageVerticesForTesting();
        EXPECT_NEAR(v[6], row.sx, 1e-5);
        EXPECT_NEAR(v[7], row.sy, 1e-5);
        EXPECT_NEAR(v[0], -row.sx, 1e-5);
        EXPECT_NEAR(v[1], -row.sy, 1e-5);
    }
}

// A 4 x 4 card in a view of 4 x 4 pixels (2 x 2 points at scale 2): every pixel samples a texel
// centre, so each code must place every texel exactly (1 allowed for rounding).
TEST_F(RastelViewTest, EachRotationCodeShowsTheFrameTurnedAsInAFilter) {
    auto card = makeTestCard(4, 4);
    auto source = RastelMake<TestImageSource>(card);
    auto view = RastelMake<RastelView>(Rect(0, 0, 2, 2));
    ASSERT_EQ(view->sizeInPixels(), (Size{4, 4}));
    view->setFillMode(kRastelFillModeStretch);
    source->addTarget(view);
    for (int code = 0; code < 8; ++code) {
        SCOPED_TRACE(::testing::Message() << "rotation " << code);
        showFrame(*source, *view, static_cast<RastelRotationMode>(code));
        auto shown = view->presentedImage();
        ASSERT_TRUE(shown);
        int worst = 0;
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 4; ++x) {
                // Sampling from pixel centres gives s * 4 and t * 4 values ending in .5, such as
                // 3.5, so the cast to int picks a texel without landing on a border between two.
                const auto [s, t] = sampledPoint(code, (x + 0.5f) / 4, (y + 0.5f) / 4);
                const Pixel want = pixelOf(*card, static_cast<int>(s * 4), static_cast<int>(t * 4));
                const Pixel got = pixelOf(*shown, x, y);
                worst = std::max({worst, std::abs(want.r - got.r), std::abs(want.g - got.g), std::abs(want.b - got.b)});
            }
        }
        EXPECT_LE(worst, 1);
    }
}

// The 8 x 4 picture already has the view's width of 8 pixels, so fitting leaves 8 - 4 = 4 rows,
// split into two above and two below. Filling doubles it to 16 x 8, so the former bar rows turn
// red.
TEST_F(RastelViewTest, FitLeavesBarsInTheBackgroundColour) {
    auto source = RastelMake<TestImageSource>(makeSolid(8, 4, 255, 0, 0));
    auto view = RastelMake<RastelView>(Rect(0, 0, 4, 4));  // 8 x 8 pixels
    view->setBackgroundColorRed_green_blue_alpha(0, 0, 1, 1);
    source->addTarget(view);
    showFrame(*source, *view);
    auto shown = view->presentedImage();
    ASSERT_TRUE(shown);
    ASSERT_EQ(shown->width(), 8);
    // Rows 0-1 and 6-7 are bars, rows 2-5 the picture.
    for (int y : {0, 1, 6, 7}) EXPECT_EQ(pixelOf(*shown, 4, y).b, 255) << "row " << y;
    for (int y : {2, 5}) EXPECT_EQ(pixelOf(*shown, 4, y).r, 255) << "row " << y;

    view->setFillMode(kRastelFillModeFill);
    showFrame(*source, *view);
    for (int y : {0, 7}) EXPECT_EQ(pixelOf(*view->presentedImage(), 4, y).r, 255) << "row " << y;
}

TEST_F(RastelViewTest, ADrawnFrameIsLetGoAndItsFramebufferReturnsToTheCache) {
    auto cache = RastelContext::sharedFramebufferCache();
    // The cache is shared between tests, so idle framebuffers left by earlier ones must go first,
    // or the count of one below would prove nothing.
    cache->purgeAllUnassignedFramebuffers();
    auto source = RastelMake<TestImageSource>(makeSolid(4, 4, 1, 2, 3));
    auto filter = RastelMake<RastelFilter>();
    auto view = RastelMake<RastelView>(Rect(0, 0, 2, 2));
    source->addTarget(filter);
    filter->addTarget(view);
    source->processFrame();
    // Work still queued could hold the framebuffer, so the queue is emptied before the view and
    // the cache are inspected.
    drainProcessingQueue();
    EXPECT_FALSE(view->holdsInputFramebufferForTesting());
    EXPECT_EQ(cache->idleFramebufferCountForTesting(), 1u);
}

TEST_F(RastelViewTest, LayoutRebuildsTheRenderbufferOnlyForANewNonZeroSize) {
    auto view = RastelMake<RastelView>(Rect(0, 0, 2, 2));
    EXPECT_EQ(view->sizeInPixels(), (Size{4, 4}));
    view->setFrame(Rect(0, 0, 3, 2));
    view->layoutIfNeeded();
    // The view has two pixels to a point, so 3 x 2 points become 6 x 4 pixels once layout has run.
    EXPECT_EQ(view->sizeInPixels(), (Size{6, 4}));
    // A zero size keeps the renderbuffer made for 3 x 2 points (an empty view would answer 0 x 0).
    view->setFrame(Rect(0, 0, 0, 0));
    view->layoutIfNeeded();
    EXPECT_EQ(view->sizeInPixels(), (Size{6, 4}));
}

TEST_F(RastelViewTest, APresentedFrameBecomesTheLayersContents) {
    auto source = RastelMake<TestImageSource>(makeSolid(4, 4, 0, 200, 0));
    auto view = RastelMake<RastelView>(Rect(0, 0, 2, 2));
    source->addTarget(view);
    showFrame(*source, *view);
    ASSERT_TRUE(view->presentedImage());
    // The layer gets its contents through the main run loop, which the test has to turn itself;
    // the limit ends the wait if they never come.
    ASSERT_TRUE(platform::dispatch::RunLoop::main().runUntil([&] { return view->layer()->contents() != nullptr; }, snapora::testing::kHangLimit));
    // This compares pointers, so the layer must hold the very bitmap the view presented, not an
    // equal copy.
    EXPECT_EQ(view->layer()->contents(), view->presentedImage());
    EXPECT_EQ(pixelOf(*view->layer()->contents(), 1, 1).g, 200);
}

// A view read from a keyed archive has its frame and is set up as one made from a frame; a frame
// of another form fails the archive.
TEST_F(RastelViewTest, AnArchivedViewComesBackWithItsFrameAndSetUp) {
    // The archive names the class by a string, so the class has to be registered before the
    // unarchiver can build a view from it.
    RastelView::registerCodableClass();
    auto original = RastelMake<RastelView>(Rect(5, 6, 64, 48));
    original->setFillMode(kRastelFillModeFill);
    const auto data = platform::foundation::KeyedArchiver::archivedDataWithRootObject(*original);
    auto view = std::dynamic_pointer_cast<RastelView>(platform::foundation::KeyedUnarchiver::unarchiveObjectWithData(data));
    ASSERT_TRUE(view);
    EXPECT_EQ(view->frame(), Rect(5, 6, 64, 48));
    EXPECT_TRUE(view->isOpaque());
    EXPECT_TRUE(view->layer()->isOpaque());
    EXPECT_EQ(view->fillMode(), kRastelFillModeFit);  // set up anew, not the original's setting

    // Archives itself under the view's class name but stores a string where the frame belongs, so
    // decoding reaches the view's own reading of "frame" and must yield null.
    class Forged : public platform::foundation::Codable {
    public:
        std::string archiveClassName() const override { return "RastelView"; }
        void encodeWithCoder(platform::foundation::Coder& coder) const override {
            coder.encodeObject_forKey(platform::foundation::Value("wide"), "frame");
        }
    };
    const auto forged = platform::foundation::KeyedArchiver::archivedDataWithRootObject(Forged());
    EXPECT_FALSE(platform::foundation::KeyedUnarchiver::unarchiveObjectWithData(forged));
}
