// The shape crop screen on 320 x 568 with a 640 x 480 photo whose 40-pixel cells each have their
// own colour: the cut-outs against a computation of the same turn and clip, the area limit, the
// two kinds of creator, per-shape placements, re-crops and the gestures.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "crop/SPXBorderViewController.h"
#include "crop/SPXImageShapeCropViewController.h"
#include "crop/SPXImageShapeMetaData.h"
#include "crop/SPXShapeBorderView.h"
#include "crop/SPXShapeManager.h"
#include "crop/SPXfreeDrawMaskLayer.h"
#include "editkit/SPXCanvasScrollView.h"
#include "editor/EditorStageTestSupport.h"
#include "platform/graphics/Bitmap.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventInjector.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Application.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "ui/SPXCustomSelectionTableView.h"

using namespace editorstage;
using platform::graphics::Bitmap;
using platform::ui::EventInjector;
using platform::ui::IndexPath;
using platform::ui::Transform3D;

namespace spx_image_shape_crop_view_controller_test {

constexpr float kCell = 40;

// The colour of the photo's cell at pixel (x, y): red and green count the cells.
std::uint32_t cellColour(int cx, int cy) {
    return 0xff000000u | (std::uint32_t(cx * 15 + 10) << 16) | (std::uint32_t(cy * 20 + 10) << 8) | 0x80u;
}

ImagePtr cellPhoto(int width, int height) {
    auto bitmap = Bitmap::createFilled(width, height, 0xff000000u);
    auto* data = const_cast<std::uint8_t*>(bitmap->data());
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + std::size_t(y) * bitmap->bytesPerRow());
        for (int x = 0; x < width; ++x) row[x] = cellColour(int(x / kCell), int(y / kCell));
    }
    return platform::graphics::Image::imageWithCGImage(bitmap, 1);
}

class StampMenuDouble : public SPXImageShapeCropViewControllerDelegate {
public:
    void borderViewController_didFinishStampImage_withScale(SPXBorderViewController*, const ImagePtr&,
                                                            float) override {}
};

class CollageDouble : public SPXImageShapeCropCollageDelegate {
public:
    ImagePtr image;
    platform::graphics::Path path;
    std::shared_ptr<SPXImageShapeMetaData> meta;
    void cropViewControllerDidFinishCropped_withImage_cropPath_saveMetaInfo(
        SPXImageShapeCropViewController*, const ImagePtr& cut, const platform::graphics::Path& cropPath,
        const std::shared_ptr<SPXImageShapeMetaData>& metaData) override {
        image = cut;
        path = cropPath;
        meta = metaData;
    }
};

class SPXImageShapeCropViewControllerTest : public EditorUITest {
protected:
    void SetUp() override {
        EditorUITest::SetUp();
        SPXShapeManager::resetForTesting();
        screen = SPXImageShapeCropViewController::create();
        screen->setOriginalImage(cellPhoto(640, 480));
        screen->setEditImageSize(Size(4000, 3000));
    }

    // Shown inside a navigation stack under a root screen, as the stamp menus push it.
    void showPushed() {
        navigation = std::make_shared<platform::ui::NavigationController>();
        navigation->pushViewController_animated(std::make_shared<platform::ui::ViewController>(), false);
        window->setRootViewController(navigation);
        navigation->pushViewController_animated(screen, false);
        run(0.5);
        ASSERT_TRUE(screen->isViewLoaded());
    }

    void showAlone() {
        screen->view()->setFrame(window->bounds());
        window->addSubview(screen->view());
    }

    void place(float scale, float degrees, Point position, float scaleX = 1) {
        SPXCropPlacement placement;
        placement.bounds = screen->cropCanvas()->cropHelper()->bounds();
        placement.position = position;
        placement.scaleX = scale * scaleX;
        placement.scaleY = scale;
        placement.rotation = float(degrees * std::numbers::pi / 180);
        placement.transform = Transform3D::composing2D(placement.scaleX, placement.scaleY, 1, placement.rotation, 0, 0, 0);
        screen->cropCanvas()->restoreCropHelperState(placement);
    }

