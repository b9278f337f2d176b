// The one selection across albums: limits (with a collage's photos), single picks, unusable
// photos, the finished order, and photos dropped when they leave the library.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "support/AlertTexts.h"
#include "GalleryFixtures.h"
#include "support/Waits.h"
#include "gallery/SPXGalleryHelper.h"
#include "gallery/SPXGalleryLocaleManager.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"
#include "ui/SPXCustomAlertView.h"
#include "gallery/SPXGalleryAssetsSelectionManager.h"
#include "gallery/SPXGalleryConfigManager.h"
#include "gallery/SPXGalleryImagePickerDelegate.h"
#include "gallery/SPXGalleryMediaInfo.h"

namespace {

using gallerytest::wrap;

class RecordingPickerDelegate : public SPXGalleryImagePickerDelegate {
public:
    void galleryImagePickerController_didFinishPickingMediaWithInfos(Picker*, const MediaInfos& infos) override {
        finished.push_back(infos);
    }
    void galleryImagePickerController_shareImage(Picker*, const std::shared_ptr<platform::graphics::Image>&) override {}
    void galleryImagePickerControllerDidCancel(Picker*) override {}
    void galleryImagePickerControllerDidReachMaxLimit(Picker*) override { ++limits; }
    std::vector<MediaInfos> finished;
    int limits = 0;
};

class SPXGallerySelectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        SPXGalleryConfigManager::resetForTesting();
        SPXGalleryAssetsSelectionManager::resetForTesting();
        delegate = std::make_shared<RecordingPickerDelegate>();
        config = std::make_shared<SPXGalleryConfig>();
        config->setPickerDelegate(delegate);
        SPXGalleryConfigManager::sharedInstance()->setConfig(config);
        manager = SPXGalleryAssetsSelectionManager::sharedInstance();
        // These photos exist only in memory: there is no picture to decode, and the rules under
        // test are the selection's. (The screens' tests pick from real files.)
        SPXGalleryAssetsSelectionManager::setOpenCheckForTesting([](const SPXAsset&) { return true; });
    }
    void TearDown() override {
        SPXGalleryAssetsSelectionManager::setOpenCheckForTesting(nullptr);
        SPXGalleryConfigManager::resetForTesting();
        SPXGalleryAssetsSelectionManager::resetForTesting();
    }
    std::vector<std::string> finishedIds() {
        std::vector<std::string> ids;
        for (const auto& info : delegate->finished.back()) {
            const auto& photo = std::static_pointer_cast<SPXGalleryMediaInfo>(info)->spxAsset()->originalAsset();
            ids.push_back(photo ? photo->localIdentifier() : "shot");
        }
        return ids;
    }
    void multi(std::uint32_t max) {
        config->setCanMultiSelect(true);
        config->setMaxSelectCount(max);
    }
    std::vector<std::string> selectedIds() const {
        std::vector<std::string> ids;
        for (const auto& a : manager->selectedAssets()) ids.push_back(a->originalAsset()->localIdentifier());
        return ids;
    }

    std::shared_ptr<RecordingPickerDelegate> delegate;
    std::shared_ptr<SPXGalleryConfig> config;
    std::shared_ptr<SPXGalleryAssetsSelectionManager> manager;
};

