// The grid canvas: slots following the layout, photos placed and dropped, frames dealt at
// random, the latest redraw only, and the change test against the editor's snapshot.
#include <gtest/gtest.h>

#include <set>

#include "collage/canvas/SPXCollageGridCanvas.h"
#include "collage/model/SPXCollageGridFactory.h"
#include "collage/model/SPXCollageImageModel.h"
#include "collage/model/SPXCollagePropertyManager.h"
#include "editkit/SPXImageEditChangeManager.h"
#include "foundation/UIColorColorSpaces.h"
#include "platform/dispatch/Clock.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/RandomSource.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Application.h"
#include "support/Waits.h"

namespace {

using platform::graphics::Rect;
using ModelPtr = std::shared_ptr<SPXCollageImageModel>;

// Each test gets its own factory, manager and canvas, wired together on a manual clock and a
// seeded random source. The usual path is to pick a layout on the manager, call
// adjustAreaCountSize so the canvas matches its slot count, then place photos or redraw. The
// canvas does not follow a layout change until that call, so the order matters. Redraws finish on
// the main run loop, which a test has to turn itself.
class SPXCollageGridCanvasTest : public ::testing::Test {
protected:
    // The shared application object and the random source outlive a test, so both are put back to
    // a known state here; otherwise an earlier test's ignored touches or draws could change this
    // one's result.
    void SetUp() override {
        platform::dispatch::Clock::setClock(clock);
        platform::ui::Application::sharedApplication().resetForTesting();
        platform::foundation::seedRandomSourceForTesting(11);
        factory = std::make_shared<SPXCollageGridFactory>();
        manager = std::make_shared<SPXCollagePropertyManager>();
        manager->setGridFactory(factory);
        manager->setCollageCanvasSize({300, 300});
        canvas = SPXCollageGridCanvas::canvas({0, 0, 300, 300});
        canvas->setPropertyManager(manager);
    }

    // The layout of that slot count (the app's file has a section for every count).
    void useLayoutWithSlots(int count) {
        // Section 0 holds the free layout and section 1 the two-slot layouts, so the section is
        // the count less one: 4 slots are at {3, 0}.
        manager->setLayoutPreDefineSetAtIndex({count - 1, 0});
        // A failed ASSERT in a helper returns only from the helper; the calling test goes on and
        // has the failure recorded.
        ASSERT_EQ(manager->numberOfArea(), static_cast<std::size_t>(count));
    }

    // Every call builds a new model, so tests can tell photos apart by pointer although their
    // pixels are the same.
    static ModelPtr photo() {
        auto model = std::make_shared<SPXCollageImageModel>();
        model->setImageForSave(platform::graphics::Image::imageWithCGImage(
            platform::graphics::Bitmap::createFilled(40, 30, 0xff808080u)));
        return model;
    }

    // Turns the main run loop until the completion sets the flag, with the hang limit as the way
    // out if it is not called.
    void redrawNow() {
        bool done = false;
        canvas->redrawAllArea_adjustFrame_resetImagePosition_resetImageRotate_completion(false, false, false, true,
                                                                                      [&] { done = true; });
        platform::dispatch::RunLoop::main().runUntil([&] { return done; }, snapora::testing::kHangLimit);
        ASSERT_TRUE(done);
    }