    void selectRow(std::int64_t row) {
        const auto path = IndexPath::indexPathForRow_inSection(row, 0);
        screen->tableView()->selectRowAtIndexPath_animated_scrollPosition(path, false,
                                                                          platform::ui::TableViewScrollPosition::None);
        screen->tableView_didSelectRowAtIndexPath(*screen->tableView(), path);
    }

    std::shared_ptr<SPXImageShapeCropViewController> screen;
    std::shared_ptr<platform::ui::NavigationController> navigation;
    std::shared_ptr<StampMenuDouble> stampMenu = std::make_shared<StampMenuDouble>();
    std::shared_ptr<CollageDouble> collage = std::make_shared<CollageDouble>();
};

TEST_F(SPXImageShapeCropViewControllerTest, FitsThePhotoAndListsTheShapes) {
    screen->setDelegate(stampMenu);
    showAlone();
    EXPECT_EQ(screen->canvasSize(), Size(320, 408));
    EXPECT_EQ(screen->fitImageFrame(), Rect(0, 84, 320, 240));
    EXPECT_EQ(screen->calculateFitImageFrame(30), Rect(15, 95.25f, 290, 217.5f));
    EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), 16);
    EXPECT_EQ(screen->cropCanvas()->cropBounds().size, Size(240, 240));
    EXPECT_EQ(screen->okButton()->titleForState(platform::ui::kControlStateNormal), "Next");
    EXPECT_EQ(screen->imageView()->layer()->mask(), screen->cropCanvas()->cropHelper());
}

// A finger on the strip above the bottom bar reaches the shape list, not the backdrop behind it
// (nor the curve weight strip, which waits below the backdrop).
TEST_F(SPXImageShapeCropViewControllerTest, TheShapeListLiesAboveItsBackdropAndTakesTouches) {
    screen->setDelegate(stampMenu);
    showAlone();
    run(0.2);
    for (float x : {30.0f, 160.0f, 290.0f}) {
        auto hit = window->hitTest_withEvent(Point(x, 461), nullptr);
        ASSERT_TRUE(hit) << x;
        EXPECT_TRUE(hit->isDescendantOfView(screen->tableView().get())) << "a touch at " << x << " misses the list";
    }
}

// A square turned 30 degrees, one half off the photo, is cut upright at its unrotated size and
// matches the photo sampled through the same turn; outside the photo it is transparent.
TEST_F(SPXImageShapeCropViewControllerTest, ATurnedSquareIsCutUprightAgainstTheReference) {
    screen->setDelegate(stampMenu);
    showAlone();
    struct Case {
        const char* note;
        float degrees;
        Point position;
        float mirror = 1;
    };
    // A mirror flips only the outline: the photo inside a square box is the same as unmirrored.
    for (const Case& c : {Case{"turned 30 degrees", 30, Point(150, 200)}, Case{"half off the top", 0, Point(160, 84)},
                          Case{"turned -50 near the corner", -50, Point(30, 100)},
                          Case{"mirrored, turned 30 degrees", 30, Point(150, 200), -1},
                          Case{"mirrored, turned -50 near the corner", -50, Point(30, 100), -1}}) {
        SCOPED_TRACE(c.note);
        place(0.5f, c.degrees, c.position, c.mirror);
        ASSERT_EQ(screen->cropCanvas()->scaleX() < 0, c.mirror < 0);
        auto result = screen->makeCutout();
        ASSERT_TRUE(result);
        const auto& bitmap = *result->image->CGImage();
        ASSERT_EQ(bitmap.width(), 240);  // 120 points at 2 pixels per point
        ASSERT_EQ(bitmap.height(), 240);
        const double a = c.degrees * std::numbers::pi / 180;
        const Point o = screen->cropCanvas()->cropOrigin();
        const double ox = o.x * 2 - 0, oy = o.y * 2 - 168;  // r = 2, photo offsets (0, 168)
        int compared = 0, transparent = 0;
        for (int j = 3; j < 237; j += 3)
            for (int i = 3; i < 237; i += 3) {
                const double px = ox + (i + 0.5) * std::cos(a) - (j + 0.5) * std::sin(a);
                const double py = oy + (i + 0.5) * std::sin(a) + (j + 0.5) * std::cos(a);
                const double ex = std::fmod(px + 1000 * kCell, kCell), ey = std::fmod(py + 1000 * kCell, kCell);
                if (ex < 2.5 || ex > kCell - 2.5 || ey < 2.5 || ey > kCell - 2.5) continue;  // a cell's edge
                const std::uint32_t got = bitmap.pixelAt(i, j);
                if (px < 0 || py < 0 || px >= 640 || py >= 480) {
                    EXPECT_EQ(got >> 24, 0u) << i << "," << j;
                    ++transparent;
                    continue;
                }
                const std::uint32_t want = cellColour(int(px / kCell), int(py / kCell));
                for (int shift : {0, 8, 16, 24})
                    ASSERT_NEAR(int((got >> shift) & 0xff), int((want >> shift) & 0xff), 2)
                        << "pixel " << i << "," << j << " photo " << px << "," << py;
                ++compared;
            }
        EXPECT_GT(compared, 500);
        if (c.position != Point(150, 200)) {
            EXPECT_GT(transparent, 500);
        }
    }
}