TEST_F(SPXGallerySelectionTest, CollagePhotosCountAgainstTheLimit) {
    multi(9);
    auto collage = std::make_shared<SPXGalleryCollageInfo>();
    for (int i = 0; i < 7; ++i) collage->prevSelectedAssets.push_back(wrap("c" + std::to_string(i)));
    manager->setCollageInfo(collage);
    auto a = wrap("a", "TRIPS"), b = wrap("b", "PETS"), c = wrap("c", "TRIPS");
    EXPECT_TRUE(manager->toggleSelectionOfAsset_fromPicker(a, nullptr));
    EXPECT_TRUE(manager->toggleSelectionOfAsset_fromPicker(b, nullptr));
    EXPECT_EQ(delegate->limits, 0);
    EXPECT_FALSE(manager->toggleSelectionOfAsset_fromPicker(c, nullptr));
    EXPECT_EQ(delegate->limits, 1);
    EXPECT_FALSE(c->isSelected());
    EXPECT_TRUE(a->isSelected());

    // Unticking frees a place.
    EXPECT_TRUE(manager->toggleSelectionOfAsset_fromPicker(a, nullptr));
    EXPECT_FALSE(a->isSelected());
    EXPECT_TRUE(manager->toggleSelectionOfAsset_fromPicker(c, nullptr));
    EXPECT_EQ(selectedIds(), (std::vector<std::string>{"b", "c"}));

    // A freshly made object of a ticked photo gets its mark; one of another list does not.
    auto again = wrap("c", "TRIPS"), elsewhere = wrap("c", std::nullopt);
    manager->fixStateOfAsset(again);
    manager->fixStateOfAsset(elsewhere);
    EXPECT_TRUE(again->isSelected());
    EXPECT_FALSE(elsewhere->isSelected());
    EXPECT_EQ(manager->numberOfSelectedAssetsInAssetCollection(*gallerytest::album("TRIPS", "Trips")), 1u);
    EXPECT_EQ(manager->numberOfSelectedAssetsInAssetCollection(SPXAssetCollection()), 0u);
}

TEST_F(SPXGallerySelectionTest, SinglePickReplacesAndUnusablePhotosAreRefused) {
    EXPECT_TRUE(manager->toggleSelectionOfAsset_fromPicker(wrap("a"), nullptr));
    auto b = wrap("b");
    EXPECT_TRUE(manager->toggleSelectionOfAsset_fromPicker(b, nullptr));
    EXPECT_EQ(selectedIds(), (std::vector<std::string>{"b"}));
    EXPECT_FALSE(b->isSelected());

    for (auto [w, h] : std::vector<std::pair<int, int>>{{0, 0}, {0, 300}, {300, 0}}) {
        EXPECT_FALSE(manager->toggleSelectionOfAsset_fromPicker(wrap("z", std::nullopt, w, h), nullptr)) << w << "x" << h;
    }
    EXPECT_FALSE(manager->toggleSelectionOfAsset_fromPicker(nullptr, nullptr));
    EXPECT_FALSE(manager->toggleSelectionOfAsset_fromPicker(std::make_shared<SPXAsset>(), nullptr));
    EXPECT_EQ(selectedIds(), (std::vector<std::string>{"b"}));
}

TEST_F(SPXGallerySelectionTest, UntickingAPhotoNotInTheSelectionKeepsItsMark) {
    multi(9);
    auto stray = wrap("s", "TRIPS");
    stray->setSelected(true);
    EXPECT_TRUE(manager->toggleSelectionOfAsset_fromPicker(stray, nullptr));
    EXPECT_TRUE(stray->isSelected());
    EXPECT_TRUE(manager->selectedAssets().empty());
}

TEST_F(SPXGallerySelectionTest, FinishHandsCollagePhotosFirstThenStartsAfresh) {
    multi(9);
    auto collage = std::make_shared<SPXGalleryCollageInfo>();
    collage->prevSelectedAssets = {wrap("c0"), wrap("c1")};
    manager->setCollageInfo(collage);
    manager->toggleSelectionOfAsset_fromPicker(wrap("b", "PETS"), nullptr);
    manager->toggleSelectionOfAsset_fromPicker(wrap("a", "TRIPS"), nullptr);
    EXPECT_TRUE(manager->finishPickingFromPicker(nullptr));
    ASSERT_EQ(delegate->finished.size(), 1u);
    std::vector<std::string> order;
    for (const auto& info : delegate->finished[0])
        order.push_back(std::static_pointer_cast<SPXGalleryMediaInfo>(info)->spxAsset()->originalAsset()->localIdentifier());
    EXPECT_EQ(order, (std::vector<std::string>{"c0", "c1", "b", "a"}));
    EXPECT_TRUE(manager->selectedAssets().empty());
    EXPECT_EQ(manager->collageInfo(), nullptr);

    // Without a delegate nothing is sent, but the pick still starts afresh.
    config->setPickerDelegate(nullptr);
    manager->toggleSelectionOfAsset_fromPicker(wrap("x", "TRIPS"), nullptr);
    EXPECT_TRUE(manager->finishPickingFromPicker(nullptr));
    EXPECT_EQ(delegate->finished.size(), 1u);
    EXPECT_TRUE(manager->selectedAssets().empty());
}