    std::shared_ptr<platform::dispatch::ManualClock> clock = std::make_shared<platform::dispatch::ManualClock>();
    std::shared_ptr<SPXCollageGridFactory> factory;
    std::shared_ptr<SPXCollagePropertyManager> manager;
    std::shared_ptr<SPXCollageGridCanvas> canvas;
};

// Photos in slots 0 and 2 leave 1 and 3 empty, so going from 4 slots to 2 costs no photo. The
// second half fills all four slots, so the same step has to give photos up.
TEST_F(SPXCollageGridCanvasTest, FewerFramesRemoveEmptySlotsFirstThenTheLastOnes) {
    useLayoutWithSlots(4);
    canvas->adjustAreaCountSize();
    const auto a = photo(), b = photo(), c = photo(), d = photo();
    canvas->addImageModels_atLayerIndex_animated({a}, 0, false);
    canvas->addImageModels_atLayerIndex_animated({c}, 2, false);
    // The layers are held to show that the survivors are the same objects moved up, with old slot
    // 2 now at index 1, and not rebuilt ones.
    const auto slot0 = canvas->imageLayerAtIndex(0), slot2 = canvas->imageLayerAtIndex(2);

    useLayoutWithSlots(2);
    EXPECT_TRUE(canvas->adjustAreaCountSize().empty()) << "only the empty slots 3 and 1 go";
    EXPECT_EQ(canvas->imageLayerAtIndex(0), slot0);
    EXPECT_EQ(canvas->imageLayerAtIndex(1), slot2);

    useLayoutWithSlots(4);
    canvas->adjustAreaCountSize();
    // Index -1 chooses no slot, so the two photos go to the slots that are empty, which makes all
    // four full.
    canvas->addImageModels_atLayerIndex_animated({b, d}, -1, false);
    const auto inOrder = canvas->allImageModels();
    ASSERT_EQ(inOrder.size(), 4u);
    useLayoutWithSlots(2);
    // The returned list holds the photos that lost their slot, in order of removal: the last slot
    // first, then the one before it.
    EXPECT_EQ(canvas->adjustAreaCountSize(), (std::vector<ModelPtr>{inOrder[3], inOrder[2]}));
    EXPECT_EQ(canvas->numberOfSlots(), 2u);
}

TEST_F(SPXCollageGridCanvasTest, NewSlotsGetTheirOwnColoursAndFramesAreDealtAtRandom) {
    // Growing from 2 to 4 mixes kept slots with new ones, so a new colour must differ from those
    // already on the canvas as well as from the other new one.
    useLayoutWithSlots(2);
    canvas->adjustAreaCountSize();
    useLayoutWithSlots(4);
    canvas->adjustAreaCountSize();
    std::set<std::string> frames;
    for (std::size_t i = 0; i < 4; ++i) {
        const auto slot = canvas->imageLayerAtIndex(i);
        frames.insert(slot->frameId());
        for (std::size_t j = 0; j < i; ++j)
            EXPECT_FALSE(UIColorColorSpaces::isEqualToColor(*slot->emptyColor(),
                                                            *canvas->imageLayerAtIndex(j)->emptyColor()));
    }
    std::set<std::string> layoutFrames;
    for (std::size_t i = 0; i < 4; ++i) layoutFrames.insert(manager->frameIdAtIndex(i));
    // Four slots matching the layout's four ids as a set means each frame was dealt once; a frame
    // dealt twice would leave another one out.
    EXPECT_EQ(frames, layoutFrames);

    // The same layout dealt again: no slot keeps its frame.
    std::vector<std::string> before;
    for (std::size_t i = 0; i < 4; ++i) before.push_back(canvas->imageLayerAtIndex(i)->frameId());
    // The slot count is unchanged here, so this call only deals. The check is made slot by slot,
    // and a shuffle that left a single frame in place would fail it.
    canvas->adjustAreaCountSize();
    for (std::size_t i = 0; i < 4; ++i) EXPECT_NE(canvas->imageLayerAtIndex(i)->frameId(), before[i]);
}

TEST_F(SPXCollageGridCanvasTest, PhotosFillTheChosenSlotThenTheEmptyOnesAndTheRestIsDropped) {
    useLayoutWithSlots(4);
    canvas->adjustAreaCountSize();
    const auto first = photo();
    canvas->addImageModels_atLayerIndex_animated({first}, 0, false);
    const auto a = photo(), b = photo(), c = photo(), extra = photo();
    // Starting at slot 1, a, b and c take slots 1, 2 and 3. Slot 0 is occupied and keeps its
    // photo, so the fourth photo has no place and is dropped.
    canvas->addImageModels_atLayerIndex_animated({a, b, c, extra}, 1, true);
    EXPECT_EQ(canvas->allImageModels(), (std::vector<ModelPtr>{first, a, b, c}));
    EXPECT_TRUE(canvas->imageLayerAtIndex(3)->animationForKey("positionAnimation"));
    // Slot 0 was filled earlier without animation, and the animated call must not animate a slot
    // it did not fill.
    EXPECT_FALSE(canvas->imageLayerAtIndex(0)->animationForKey("positionAnimation"));

    canvas->removeImageWithImageModels({b});
    EXPECT_EQ(canvas->numberOfImage(), 3u);
    // Removing a photo empties its slot but keeps the slot, so the later photo stays at index 3.
    EXPECT_EQ(canvas->imageLayerAtIndex(2)->imageModel(), nullptr);
    canvas->removeAllImages();
    EXPECT_EQ(canvas->numberOfImage(), 0u);
}

TEST_F(SPXCollageGridCanvasTest, OnlyTheLatestRedrawRunsAndTouchesWaitForIt) {
    useLayoutWithSlots(2);
    canvas->adjustAreaCountSize();
    bool firstRan = false, secondRan = false;
    // Both redraws are requested before the loop turns, so the second replaces the first while it
    // is still pending, and the first completion is never called.
    canvas->redrawAllArea_adjustFrame_resetImagePosition_resetImageRotate_completion(false, false, false, true,
                                                                                  [&] { firstRan = true; });
    canvas->redrawAllArea_adjustFrame_resetImagePosition_resetImageRotate_completion(true, false, false, true,
                                                                                  [&] { secondRan = true; });
    EXPECT_EQ(canvas->imageLayerAtIndex(0)->baseFrame(), (Rect{}));  // nothing before the loop turns
    auto& application = platform::ui::Application::sharedApplication();
    bool ignoredWhileAnimating = false;
    platform::dispatch::RunLoop::main().runUntil(
        [&] {
            // The flag is sampled each time the condition is polled and kept with |=, because
            // touches are accepted again by the time the redraw has completed.
            ignoredWhileAnimating |= application.isIgnoringInteractionEvents();
            return secondRan;
        },
        snapora::testing::kHangLimit);
    EXPECT_TRUE(secondRan);
    EXPECT_FALSE(firstRan);
    EXPECT_TRUE(ignoredWhileAnimating);
    EXPECT_FALSE(application.isIgnoringInteractionEvents());
    const auto frameId = canvas->imageLayerAtIndex(0)->frameId();
    // The base frame is the slot's rectangle widened by one point on every side: a rectangle at
    // (0, 0) of 150 x 300 would give (-1, -1, 152, 302).
    const Rect expected = manager->rectOfFrame(frameId);
    EXPECT_EQ(canvas->imageLayerAtIndex(0)->baseFrame(),
              (Rect{expected.origin.x - 1, expected.origin.y - 1, expected.size.width + 2, expected.size.height + 2}));
}

TEST_F(SPXCollageGridCanvasTest, ChangeTestComparesEverySlotExactly) {
    useLayoutWithSlots(3);
    canvas->adjustAreaCountSize();
    redrawNow();
    // Two photos in three slots leave slot 2 empty, so the comparison covers both kinds of slot.
    canvas->addImageModels_atLayerIndex_animated({photo(), photo()}, -1, false);
    SPXImageEditChangeManager snapshot;
    EXPECT_TRUE(canvas->isImageChanged(snapshot)) << "no entry counts as changed";
    for (std::size_t i = 0; i < canvas->numberOfSlots(); ++i) {
        const auto slot = canvas->imageLayerAtIndex(i);
        // This snapshot is keyed by frame id, and a slot whose frame has no entry counts as
        // changed.
        snapshot.collageImageModelList[slot->frameId()] = slot->metaData();
    }
    EXPECT_FALSE(canvas->isImageChanged(snapshot));

    const auto photoLayer = canvas->imageLayerAtIndex(1)->imageHandlingLayer();
    const auto position = photoLayer->position();
    // A shift of a hundredth of a point must already count; putting the exact position back makes
    // the canvas unchanged again.
    photoLayer->setPosition({position.x + 0.01f, position.y});
    EXPECT_TRUE(canvas->isImageChanged(snapshot));
    photoLayer->setPosition(position);
    EXPECT_FALSE(canvas->isImageChanged(snapshot));
    canvas->imageLayerAtIndex(2)->setEmptyColor(platform::graphics::Color::white(1));
    EXPECT_TRUE(canvas->isImageChanged(snapshot)) << "an empty slot compares its colour";
}

TEST_F(SPXCollageGridCanvasTest, FixedOrderPutsSlotsInTheSnapshotsFrameOrder) {
    useLayoutWithSlots(3);
    canvas->adjustAreaCountSize();
    const auto a = photo(), b = photo();
    canvas->addImageModels_atLayerIndex_animated({a, b}, -1, false);
    std::map<std::string, SPXCollageImageMetaData> snapshot;
    // This snapshot is keyed by model id, and the frame ids run against the placing order: a has
    // "z" and b has "a", so b must come first. The slot without a photo stays behind both.
    snapshot[a->modelId()].frameId = "z";
    snapshot[b->modelId()].frameId = "a";
    canvas->changeFixedOrderedLayerFirst(snapshot);
    EXPECT_EQ(canvas->imageLayerAtIndex(0)->imageModel(), b);
    EXPECT_EQ(canvas->imageLayerAtIndex(1)->imageModel(), a);
    EXPECT_EQ(canvas->imageLayerAtIndex(2)->imageModel(), nullptr);
}

}  // namespace