// A long thin shape turned 45 degrees is longer than its turned box is wide: the cut-out still
// has the shape's whole unturned size.
TEST_F(SPXImageShapeCropViewControllerTest, AThinShapeTurnedFortyFiveDegreesIsCutWhole) {
    screen->setDelegate(stampMenu);
    showAlone();
    place(0.1f, 45, Point(160, 204), 6);  // 144 x 24 points, 288 x 48 pixels
    auto result = screen->makeCutout();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->image->CGImage()->width(), 288);
    EXPECT_EQ(result->image->CGImage()->height(), 48);
    // Its far ends hold the photo, not transparency.
    EXPECT_EQ(result->image->CGImage()->pixelAt(4, 24) >> 24, 0xffu);
    EXPECT_EQ(result->image->CGImage()->pixelAt(283, 24) >> 24, 0xffu);
}

TEST_F(SPXImageShapeCropViewControllerTest, TheClipPathFollowsTheShapeAndItsMirror) {
    screen->setDelegate(stampMenu);
    showAlone();
    selectRow(5);  // "diamondcut", first point (84, 28) of the 320 square
    for (float mirror : {1.0f, -1.0f}) {
        SCOPED_TRACE(mirror);
        place(0.5f, 0, Point(160, 204), mirror);
        auto result = screen->makeCutout();
        ASSERT_TRUE(result);
        const float Wc = result->image->size().width, Hc = result->image->size().height;
        const Point first = result->cropPath.elements().front().points[0];
        EXPECT_NEAR(first.x, mirror > 0 ? 84 * Wc / 320 : Wc - 84 * Wc / 320, 0.01);
        EXPECT_NEAR(first.y, 28 * Hc / 320, 0.01);
        // Outside the outline the cut-out is transparent; at the centre it is the photo.
        EXPECT_EQ(result->image->CGImage()->pixelAt(2, int(Hc) - 3) >> 24, 0u);
        EXPECT_EQ(result->image->CGImage()->pixelAt(int(Wc / 2), int(Hc / 2)) >> 24, 0xffu);
    }
}

TEST_F(SPXImageShapeCropViewControllerTest, LargeCutsAreLimitedByHalvingThenResizing) {
    EXPECT_NEAR(SPXImageShapeCropViewController::areaLimitFactor(1e6, Size(4000, 3000)), 0.2041, 1e-4);
    EXPECT_EQ(SPXImageShapeCropViewController::areaLimitFactor(1e6, Size(500, 500)), 1.0);
    auto big = platform::graphics::Image::imageWithCGImage(Bitmap::createFilled(4000, 3000, 0xff336699u), 1);
    auto limited = SPXImageShapeCropViewController::limitImageArea(big, 1e6);
    ASSERT_TRUE(limited);
    EXPECT_EQ(limited->CGImage()->width(), 817);
    EXPECT_EQ(limited->CGImage()->height(), 613);
    auto small = platform::graphics::Image::imageWithCGImage(Bitmap::createFilled(50, 40, 0xff336699u), 1);
    EXPECT_EQ(SPXImageShapeCropViewController::limitImageArea(small, 1e6), small);
}