TEST_F(SPXGallerySelectionTest, RemovedPhotosLeaveBySameListOrBySamePhoto) {
    multi(9);
    manager->toggleSelectionOfAsset_fromPicker(wrap("p1", "TRIPS"), nullptr);
    manager->toggleSelectionOfAsset_fromPicker(wrap("p2", "TRIPS"), nullptr);
    manager->toggleSelectionOfAsset_fromPicker(wrap("p3", "PETS"), nullptr);
    manager->toggleSelectionOfAsset_fromPicker(wrap("p4"), nullptr);

    // An album's removal matches its own list's objects only.
    auto pets = gallerytest::album("PETS", "Pets");
    manager->deselectAsset_inAssetCollection(wrap("p1", "PETS"), *pets);
    EXPECT_EQ(selectedIds(), (std::vector<std::string>{"p1", "p2", "p3", "p4"}));
    // All photos and recently added match the library photo, whatever list it was ticked in.
    SPXAssetCollection roll;
    manager->deselectAsset_inAssetCollection(wrap("p1"), roll);
    auto recent = gallerytest::album("RECENT", "Recent", platform::photos::AssetCollectionType::SmartAlbum, 206);
    manager->deselectAsset_inAssetCollection(wrap("p3", "RECENT"), *recent);
    EXPECT_EQ(selectedIds(), (std::vector<std::string>{"p2", "p4"}));

    // A list that no longer holds a photo drops it.
    auto trips = gallerytest::filled(gallerytest::album("TRIPS", "Trips"), "unused", 0);
    trips->setAssets(SPXAssetCollection::Assets{wrap("p2", "TRIPS"), wrap("p9", "TRIPS")});
    manager->deselectAssetsIfNeededWithCurrentAssets_inAssetCollection({wrap("p9", "TRIPS")}, *trips);
    EXPECT_EQ(selectedIds(), (std::vector<std::string>{"p4"}));

    manager->toggleSelectionOfAsset_fromPicker(wrap("p5", "TRIPS"), nullptr);
    manager->deselectAllAssetsInAssetCollection(*gallerytest::album("TRIPS", "Trips"));
    EXPECT_EQ(selectedIds(), (std::vector<std::string>{"p4"}));
}

// The collage's photos are its chosen ones: shown ticked in whichever list shows them (the
// collage keeps them without their album), ticked again without a second copy, and let go by an
// untick. A camera shot of the collage, with no library photo behind it, matches none.
TEST_F(SPXGallerySelectionTest, TheCollagesPhotosAreTickedAndNeverAddedTwice) {
    multi(9);
    auto collage = std::make_shared<SPXGalleryCollageInfo>();
    collage->prevSelectedAssets = {wrap("x"), std::make_shared<SPXAsset>(), wrap("y")};
    manager->setCollageInfo(collage);

    auto xInAlbum = wrap("x", "TRIPS"), xInAll = wrap("x"), other = wrap("z");
    for (const auto& shown : {xInAlbum, xInAll, other}) manager->fixStateOfAsset(shown);
    EXPECT_TRUE(xInAlbum->isSelected());
    EXPECT_TRUE(xInAll->isSelected());
    EXPECT_FALSE(other->isSelected());

    // A tick on an object not yet marked ticks it and adds nothing.
    auto xInPets = wrap("x", "PETS");
    EXPECT_TRUE(manager->toggleSelectionOfAsset_fromPicker(xInPets, nullptr));
    EXPECT_TRUE(xInPets->isSelected());
    EXPECT_TRUE(manager->selectedAssets().empty());

    // Unticking y lets it go from the collage; z is added once.
    auto yInAll = wrap("y");
    manager->fixStateOfAsset(yInAll);
    EXPECT_TRUE(manager->toggleSelectionOfAsset_fromPicker(yInAll, nullptr));
    EXPECT_FALSE(yInAll->isSelected());
    EXPECT_TRUE(manager->toggleSelectionOfAsset_fromPicker(other, nullptr));
    manager->finishPickingFromPicker(nullptr);
    ASSERT_EQ(delegate->finished.size(), 1u);
    EXPECT_EQ(finishedIds(), (std::vector<std::string>{"x", "shot", "z"}));
}

