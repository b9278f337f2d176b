// The editor's stamp colour panel on a real canvas: transparency to opacity (truncated preview,
// exact commit), the flip baked into mirrored contents with the turn undone, cancel and reset.
#include "decorations/SPXStaticStickerDetailMenuView.h"

#include <gtest/gtest.h>

#include "decorations/SPXStickerCanvas.h"
#include "editkit/SPXStickerLayer.h"
#include "editor/EditorStageTestSupport.h"
#include "filters/SPXImageManualHelper.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/graphics/Bitmap.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "ui/SPXPinSlider.h"
#include "support/Waits.h"

namespace A = SPXStickerLayerAttributes;
using platform::graphics::Point;
using platform::graphics::Rect;
using platform::ui::Transform3D;

namespace {

// Drives the stamp panel against a real canvas holding one stamp layer, and checks what reaches
// the layer, the panel's controls and the delegate. A test calls open(), which lifts the layer,
// opens the panel and fills its change record, then moves sliders or taps buttons and ends with a
// save, a close or a reset. Previews finish later on the main run loop, and the reset button being
// enabled is the sign that the last one is done. The fixture shares one canvas, layer and panel,
// and the owner logs the delegate calls in order.
struct Owner : SPXStaticStickerDetailMenuViewDelegate {
    std::vector<std::string> calls;
    void updateDetailMenuForOpening() override { calls.push_back("opening"); }
    void updateDetailMenuForClosing() override { calls.push_back("closing"); }
    void updateDetailMenuForSaving() override { calls.push_back("saving"); }
};

// ARGB with alpha first. Red is the stamp's top-left corner as made, green the same corner once
// the contents are mirrored left to right.
constexpr std::uint32_t kRed = 0xffff0000, kGreen = 0xff00ff00;

class SPXStaticStickerDetailMenuViewTest : public editorstage::EditorUITest {
protected:
    // The base set-up comes first because the window it provides receives both views. The new
    // layer is the last in stickerLayers(), and its kind is set by hand because no canvas delegate
    // is attached here to do it.
    void SetUp() override {
        EditorUITest::SetUp();
        canvas = SPXStickerCanvas::create(Rect(0, 0, 320, 408));
        window->addSubview(canvas);
        canvas->setOriginalStickerScale(1);
        canvas->createNewLayerWithImage_atPoint_animation(editorstage::quadrantImage(40, 20), Point(160, 200), false);
        layer = canvas->stickerLayers().back();
        A::setString(*layer, A::kType, std::string(A::kTypeStamp));
        canvas->selectLayer(layer);
        panel = SPXStaticStickerDetailMenuView::create(Rect(0, 428, 320, 140), canvas, nullptr);
        panel->setDelegate(owner);
        window->addSubview(panel);
    }
    // Queued image work is drained before the panel and canvas go, so none of it runs while they
    // are being torn down. The null check covers a set-up that stopped before the panel was made.
    void TearDown() override {
        if (panel) panel->stampManualHelper()->waitAllOperationFinished();
        panel.reset();
        canvas.reset();
        EditorUITest::TearDown();
    }
    // Opens the panel and fills the change record as the owner does once the layer is lifted.
    void open() {
        // Neither animated nor asked to release ignored events, so the layer is already in its
        // adjustment place when the next lines read it. The record has to be filled after this
        // call and the opening, or it would hold the transform from before the lift.
        canvas->goToAdjustmentLayer_isRequireReleaseIgnoringEvent(false, false);
        panel->openStampDetailAdjustment();
        panel->changeTransform = layer->transform();
        panel->changeAdjustmentTransform = layer->transform();
        panel->changeHue = A::floatValue(*layer, A::kHue);
        panel->changeSaturation = A::floatValue(*layer, A::kSaturation);
        panel->changeBrightness = A::floatValue(*layer, A::kBrightness);
        panel->changeTransparency = layer->opacity();
        panel->changeFlip = panel->imageFlipButton()->isSelected();
        waitForPreview();
    }
    // Turns the main run loop until the reset button is enabled. The ASSERT only leaves this
    // helper: on a timeout the test is marked failed but the caller carries on.
    void waitForPreview() {
        ASSERT_TRUE(platform::dispatch::RunLoop::main().runUntil([this] { return panel->isResetButtonEnabled(); }, snapora::testing::kHangLimit));
    }
    // Sets the value and reports the change by hand. The button must go off within the call
    // itself; otherwise the wait would return at once on the state left by the preview before.
    void slide(const std::shared_ptr<SPXPinSlider>& slider, float value) {
        slider->setValue(value);
        panel->changeStampBHST();
        EXPECT_FALSE(panel->isResetButtonEnabled());
        waitForPreview();
    }
    // One pixel in from the corner, which is enough to tell the picture from its mirror image.
    std::uint32_t topLeft() const { return layer->contents()->pixelAt(1, 1); }