TEST_F(SPXImageShapeCropViewControllerTest, ABoxUnderOnePixelHandsNothingOn) {
    screen->setDelegate(stampMenu);
    showPushed();
    place(0.001f, 0, Point(160, 204));
    EXPECT_FALSE(screen->makeCutout());
    screen->tapOkButton();
    EXPECT_EQ(navigation->topViewController(), screen);
}

TEST_F(SPXImageShapeCropViewControllerTest, NextPushesTheBorderStepAndCancelPops) {
    screen->setDelegate(stampMenu);
    showPushed();
    screen->tapOkButton();
    run(0.5);
    auto step = std::dynamic_pointer_cast<SPXBorderViewController>(navigation->topViewController());
    ASSERT_TRUE(step);
    EXPECT_EQ(step->talloStickerAreaId(), "cmr_psb");
    EXPECT_EQ(step->stampScale(), 160.0f / 480);  // the 480-pixel square cut fitted into 160
    navigation->popViewControllerAnimated(false);
    screen->tapCancelButton();
    run(0.5);
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
}

TEST_F(SPXImageShapeCropViewControllerTest, ACreatorGoneAtOkEndsTheFlow) {
    auto menu = std::make_shared<StampMenuDouble>();
    screen->setDelegate(menu);
    showPushed();
    menu.reset();
    screen->tapOkButton();
    run(0.5);
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
}

// The collage gets the cut-out with a copy of the placement; a re-crop starts from it, and
// what the re-crop then changes does not reach the collage's record.
TEST_F(SPXImageShapeCropViewControllerTest, TheCollageGetsACopyOfThePlacementAndReCropsFromIt) {
    screen->setDelegate(collage);
    showAlone();
    EXPECT_EQ(screen->okButton()->titleForState(platform::ui::kControlStateNormal), "Done");
    selectRow(8);
    place(0.4f, 20, Point(140, 180));
    screen->tapOkButton();
    ASSERT_TRUE(collage->image);
    ASSERT_TRUE(collage->meta);
    EXPECT_FALSE(collage->path.isEmpty());
    EXPECT_EQ(collage->meta->selectedShapeIndex(), 8);
    auto saved = std::dynamic_pointer_cast<SPXCropPlacement>(collage->meta->shapeMetaInfo());
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->position, Point(140, 180));

    auto again = SPXImageShapeCropViewController::create();
    again->setOriginalImage(cellPhoto(640, 480));
    again->setDelegate(collage);
    again->setMetaData(collage->meta);
    again->view()->setFrame(window->bounds());
    EXPECT_EQ(again->selectedShapeIndex(), 8);
    EXPECT_EQ(again->tableView()->indexPathForSelectedRow()->row(), 8);
    EXPECT_EQ(again->cropCanvas()->cropHelper()->position(), Point(140, 180));
    EXPECT_NEAR(again->cropCanvas()->rotation(), 20 * std::numbers::pi / 180, 1e-5);
    again->cropCanvas()->setShapeName(again->cropCanvas()->shapeName());  // the user resets it, then cancels
    again->saveEditState(8);
    EXPECT_EQ(saved->position, Point(140, 180));

    // A new record (first shape, no state) starts on the first shape's default placement.
    auto fresh = SPXImageShapeCropViewController::create();
    fresh->setOriginalImage(cellPhoto(640, 480));
    fresh->setMetaData(std::make_shared<SPXImageShapeMetaData>());
    fresh->view()->setFrame(window->bounds());
    EXPECT_EQ(fresh->selectedShapeIndex(), 0);
    EXPECT_EQ(fresh->cropCanvas()->cropHelper()->position(), Point(160, 204));
}

TEST_F(SPXImageShapeCropViewControllerTest, EachShapeKeepsItsOwnPlacement) {
    screen->setDelegate(stampMenu);
    showAlone();
    place(0.5f, 10, Point(100, 150));
    selectRow(2);
    EXPECT_EQ(screen->cropCanvas()->cropHelper()->position(), Point(160, 204));
    EXPECT_EQ(screen->cropCanvas()->shapeName(), "camera_crop_shape03_01");
    place(0.7f, 0, Point(200, 250));
    selectRow(0);
    EXPECT_EQ(screen->cropCanvas()->cropHelper()->position(), Point(100, 150));
    selectRow(2);
    EXPECT_EQ(screen->cropCanvas()->cropHelper()->position(), Point(200, 250));
    EXPECT_EQ(screen->selectedShapeIndex(), 2);
}

