// The brush bar's sample stroke and style-button icon: the sample path per draw type, and an
// outline under a brush whose colour is close to the bar's.
#include <gtest/gtest.h>

#include "BrushTestSupport.h"
#include "decorations/brush/SPXBrushDrawingCanvas.h"
#include "decorations/brush/SPXStaticBrushDrawMenuView.h"
#include "editkit/SPXImageEditContext.h"
#include "platform/graphics/Image.h"
#include "skin/SPXSkinManager.h"

using platform::graphics::PathElement;

namespace {

struct Icons {
    std::shared_ptr<SPXImageEditContext> context = std::make_shared<SPXImageEditContext>();
    std::shared_ptr<SPXBrushDrawingCanvas> canvas = SPXBrushDrawingCanvas::create({0, 0, 320, 400});
    std::shared_ptr<SPXStaticBrushDrawMenuView> bar;
    Icons() {
        context->brushDrawingCanvas = canvas;
        bar = SPXStaticBrushDrawMenuView::create({0, 0, 320, 107}, context, nullptr);
    }
    // How many opaque pixels of the icon are grey (the outline) and how many red.
    std::pair<int, int> greyAndRed(int brushId) {
        canvas->selectCurrentBrush(brushId);
        auto icon = bar->createBrushIconImage();
        EXPECT_TRUE(icon);
        if (!icon) return {0, 0};
        EXPECT_NEAR(icon->size().width, 65, 0.5);
        auto bitmap = icon->CGImage();
        int grey = 0, red = 0;
        for (int y = 0; y < bitmap->height(); ++y)
            for (int x = 0; x < bitmap->width(); ++x) {
                const auto p = bitmap->pixelAt(x, y);
                if (brushtest::alphaOf(p) < 250) continue;
                const int r = brushtest::redOf(p), g = brushtest::greenOf(p), b = brushtest::blueOf(p);
                if (r > g + 80 && r > b + 80) ++red;
                if (std::abs(r - g) < 12 && std::abs(g - b) < 12 && r < 200) ++grey;
            }
        return {grey, red};
    }
};

}  // namespace

TEST(SPXBrushIconTest, SamplePathsFollowTheDrawType) {
    Icons icons;
    icons.canvas->selectCurrentBrush(1000);
    const auto wave = icons.bar->createBrushPath();
    ASSERT_FALSE(wave.isEmpty());
    EXPECT_EQ(wave.elements().front().type, PathElement::Type::MoveTo);
    EXPECT_NE(wave.elements().back().type, PathElement::Type::Close);
    const auto box = wave.boundingBox();
    EXPECT_GE(box.minX(), 0);
    EXPECT_LE(box.maxX(), 147);
    for (int id : {4000, 4071}) {
        icons.canvas->selectCurrentBrush(id);
        const auto blob = icons.bar->createBrushPath();
        ASSERT_FALSE(blob.isEmpty());
        EXPECT_EQ(blob.elements().back().type, PathElement::Type::Close) << id;
    }
}

TEST(SPXBrushIconTest, ABrushLikeTheBarGetsAnOutlineAndOthersNone) {
    Icons icons;
    const auto background = SPXSkinManager::colorFromColorKey(30);
    ASSERT_TRUE(background);
    // The default skin's bar is light: the white default brush gets an outline, the red one none.
    ASSERT_GT(background->red(), 0.9f);
    ASSERT_GT(background->green(), 0.9f);
    const auto [whiteGrey, whiteRed] = icons.greyAndRed(1000);
    const auto [redGrey, redRed] = icons.greyAndRed(1004);
    EXPECT_GT(redRed, 50);
    EXPECT_EQ(redGrey, 0);
    EXPECT_EQ(whiteRed, 0);
    EXPECT_GT(whiteGrey, 50);
}