    std::shared_ptr<SPXStickerCanvas> canvas;
    std::shared_ptr<platform::ui::Layer> layer;
    std::shared_ptr<SPXStaticStickerDetailMenuView> panel;
    std::shared_ptr<Owner> owner = std::make_shared<Owner>();
};

TEST_F(SPXStaticStickerDetailMenuViewTest, TransparencyPreviewsTruncatedAndCommitsExactly) {
    open();
    EXPECT_EQ(owner->calls, std::vector<std::string>{"opening"});
    EXPECT_EQ(canvas->selectingDetailLayer(), layer);
    EXPECT_FALSE(panel->isStampManualChanged());

    // Transparency is the complement of opacity in percent: 40 gives 1 - 40/100 = 0.6. The next
    // slide to 40.5 is cut to 40 for the preview, so the opacity stays 0.6.
    slide(panel->transparencySlider(), 40);
    EXPECT_FLOAT_EQ(layer->opacity(), 0.6f);
    EXPECT_TRUE(panel->manualCloseButton()->isSelected());  // the close button shows the change
    slide(panel->transparencySlider(), 40.5f);
    EXPECT_FLOAT_EQ(layer->opacity(), 0.6f);
    slide(panel->hueSlider(), 37.8f);
    EXPECT_NE(topLeft(), kRed);  // the preview is the recoloured copy
    panel->saveStampDetailAdjustment();
    // Saving uses the slider's full value: 1 - 40.5/100 = 0.595, where the preview showed 0.6. The
    // hue is likewise stored as 37.8.
    EXPECT_FLOAT_EQ(layer->opacity(), 0.595f);
    EXPECT_FLOAT_EQ(A::floatValue(*layer, A::kHue), 37.8f);
    EXPECT_FALSE(A::boolValue(*layer, A::kFlip));
    EXPECT_EQ(owner->calls.back(), "saving");

    // Reopening reads the transparency back from the opacity.
    layer->setOpacity(0.6f);
    panel->openStampDetailAdjustment();
    // (1 - 0.6) * 100 = 40, compared with a tolerance because 0.6 is not exact as a float. The hue
    // comes from the attribute stored by the save.
    EXPECT_NEAR(panel->transparencySlider()->value(), 40, 1e-4);
    EXPECT_NEAR(panel->hueSlider()->value(), 37.8f, 1e-4);
    waitForPreview();
}

TEST_F(SPXStaticStickerDetailMenuViewTest, FlipTurnsTheLayerAndClosingBakesMirroredContents) {
    open();
    panel->tapStampImageFlipButton();
    EXPECT_TRUE(panel->imageFlipButton()->isSelected());
    // A half turn about the vertical axis negates the z axis, so m33 tells a turned layer (-1)
    // from an unturned one (1) while the bitmap is still the original.
    EXPECT_FLOAT_EQ(layer->transform().m33, -1);
    EXPECT_FLOAT_EQ(layer->zPosition(), 1818);
    EXPECT_EQ(topLeft(), kRed);  // only turned so far

    platform::ui::Application::sharedApplication().beginIgnoringInteractionEvents();
    panel->closeStickerManualView(false);
    platform::ui::Application::sharedApplication().endIgnoringInteractionEvents();
    // The turn moves into the pixels: the transform is upright again, the corner has changed
    // colour and kFlip remembers that the contents are mirrored.
    EXPECT_FLOAT_EQ(layer->transform().m33, 1);
    EXPECT_EQ(topLeft(), kGreen);  // mirrored left-right
    EXPECT_TRUE(A::boolValue(*layer, A::kFlip));

    // Reopened, the flip button is on and the preview starts from the mirrored original.
    open();
    EXPECT_TRUE(panel->imageFlipButton()->isSelected());
    EXPECT_EQ(topLeft(), kGreen);
    // Two flips leave m33 as it was: nothing is baked and the attribute stays.
    panel->tapStampImageFlipButton();
    // m33 goes 1, -1, 1 over the two taps, so closing sees no turn to bake.
    panel->tapStampImageFlipButton();
    EXPECT_FLOAT_EQ(layer->transform().m33, 1);
    panel->closeStickerManualView(false);
    EXPECT_EQ(topLeft(), kGreen);
    EXPECT_TRUE(A::boolValue(*layer, A::kFlip));
}

TEST_F(SPXStaticStickerDetailMenuViewTest, CancelRestoresTheAttributesAndResetReturnsToTheOriginal) {
    // Set before open() and away from the defaults, so a cancel that fell back to 0 and 1 instead
    // of the starting values would be caught.
    A::setFloat(*layer, A::kSaturation, 20);
    layer->setOpacity(0.5f);
    open();
    slide(panel->saturationSlider(), -12.9f);
    slide(panel->transparencySlider(), 10);
    panel->closeStampDetailAdjustment();
    EXPECT_EQ(owner->calls.back(), "closing");
    EXPECT_FLOAT_EQ(A::floatValue(*layer, A::kSaturation), 20);
    EXPECT_FLOAT_EQ(layer->opacity(), 0.5f);

    panel->tapStampImageFlipButton();
    // Reset goes further back than cancel: to saturation 0 and opacity 1, not to the 20 and 0.5
    // the panel was opened with.
    panel->tapStampManualResetButton();
    EXPECT_FLOAT_EQ(layer->opacity(), 1);
    EXPECT_FLOAT_EQ(A::floatValue(*layer, A::kSaturation), 0);
    EXPECT_FALSE(A::boolValue(*layer, A::kFlip));
    EXPECT_FALSE(panel->imageFlipButton()->isSelected());
    EXPECT_FLOAT_EQ(layer->transform().m33, 1);  // turned back
    EXPECT_EQ(topLeft(), kRed);
    EXPECT_FLOAT_EQ(panel->saturationSlider()->value(), 0);
    EXPECT_FALSE(panel->isStampManualChanged());

    // A reset while a preview is pending is ignored.
    slide(panel->brightnessSlider(), 30);
    // Bypasses slide(), which would wait for the preview. The reset therefore arrives while the
    // button is still off, and the slider keeps 50 instead of going to 0.
    panel->brightnessSlider()->setValue(50);
    panel->changeStampBHST();
    panel->tapStampManualResetButton();
    EXPECT_FLOAT_EQ(panel->brightnessSlider()->value(), 50);
    waitForPreview();
}

TEST_F(SPXStaticStickerDetailMenuViewTest, ClosingUnchangedPutsTheLayerBackExactly) {
    open();
    // Kept as a pointer, so the comparison after saving asks for the same bitmap object, not
    // merely equal pixels.
    const auto contents = layer->contents();
    slide(panel->hueSlider(), 0);  // a re-render of unchanged values
    panel->saveStampDetailAdjustment();
    EXPECT_EQ(layer->contents(), contents);
    EXPECT_FLOAT_EQ(layer->opacity(), 1);
    canvas->setStickerImage(nullptr);
    // A scale unlike the recorded one marks the layer's present place; writing the record back
    // would show as another m11.
    layer->setTransform(Transform3D::makeScale(0.5f, 0.5f, 1));
    panel->updateStampDetailValue();  // nothing changed: the place stays as the canvas left it
    EXPECT_FLOAT_EQ(layer->transform().m11, 0.5f);
}

}  // namespace