TEST_F(SPXImageShapeCropViewControllerTest, DoubleTapInsideResetsAndLongPressShowsOnlyTheShape) {
    screen->setDelegate(stampMenu);
    showAlone();
    place(0.5f, 30, Point(120, 160));
    EventInjector::doubleTap(Point(300, 30), window);  // outside the shape
    run(0.5);
    EXPECT_EQ(screen->cropCanvas()->cropHelper()->position(), Point(120, 160));
    EventInjector::doubleTap(Point(120, 160), window);
    run(0.5);
    EXPECT_EQ(screen->cropCanvas()->cropHelper()->position(), Point(160, 204));
    EXPECT_FLOAT_EQ(screen->cropCanvas()->rotation(), 0);

    auto touches = EventInjector::touchDown({Point(300, 30)}, window);
    run(0.5);
    EXPECT_TRUE(screen->isMaskingOn());
    EXPECT_EQ(screen->scrollTargetView()->layer()->mask(), screen->cropCanvas()->cropHelper());
    EXPECT_TRUE(screen->cropCanvas()->borderView()->isHidden());
    EventInjector::touchUp(touches);
    run(0.1);
    EXPECT_FALSE(screen->isMaskingOn());
    EXPECT_EQ(screen->scrollTargetView()->layer()->mask(), nullptr);
    EXPECT_EQ(screen->imageView()->layer()->mask(), screen->cropCanvas()->cropHelper());
}

TEST_F(SPXImageShapeCropViewControllerTest, LaysOutOnA375PointScreen) {
    useScreen(375, 667);
    screen->setDelegate(stampMenu);
    showAlone();
    EXPECT_EQ(screen->canvasSize(), Size(375, 507));
    EXPECT_EQ(screen->okButton()->frame(), Rect(285, 7, 83, 40));
    const Rect strip = screen->tableView()->frame();
    EXPECT_NEAR(strip.origin.y, 507, 1e-3);
    EXPECT_NEAR(strip.size.width, 375, 1e-3);
}

}  // namespace spx_image_shape_crop_view_controller_test
using namespace spx_image_shape_crop_view_controller_test;

// ---- Free outline ----

namespace spx_image_shape_crop_view_controller_test {

// A closed lasso about c of radius r on the screen (canvas points are window points at zoom 1).
void drawLasso(const std::shared_ptr<platform::ui::Window>& window, Point c, float r) {
    std::vector<Point> points;
    for (int a = 0; a <= 360; a += 5) {
        const double t = a * std::numbers::pi / 180;
        points.emplace_back(float(c.x + r * std::cos(t)), float(c.y + r * std::sin(t)));
    }
    auto touches = EventInjector::touchDown({points.front()}, window);
    platform::dispatch::RunLoop::main().runFor(0.2);  // the scroll view hands a touch to its content after 0.15 s
    for (std::size_t i = 1; i < points.size(); ++i) EventInjector::touchMove(touches, {points[i]});
    EventInjector::touchUp(touches);
}

}  // namespace spx_image_shape_crop_view_controller_test