// A photo with no verdict yet is judged off the main thread: the tick answers at once and the
// main loop goes on while the decode is held back; the photo is ticked (or refused with the
// reason) only when the verdict arrives, a second tap meanwhile starts no second decode, and
// the verdict is kept for the next tick.
TEST_F(SPXGallerySelectionTest, ATickOfAPhotoNotYetJudgedWaitsForItsVerdictWithoutHoldingTheMainLoop) {
    platform::ui::Application::sharedApplication().resetForTesting();
    auto window = std::make_shared<platform::ui::Window>();
    window->makeKeyAndVisible();
    SPXGalleryAssetsSelectionManager::setOpenCheckForTesting(nullptr);
    struct Gate {
        std::mutex mutex;
        std::condition_variable changed;
        bool open = false;
        int decodes = 0;
    };
    for (const bool openable : {true, false}) {
        SCOPED_TRACE(openable ? "openable" : "cannot be opened");
        SPXGalleryHelper::forgetOpenVerdicts();
        SPXCustomAlertView::hideAllCustomAlertView();
        multi(9);
        auto gate = std::make_shared<Gate>();
        SPXGalleryHelper::setOpenDecoderForTesting([gate, openable](const SPXGalleryHelper::ObjectPtr&) {
            std::unique_lock lock(gate->mutex);
            ++gate->decodes;
            // Bounded only so that a judgement made on the main thread fails the test, not hangs it.
            gate->changed.wait_for(lock, snapora::testing::kHangTime, [&] { return gate->open; });
            return openable;
        });
        auto photo = wrap(openable ? "held-good" : "held-cut");
        int heard = 0;
        bool accepted = !openable;
        EXPECT_FALSE(manager->toggleSelectionOfAsset_fromPicker(photo, nullptr, [&](bool taken) {
            ++heard;
            accepted = taken;
        }));
        EXPECT_FALSE(photo->isSelected());
        EXPECT_TRUE(manager->isJudgingAsset(*photo));
        bool otherWork = false;
        platform::dispatch::DispatchQueue::main()->async([&] { otherWork = true; });
        ASSERT_TRUE(snapora::testing::runUntil([&] { return otherWork; })) << "the main loop was held by the decode";
        EXPECT_EQ(heard, 0);
        EXPECT_FALSE(manager->toggleSelectionOfAsset_fromPicker(photo, nullptr)) << "a tap while judging";
        {
            std::lock_guard lock(gate->mutex);
            gate->open = true;
        }
        gate->changed.notify_all();
        ASSERT_TRUE(snapora::testing::runUntil([&] { return heard > 0; }));
        EXPECT_EQ(heard, 1);
        EXPECT_EQ(accepted, openable);
        EXPECT_EQ(photo->isSelected(), openable);
        EXPECT_EQ(manager->selectedAssets().size(), openable ? 1u : 0u);
        EXPECT_FALSE(manager->isJudgingAsset(*photo));
        const auto told = SPXGalleryLocaleManager::localizedStringForKey("gallery_photo_cannot_be_opened");
        EXPECT_EQ(snapora::testing::shownAlertTexts(),
                  openable ? std::vector<std::string>{} : std::vector<std::string>{told.value_or("")});
        // Known now: the next tap answers at once (an untick, or the same refusal), no new decode.
        if (openable) EXPECT_TRUE(manager->toggleSelectionOfAsset_fromPicker(photo, nullptr));
        else EXPECT_FALSE(manager->toggleSelectionOfAsset_fromPicker(photo, nullptr));
        EXPECT_FALSE(photo->isSelected());
        EXPECT_FALSE(manager->isJudgingAsset(*photo));
        EXPECT_EQ(gate->decodes, 1);
        SPXGalleryHelper::setOpenDecoderForTesting(nullptr);
        manager->resetSelectedAssets();
    }
    SPXCustomAlertView::hideAllCustomAlertView();
    platform::ui::Application::sharedApplication().resetForTesting();
}

}  // namespace