TEST_F(SPXImageShapeCropViewControllerTest, FreeEnablesOkOnlyWhileAnOutlineIsClosed) {
    screen->setDelegate(stampMenu);
    showAlone();
    EXPECT_EQ(screen->freeButton()->tag(), 99);
    screen->handleCropMenuButton(screen->freeButton());
    screen->handleCropMenuButton(screen->freeButton());  // a second tap changes nothing
    run(0.5);
    EXPECT_TRUE(screen->isFreeMode());
    // The editor opens on Curve; one finger scrolls there, two in the lasso.
    EXPECT_EQ(screen->freeDrawController()->freeDrawCropMode(), SPXFreeDrawController::Curve);
    EXPECT_TRUE(screen->freeDrawController()->curveButton()->isSelected());
    EXPECT_EQ(screen->imageScrollView()->requiredNumberOfTouchesForScroll(), 1u);
    screen->freeDrawController()->handleChangeDraw(screen->freeDrawController()->drawButton());
    EXPECT_TRUE(screen->freeButton()->isSelected());
    EXPECT_FALSE(screen->shapeButton()->isSelected());
    EXPECT_TRUE(screen->cropCanvas()->isHidden());
    EXPECT_FALSE(screen->freeDrawController()->freeDrawMenuView()->isHidden());
    EXPECT_TRUE(screen->tableView()->isHidden());
    EXPECT_FALSE(screen->okButton()->isEnabled());
    EXPECT_EQ(screen->imageScrollView()->requiredNumberOfTouchesForScroll(), 2u);

    drawLasso(window, Point(160, 204), 80);
    EXPECT_TRUE(screen->okButton()->isEnabled());
    EXPECT_TRUE(std::dynamic_pointer_cast<SPXfreeDrawMaskLayer>(screen->imageView()->layer()->mask()));
    EXPECT_TRUE(screen->freeDrawController()->clearButton()->isEnabled());

    // Undo leaves no outline: OK goes off again; back to shapes it is on.
    screen->freeDrawController()->handleUndoButton();
    EXPECT_FALSE(screen->okButton()->isEnabled());
    screen->handleCropMenuButton(screen->shapeButton());
    run(0.5);
    EXPECT_FALSE(screen->isFreeMode());
    EXPECT_TRUE(screen->okButton()->isEnabled());
    EXPECT_FALSE(screen->cropCanvas()->isHidden());
    EXPECT_EQ(screen->imageView()->layer()->mask(), screen->cropCanvas()->cropHelper());
    EXPECT_EQ(screen->imageScrollView()->requiredNumberOfTouchesForScroll(), 1u);
}

// Switching menus slides the incoming one up from below the screen while the outgoing one goes
// down, and no touch is taken until the slide ends.
TEST_F(SPXImageShapeCropViewControllerTest, TheMenusSlideInTurnWhileTouchesWait) {
    showAlone();
    const auto size = platform::ui::Screen::mainScreen()->bounds().size;
    const Rect shown(0, size.height - 160, size.width, 107), below(0, size.height, size.width, 107);
    const auto list = screen->tableView();
    const auto menu = screen->freeDrawController()->freeDrawMenuView();
    auto& application = platform::ui::Application::sharedApplication();
    const auto at = [](const std::shared_ptr<platform::ui::View>& view, const Rect& frame) {
        const Rect f = view->frame();  // the list is turned a quarter: its frame is near, not exact
        return std::abs(f.origin.x - frame.origin.x) < 0.01f && std::abs(f.origin.y - frame.origin.y) < 0.01f &&
               std::abs(f.size.width - frame.size.width) < 0.01f && std::abs(f.size.height - frame.size.height) < 0.01f;
    };
    EXPECT_TRUE(at(list, shown));
    screen->handleCropMenuButton(screen->freeButton());
    EXPECT_TRUE(application.isIgnoringInteractionEvents());
    EXPECT_FALSE(list->isHidden()) << "the list leaves in sight";
    run(0.5);
    EXPECT_FALSE(application.isIgnoringInteractionEvents());
    EXPECT_EQ(menu->frame(), shown);
    EXPECT_FLOAT_EQ(menu->alpha(), 1);
    EXPECT_FALSE(menu->isHidden());
    EXPECT_TRUE(at(list, below));
    EXPECT_FLOAT_EQ(list->alpha(), 0);
    EXPECT_TRUE(list->isHidden());

    screen->handleCropMenuButton(screen->shapeButton());
    EXPECT_TRUE(application.isIgnoringInteractionEvents());
    run(0.5);
    EXPECT_FALSE(application.isIgnoringInteractionEvents());
    EXPECT_TRUE(at(list, shown));
    EXPECT_FLOAT_EQ(list->alpha(), 1);
    EXPECT_EQ(menu->frame(), below);
    EXPECT_TRUE(menu->isHidden());
}

// A lasso drawn over the middle of the photo (shown with a 30-point margin in free mode) is cut
// straight from the photo: every pixel inside the outline is the photo's own pixel at the place
// that the outline maps to, every pixel 2 pixels outside it transparent.
TEST_F(SPXImageShapeCropViewControllerTest, ADrawnLassoCutsThePhotoAsTheReference) {
    screen->setDelegate(collage);
    showAlone();
    screen->handleCropMenuButton(screen->freeButton());
    run(0.5);
    screen->freeDrawController()->handleChangeDraw(screen->freeDrawController()->drawButton());
    drawLasso(window, Point(160, 204), 80);
    ASSERT_EQ(screen->freeDrawController()->getPaths().size(), 1u);
    platform::graphics::Path outline = screen->freeDrawController()->getPaths()[0];
    screen->tapOkButton();
    ASSERT_TRUE(collage->image);
    ASSERT_TRUE(collage->meta);
    EXPECT_EQ(collage->meta->selectedShapeIndex(), -1);
    EXPECT_TRUE(std::dynamic_pointer_cast<SPXFreeDrawHistory>(collage->meta->shapeMetaInfo()));

    // Canvas points to photo pixels, worked out here: the photo views' bounds with the 30-point
    // margin are (15, 19.125, 290, 369.75); back to the canvas by 408 / 369.75; the photo (640 x
    // 480) lies at (0, 84, 320, 240) there, 2 pixels a point.
    const double f = 408.0 / 369.75;
    outline.applyTransform(platform::graphics::AffineTransform{float(2 * f), 0, 0, float(2 * f),
                                                               float(-15 * 2 * f), float(-19.125 * 2 * f - 168)});
    const Rect box = outline.boundingBox();
    const int ox = int(std::lround(box.origin.x)), oy = int(std::lround(box.origin.y));
    const auto& cut = *collage->image->CGImage();
    EXPECT_NEAR(cut.width(), box.size.width, 1);
    EXPECT_NEAR(cut.height(), box.size.height, 1);
    EXPECT_NEAR(cut.width(), 2 * 80 * 2 * f, 8);  // about the drawn circle's diameter in pixels

    auto insideBy = [&](double x, double y, double d) {
        for (double dx : {-d, 0.0, d})
            for (double dy : {-d, 0.0, d})
                if (!outline.containsPoint(Point(float(x + dx), float(y + dy)))) return false;
        return true;
    };
    auto outsideBy = [&](double x, double y, double d) {
        for (double dx : {-d, 0.0, d})
            for (double dy : {-d, 0.0, d})
                if (outline.containsPoint(Point(float(x + dx), float(y + dy)))) return false;
        return true;
    };
    int checkedInside = 0, checkedOutside = 0, wrong = 0;
    for (int y = 0; y < int(cut.height()); y += 3) {
        for (int x = 0; x < int(cut.width()); x += 3) {
            const double px = ox + x + 0.5, py = oy + y + 0.5;
            const std::uint32_t got = cut.pixelAt(x, y);
            if (insideBy(px, py, 2)) {
                ++checkedInside;
                const std::uint32_t want = cellColour(int((ox + x) / kCell), int((oy + y) / kCell));
                for (int shift : {0, 8, 16, 24})
                    if (std::abs(int((got >> shift) & 0xff) - int((want >> shift) & 0xff)) > 2) {
                        ++wrong;
                        break;
                    }
            } else if (outsideBy(px, py, 2)) {
                ++checkedOutside;
                if ((got >> 24) != 0) ++wrong;
            }
        }
    }
    EXPECT_GT(checkedInside, 5000);
    EXPECT_GT(checkedOutside, 500);
    EXPECT_EQ(wrong, 0);
    // The crop path is the outline in the cut-out's pixels.
    const Rect pathBox = collage->path.boundingBox();
    EXPECT_NEAR(pathBox.origin.x, box.origin.x - ox, 0.01);
    EXPECT_NEAR(pathBox.size.width, box.size.width, 0.01);
}

TEST_F(SPXImageShapeCropViewControllerTest, AReCropOfADrawnOutlineOpensTheFreeEditorWithIt) {
    screen->setDelegate(collage);
    showAlone();
    screen->handleCropMenuButton(screen->freeButton());
    run(0.5);
    screen->freeDrawController()->handleChangeDraw(screen->freeDrawController()->drawButton());
    drawLasso(window, Point(140, 190), 70);
    screen->tapOkButton();
    ASSERT_TRUE(collage->meta);
    const auto first = collage->image;
    ASSERT_TRUE(first);

    struct Case {
        const char* note;
        std::shared_ptr<platform::foundation::Object> record;
        std::size_t outlines;
    };
    for (const Case& c : {Case{"the drawn outline", collage->meta->shapeMetaInfo(), 1},
                          Case{"a record of another kind", std::make_shared<SPXCropPlacement>(), 0}}) {
        SCOPED_TRACE(c.note);
        auto meta = std::make_shared<SPXImageShapeMetaData>();
        meta->setSelectedShapeIndex(-1);
        meta->setShapeMetaInfo(c.record);
        auto again = SPXImageShapeCropViewController::create();
        again->setOriginalImage(cellPhoto(640, 480));
        again->setDelegate(collage);
        again->setMetaData(meta);
        again->view()->setFrame(window->bounds());
        EXPECT_TRUE(again->isFreeMode());
        EXPECT_EQ(again->freeDrawController()->freeDrawCropMode(), SPXFreeDrawController::Draw);
        EXPECT_EQ(again->freeDrawController()->getPaths().size(), c.outlines);
        EXPECT_EQ(again->okButton()->isEnabled(), c.outlines > 0);
        if (c.outlines == 0) continue;
        collage->image = nullptr;
        again->tapOkButton();
        ASSERT_TRUE(collage->image);
        EXPECT_EQ(collage->image->size(), first->size());
    }
}

// A polygon tapped on the screen in Dot mode (one finger scrolls there) is cut to its box: inside
// the photo's own pixels, outside transparent; its record reopens Dot.
TEST_F(SPXImageShapeCropViewControllerTest, ATappedPolygonIsCutAndReopensInDot) {
    screen->setDelegate(collage);
    showAlone();
    screen->handleCropMenuButton(screen->freeButton());
    run(0.5);
    screen->freeDrawController()->handleChangeDraw(screen->freeDrawController()->dotButton());
    EXPECT_EQ(screen->imageScrollView()->requiredNumberOfTouchesForScroll(), 1u);
    // A triangle in canvas points; the photo views sit 15 in at a scale of 369.75 / 408.
    for (Point p : {Point(100, 120), Point(220, 120), Point(160, 260), Point(100, 120)}) {
        auto t = EventInjector::touchDown({p}, window);
        run(0.2);
        EventInjector::touchUp(t);
        run(0.6);  // the photo's double-tap recogniser holds a tap's end until it fails
    }
    ASSERT_EQ(screen->freeDrawController()->freeDotCanvas()->segments().size(), 3u)
        << screen->freeDrawController()->freeDotCanvas()->startPoint().has_value();
    ASSERT_TRUE(screen->okButton()->isEnabled());
    screen->tapOkButton();
    ASSERT_TRUE(collage->image);
    ASSERT_EQ(collage->meta->selectedShapeIndex(), -1);
    EXPECT_TRUE(std::dynamic_pointer_cast<SPXFreeDotHistory>(collage->meta->shapeMetaInfo()));
    const double k = 2 * 408.0 / 369.75;  // canvas points of free mode to photo pixels
    const auto& cut = *collage->image->CGImage();
    EXPECT_NEAR(cut.width(), 120 * k, 1.5);
    EXPECT_NEAR(cut.height(), 140 * k, 1.5);
    const int ox = int(std::lround((100 - 15) * k)), oy = int(std::lround((120 - 19.125) * k - 168));
    const int cx = int(cut.width() / 2), cy = int(cut.height() / 3);
    EXPECT_EQ(cut.pixelAt(cx, cy), cellColour(int((ox + cx) / kCell), int((oy + cy) / kCell)));
    EXPECT_EQ(cut.pixelAt(3, int(cut.height()) - 4) >> 24, 0u);  // beside the apex: outside

    auto again = SPXImageShapeCropViewController::create();
    again->setOriginalImage(cellPhoto(640, 480));
    again->setDelegate(collage);
    again->setMetaData(collage->meta);
    again->view()->setFrame(window->bounds());
    EXPECT_EQ(again->freeDrawController()->freeDrawCropMode(), SPXFreeDrawController::Dot);
    EXPECT_TRUE(again->okButton()->isEnabled());
}
