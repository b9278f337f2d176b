// The editor's stamp menu with a real canvas and recording doubles for the editor, the stamp
// tool, the picker, the histories, the gallery and the shape crop: the six picker results in
// their order, the sticker button, the photo-stamp road with its 200-pixel rule, and the trash
// with its clear-all prompt.
#include "decorations/SPXStaticStampMenuView.h"

#include <gtest/gtest.h>

#include "editor/SPXImageEditViewController.h"
#include "ui/SPXBaseNavigationController.h"

#include "catalogue/SPXCamStampModels.h"
#include "catalogue/SPXPostBrushHistory.h"
#include "catalogue/SPXPostStampHistory.h"
#include "crop/SPXBorderViewController.h"
#include "crop/SPXImageShapeCropViewController.h"
#include "decorations/SPXPostShopViewController.h"
#include "decorations/SPXPostStampTableViewController.h"
#include "decorations/SPXStampIdNumber.h"
#include "decorations/SPXStickerCanvas.h"
#include "decorations/StampHistoryTestSupport.h"
#include "editkit/SPXImageEditContext.h"
#include "editor/EditorStageTestSupport.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXSettings.h"
#include "frames/SPXPostFrameTableViewController.h"
#include "frames/SPXStaticFrameController.h"
#include "net/TQDiskCache.h"
#include "platform/graphics/Bitmap.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "support/AlertTexts.h"
#include "support/TestSupport.h"
#include "ui/SPXActivityHUD.h"
#include "ui/SPXCustomAlertView.h"
#include "ui/SPXCustomSelectionTableView.h"

using platform::graphics::Bitmap;
using platform::graphics::Image;
using platform::graphics::Point;
using platform::graphics::Rect;
using platform::graphics::Size;
using Journal = std::shared_ptr<std::vector<std::string>>;

namespace spx_static_stamp_menu_view_test {

// Only the size matters to the tests: one bitmap pixel is one unit of image size, so picture(200,
// 200) reports Size(200, 200), which the 200-pixel rule depends on.
std::shared_ptr<Image> picture(int w, int h) { return Image::imageWithCGImage(Bitmap::createFilled(w, h, 0xff3366cc)); }

// Calls the base first so that its own call counts, read through count(), keep working, then adds
// the mode to the journal. The fixture gives the same journal to the editor, the tool and the
// canvas owner, which is how the order of calls across the three can be checked.
struct Editor : editorstage::RecordingEditor {
    Journal journal;
    void setEditMode(std::int32_t mode) override {
        RecordingEditor::setEditMode(mode);
        journal->push_back("mode " + std::to_string(mode));
    }
};

// Besides writing to the journal, it is the memory for the last border frame: the menu hands index
// and width over and asks for them again later.
struct Tool : SPXStaticStampMenuViewDelegate {
    Journal journal;
    std::int32_t frameIndex = 0;
    float frameWidth = 0;
    void checkCurrentMenu() override { journal->push_back("segment"); }
    void handleDrawButton() override { journal->push_back("draw"); }
    void handleUndoButton() override { journal->push_back("undo"); }
    void handleTrashButton() override { journal->push_back("trashed"); }
    void handleDidUpdateNewMark() override { journal->push_back("newMark"); }
    // Stores the values without a journal entry, so the exact journal comparisons are not
    // disturbed by the frame memory.
    void staticStampMenuView_willSaveImageShapeCropFrameAtIndex_width(SPXStaticStampMenuView*, std::int32_t index,
                                                                     float width) override {
        frameIndex = index;
        frameWidth = width;
    }
    std::int32_t previousSelectedImageShapeCropFrameIndex() override { return frameIndex; }
    float previousSelectedImageShapeCropFrameWidth() override { return frameWidth; }
};


// The canvas owner: notes each created layer with what the canvas had staged for it.
struct CanvasOwner : SPXStickerCanvasDelegate {
    Journal journal;
    // Weak, so the owner does not keep the canvas alive. SetUp must fill it before the first layer
    // is created, because the callback uses the locked pointer directly.
    std::weak_ptr<SPXStickerCanvas> canvas;
    void stickerCanvas_didCreateNewLayer(SPXStickerCanvas*, const LayerPtr& layer) override {
        auto c = canvas.lock();
        // Reads the kind and scale during the callback, while they still belong to this layer. The
        // text is cut and not rounded: 0.4 becomes "0.400000" and then "0.40", and two thirds
        // would read "0.66", so an expected "0.67" means the value really starts with 0.67.
        journal->push_back("create kind " + std::to_string(c->currentLayerType()) + " scale " +
                           std::to_string(c->originalStickerScale()).substr(0, 4));
        SPXStickerLayerAttributes::setString(*layer, SPXStickerLayerAttributes::kType, std::string("Stamp"));
    }
};

// Keeps the launch configuration instead of opening a gallery. The tests then play the gallery's
// part themselves by calling the menu's delegate methods with the infos they want.
struct Gallery : SPXGalleryController {
    Gallery() : SPXGalleryController(std::weak_ptr<SPXGalleryControllerDelegate>()) {}
    std::shared_ptr<SPXGalleryConfig> launched;
    bool savesState = false;
    std::shared_ptr<platform::ui::NavigationController> navigation = std::make_shared<platform::ui::NavigationController>();
    void launchGalleryWithConfig(const std::shared_ptr<SPXGalleryConfig>& config) override { launched = config; }
    void setShouldSaveLastState(bool flag) override { savesState = flag; }
    // Hands out the same navigation controller each time, so whatever the menu pushes after a pick
    // can be found on its stack.
    std::shared_ptr<platform::ui::NavigationController> imagePickerController() const override { return navigation; }
};

// The menu with the test's gallery door behind its Photo button.
class DoorMenu : public SPXStaticStampMenuView {
public:
    DoorMenu(const Rect& frame, const std::shared_ptr<SPXImageEditContext>& context, std::shared_ptr<Gallery> door)
        : SPXStaticStampMenuView(frame, context), door_(std::move(door)) {}

protected:
    // Ignores the delegate it is given and returns the one shared door, which lets a test compare
    // it with the menu's galleryController().
    std::shared_ptr<SPXGalleryController> newGalleryController(std::weak_ptr<SPXGalleryControllerDelegate>) override {
        return door_;
    }

private:
    std::shared_ptr<Gallery> door_;
};

// Two separate failures can be built with it: a null photo means the pick has no library asset,
// and a null screenImage means there is an asset whose picture could not be decoded.
struct MediaInfo : SPXGalleryMediaInfo {
    std::shared_ptr<platform::foundation::Object> photo;
    ImagePtr screenImage;
    std::shared_ptr<platform::foundation::Object> asset() const override { return photo; }
    ImagePtr fullScreenImage() const override { return screenImage; }
};

class SPXStaticStampMenuViewTest : public editorstage::EditorUITest {
protected:
    // The journals are handed out first because the doubles write to them without a null check.
    // The histories are fresh before the menu exists, and the context has its canvas, editor and
    // presenting controller before the menu is built on it.
    void SetUp() override {
        EditorUITest::SetUp();
        editor->journal = journal;
        tool->journal = journal;
        owner->journal = journal;
        stamps = stamphistorytest::freshSharedHistory();
        brushes = stamphistorytest::freshSharedBrushHistory();
        screen = std::make_shared<platform::ui::ViewController>();
        window->setRootViewController(screen);
        canvas = SPXStickerCanvas::create(Rect(0, 0, 320, 408));
        canvas->setDelegate(owner);
        owner->canvas = canvas;
        context = std::make_shared<SPXImageEditContext>();
        context->stickerCanvas = canvas;
        context->setEditViewDelegate(editor);
        context->setViewController(screen);
        gallery = std::make_shared<Gallery>();
        menu = std::make_shared<DoorMenu>(Rect(0, 0, 320, 98), context, gallery);
        menu->init();
        menu->setDelegate(tool);
    }
    // The menu and the canvas are let go before the shared histories and the disk cache are reset,
    // and the base fixture closes last.
    void TearDown() override {
        menu.reset();
        canvas.reset();
        SPXPostStampHistory::resetSharedHistoryForTesting();
        SPXPostBrushHistory::resetSharedHistoryForTesting();
        TQDiskCache::resetForTesting();
        EditorUITest::TearDown();
    }
    // Looks only at the window's direct subviews and returns the first alert found, or null. With
    // several alerts open, a caller has to hide them one after another.
    std::shared_ptr<SPXCustomAlertView> alert() const {
        for (const auto& view : window->subviews())
            if (auto found = std::dynamic_pointer_cast<SPXCustomAlertView>(view)) return found;
        return nullptr;
    }
    // Creates the layer without animation, so it is already in the list on return; a new layer
    // goes to the end, which is why back() is the one just placed.
    std::shared_ptr<platform::ui::Layer> place(Point at) {
        canvas->createNewLayerWithImage_atPoint_animation(picture(60, 60), at, false);
        return canvas->stickerLayers().back();
    }
    // A failed ASSERT leaves only this helper and not the calling test, so a test that needs the
    // picker checks again what was presented.
    void openPicker() {
        menu->stickerMenuViewDidTapSticker(menu->stickerButton().get());
        ASSERT_TRUE(screen->presentedViewController());
        run(0.6);  // the picker slides in
    }

    Journal journal = std::make_shared<std::vector<std::string>>();
    std::shared_ptr<Editor> editor = std::make_shared<Editor>();
    std::shared_ptr<Tool> tool = std::make_shared<Tool>();
    std::shared_ptr<SPXPostStampHistory> stamps;
    std::shared_ptr<SPXPostBrushHistory> brushes;
    std::shared_ptr<CanvasOwner> owner = std::make_shared<CanvasOwner>();
    std::shared_ptr<platform::ui::ViewController> screen;
    std::shared_ptr<SPXStickerCanvas> canvas;
    std::shared_ptr<SPXImageEditContext> context;
    std::shared_ptr<SPXStaticStampMenuView> menu;
    std::shared_ptr<Gallery> gallery;
};

TEST_F(SPXStaticStampMenuViewTest, StickerButtonOpensThePickerWithTheMenusTableState) {
    // A selected layer and a clear count of 3 are prepared so that the later checks for 0 and null
    // show that opening the picker resets both.
    auto selected = place(Point(100, 100));
    canvas->selectLayer(selected);
    canvas->setAllClearCount(3);
    SPXStampTableState state;
    state.selectedTabIndex = 4;
    menu->setTableState(state);
    openPicker();
    auto picker = std::dynamic_pointer_cast<SPXPostShopViewController>(screen->presentedViewController());
    ASSERT_TRUE(picker && picker->stampList());
    // The menu has several delegate interfaces as bases, and each may sit at its own address in
    // the object. The cast picks the right one before the raw pointers are compared.
    EXPECT_EQ(picker->stampList()->delegate().get(), static_cast<SPXPostStampTableViewControllerDelegate*>(menu.get()));
    ASSERT_TRUE(picker->stampList()->tableState());
    EXPECT_EQ(picker->stampList()->tableState()->selectedTabIndex, 4);
    EXPECT_EQ(canvas->allClearCount(), 0);
    EXPECT_EQ(canvas->selectingLayer(), nullptr);
    // The picker's closing state becomes the menu's.
    state.selectedTabIndex = 2;
    // The list argument may be null here: the menu takes the state from the second argument.
    menu->postStampTableViewController_didFinishWithTableState(nullptr, state);
    EXPECT_EQ(menu->tableState().selectedTabIndex, 2);
    // Closes the picker and lets the run loop finish, so no presentation is left over for the
    // teardown.
    screen->dismissViewControllerAnimated_completion(false);
    run(0.5);
}

// The collage editor (its tool hub in collage mode) offers the stamp list alone, in a navigation
// controller of its own, with the menu's table state.
struct CollageScreen : SPXImageEditViewController {
    std::int32_t hubEditMode() const override { return 2; }
    // Only the presenter here: a plain view, no stage or tools.
    void viewDidLoad() override { platform::ui::ViewController::viewDidLoad(); }
};

TEST_F(SPXStaticStampMenuViewTest, InTheCollageEditorTheStickerButtonOpensTheStampListAlone) {
    // Both the window's root and the context's view controller are replaced. The menu presents on
    // the controller from the context, so changing the root alone would leave it using the old
    // screen.
    auto collage = std::make_shared<CollageScreen>();
    window->setRootViewController(collage);
    context->setViewController(collage);
    SPXStampTableState state;
    state.selectedTabIndex = 3;
    menu->setTableState(state);
    // The sender is null, so the choice between full picker and single list has to come from the
    // presenting controller, not from the button.
    menu->stickerMenuViewDidTapSticker(nullptr);
    auto navigation = std::dynamic_pointer_cast<SPXBaseNavigationController>(collage->presentedViewController());
    ASSERT_TRUE(navigation);
    auto list = std::dynamic_pointer_cast<SPXPostStampTableViewController>(navigation->topViewController());
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->isOnlyShowStampList());
    EXPECT_EQ(list->delegate().get(), static_cast<SPXPostStampTableViewControllerDelegate*>(menu.get()));
    ASSERT_TRUE(list->tableState());
    EXPECT_EQ(list->tableState()->selectedTabIndex, 3);
    run(0.6);
    // A result closes it.
    menu->postStampTableViewController_didFinishWithStamp(list.get(), nullptr);
    run(0.6);
    EXPECT_EQ(collage->presentedViewController(), nullptr);
}

TEST_F(SPXStaticStampMenuViewTest, PickerResultsPlaceTheirItemInOrder) {
    auto stamp = std::make_shared<SPXCamStampV2>();
    stamp->name = "star";
    stamp->sectionId = 3;
    stamp->scale = 1.0f;
    auto cache = TQDiskCache::sharedDiskCache();
    cache->addScope(std::string("TQURLImage/Stamp"));
    // The picture is stored under the stamp's own URL, so the "stamp" case finds it in the cache
    // and needs no download. The date and clock cases bring their image as an argument.
    cache->setImage_forRemoteURL_scope(picture(50, 50), stamp->originalURL(), std::string("TQURLImage/Stamp"));
    auto number = [](std::int64_t id) { return SPXStampIdNumber::numberWithLongLong(id); };
    // Two photo stamps stored at the screen's own scale, two drawn brush stamps and two stamps of
    // another app in its section: the older of each pair is picked and moves to the front of its list.
    const auto brush = stamphistorytest::addBrushStamp(*brushes);
    const auto newerBrush = stamphistorytest::addBrushStamp(*brushes);
    ASSERT_GT(brush, 0);
    // Both photo stamps are stored with scale 0.25, the value the "photo" case expects to see
    // staged on the canvas.
    const auto photo = stamphistorytest::addPhotoStamp(*stamps, 0.25f);
    const auto newerPhoto = stamphistorytest::addPhotoStamp(*stamps, 0.25f);
    // Both additions use the same title and bundle id, so they end up in one section; the check
    // for two entries below relies on that.
    const auto section = static_cast<std::int32_t>(
        stamps->addExternalStampImage_withSectionTitle_withBundleId(picture(40, 40), "Other", "other.app"));
    stamps->addExternalStampImage_withSectionTitle_withBundleId(picture(40, 40), "Other", "other.app");
    // A copy, newest first: external[1] is the older stamp that gets picked. Being a copy, it
    // keeps its order while the history's own list is rearranged by the cases.
    const auto external = stamps->externalStampList(section);
    ASSERT_GT(photo, 0);
    ASSERT_EQ(external.size(), 2u);
    using Ids = std::vector<std::int64_t>;
    // New entries go to the front of each list, so the untouched order is newer before older. A
    // pick must turn exactly one of these lists round.
    const Ids untouchedPhotos{newerPhoto, photo}, untouchedExternal = external, untouchedBrushes{newerBrush, brush};
    // Reads the list at the time of the call, so it has to run after the pick. A stamp without a
    // name shows up as "?" instead of vanishing from the comparison.
    const auto usedNames = [&] {
        std::vector<std::string> names;
        for (const auto& used : stamps->stampHistoryList()) names.push_back(used->name.value_or("?"));
        return names;
    };

    // One picker result with everything it may change. Each list is compared in full, so a result
    // that also touches the history of another kind fails its case.
    struct Case {
        const char* what;
        std::function<void()> pick;
        std::vector<std::string> expected;
        // What the histories hold afterwards: used stamps, photo stamps, the other app's stamps,
        // brush stamps.
        std::vector<std::string> used;
        Ids photos, externals, brushes;
    };
    // The catalogue kinds (stamp, date, clock) begin with the new-mark check and are the ones that
    // enter the used-stamp list. Photo, brush and external picks skip both and only move their own
    // entry to the front. In all six the segment check and the mode change come before the layer
    // is created, and only the brush is staged as kind 1.
    const Case cases[] = {
        {"stamp", [&] { menu->postStampTableViewController_didFinishWithStamp(nullptr, stamp); },
         {"newMark", "segment", "mode 7", "create kind 0 scale 0.67"}, {"star"}, untouchedPhotos, untouchedExternal,
         untouchedBrushes},
        {"date", [&] { menu->postStampTableViewController_didFinishWithDateStamp_image(nullptr, stamp, picture(30, 10)); },
         {"newMark", "segment", "mode 7", "create kind 0 scale 0.67"}, {"star"}, untouchedPhotos, untouchedExternal,
         untouchedBrushes},
        {"clock", [&] { menu->postStampTableViewController_didFinishWithClockStamp_image(nullptr, stamp, picture(30, 10)); },
         {"newMark", "segment", "mode 7", "create kind 0 scale 0.67"}, {"star"}, untouchedPhotos, untouchedExternal,
         untouchedBrushes},
        {"photo", [&] { menu->postStampTableViewController_didFinishWithPhotoStamp(nullptr, number(photo)); },
         {"segment", "mode 7", "create kind 0 scale 0.25"}, {}, {photo, newerPhoto}, untouchedExternal, untouchedBrushes},
        {"brush", [&] { menu->postStampTableViewController_didFinishWithBrushStamp(nullptr, number(brush)); },
         {"segment", "mode 7", "create kind 1 scale 0.50"}, {}, untouchedPhotos, untouchedExternal, {brush, newerBrush}},
        {"external",
         [&] { menu->postStampTableViewController_didFinishWithExternalStamp_withSectionId(nullptr, number(external[1]), section); },
         {"segment", "mode 7", "create kind 0 scale 0.25"}, {}, untouchedPhotos, {external[1], external[0]},
         untouchedBrushes},
        // Closed without a choice: only the dismissal (and the new-mark check of catalogue kinds).
        {"no stamp", [&] { menu->postStampTableViewController_didFinishWithStamp(nullptr, nullptr); }, {"newMark"}, {},
         untouchedPhotos, untouchedExternal, untouchedBrushes},
        {"no photo", [&] { menu->postStampTableViewController_didFinishWithPhotoStamp(nullptr, nullptr); }, {}, {},
         untouchedPhotos, untouchedExternal, untouchedBrushes},
    };
    // Counts over all cases because the canvas is not emptied between them; after the six placing
    // cases it stands at 6 and the last two must leave it there.
    std::size_t layers = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each result dismisses the picker, so each case opens it again. The journal is cleared
        // afterwards, so entries from the opening do not count.
        openPicker();
        journal->clear();
        // Each case starts from the same history.
        stamps->removeStampHistory();
        // Adding a known id moves it to the front without a second entry. After the photo case the
        // list is photo, newerPhoto; adding photo and then newerPhoto brings back newerPhoto,
        // photo. The external and brush stamps are put back the same way, older one first.
        stamps->addPhotoStampId(photo);
        stamps->addPhotoStampId(newerPhoto);
        stamps->addExternalStampId_withSectionId(external[1], section);
        stamps->addExternalStampId_withSectionId(external[0], section);
        brushes->addStampNumber(brush);
        brushes->addStampNumber(newerBrush);
        c.pick();
        EXPECT_EQ(*journal, c.expected);
        EXPECT_EQ(usedNames(), c.used);
        EXPECT_EQ(stamps->photoStampHistoryList(), c.photos);
        EXPECT_EQ(stamps->externalStampList(section), c.externals);
        EXPECT_EQ(brushes->stampList(), c.brushes);
        run(0.6);
        EXPECT_EQ(screen->presentedViewController(), nullptr);
        // The two cases without a choice expect one entry and none, while those that place
        // something expect at least three, so the length of the list tells whether a layer was
        // added.
        if (c.expected.size() > 1) ++layers;
        EXPECT_EQ(canvas->stickerLayers().size(), layers);
    }
}

TEST_F(SPXStaticStampMenuViewTest, PhotoRoadTakesOnlyPhotosOfAtLeast200OnBothSides) {
    // Without a stored photo stamp there would be no history for the launch configuration to
    // report in hasStampHistory().
    ASSERT_GT(stamphistorytest::addPhotoStamp(*stamps), 0);
    menu->stickerMenuViewDidTapPhoto(menu->photoButton().get());
    ASSERT_EQ(menu->galleryController(), gallery);
    ASSERT_TRUE(gallery->launched);
    EXPECT_TRUE(gallery->launched->hasStampHistory());  // the history button shows
    EXPECT_TRUE(gallery->savesState);

    // Builds one media info and reports it as the gallery would. The image and the asset can be
    // left out independently, which separates the decode failure from the pick that is no library
    // photo.
    auto pick = [&](std::shared_ptr<Image> image, bool withAsset) {
        auto info = std::make_shared<MediaInfo>();
        info->screenImage = std::move(image);
        if (withAsset) info->photo = std::make_shared<platform::foundation::Object>();
        menu->galleryController_didFinishPickingMediaWithInfos(gallery.get(), {info});
    };
    // One side is far above the limit, so the result depends on the 199 alone; the second pick
    // swaps the sides to test the height.
    pick(picture(199, 400), true);
    ASSERT_TRUE(alert());
    // Style 2 is the clear-all prompt in the trash tests; the size message must be an alert of
    // another style.
    EXPECT_NE(alert()->style(), 2);
    EXPECT_EQ(snapora::testing::shownAlertTexts(), std::vector<std::string>{SPXLocalizedString("Less than 200px in width or height")});
    EXPECT_TRUE(gallery->navigation->viewControllers().empty()) << "no crop for a side under 200";
    // Hidden before the next pick, since alert() would otherwise find this one and the following
    // check would pass without a new message.
    alert()->hideAlerView();
    pick(picture(400, 199), true);
    EXPECT_TRUE(alert());
    alert()->hideAlerView();
    // A library photo whose picture cannot be decoded gives no image: no small picture, and the
    // alert says what is true.
    pick(nullptr, true);
    EXPECT_EQ(snapora::testing::shownAlertTexts(), std::vector<std::string>{"This photo cannot be opened."});
    EXPECT_TRUE(gallery->navigation->viewControllers().empty());
    // The two picks below must show nothing, so every earlier alert has to be gone first.
    SPXCustomAlertView::hideAllCustomAlertView();
    // 300 by 300 passes the size rule, so only the absent asset can be the reason for ignoring it.
    pick(picture(300, 300), false);  // no library asset: ignored without a message
    menu->galleryController_didFinishPickingMediaWithInfos(gallery.get(), {});
    EXPECT_FALSE(alert());
    EXPECT_TRUE(gallery->navigation->viewControllers().empty());

    // Exactly 200 on both sides is accepted: the limit itself belongs to the allowed range.
    pick(picture(200, 200), true);
    EXPECT_FALSE(alert());
    ASSERT_EQ(gallery->navigation->viewControllers().size(), 1u);
    auto crop = std::dynamic_pointer_cast<SPXImageShapeCropViewController>(gallery->navigation->topViewController());
    ASSERT_TRUE(crop);
    EXPECT_EQ(crop->editImageSize(), Size(200, 200));
    EXPECT_EQ(crop->originalImage()->size(), Size(200, 200));
    ASSERT_EQ(crop->delegate().get(), static_cast<SPXImageShapeCropViewControllerDelegate*>(menu.get()));

    // The border step: frame memory through the tool, then the stamp placed at its scale.
    menu->borderViewController_willSaveImageShapeCropFrameAtIndex_frameWidth(nullptr, 3, 2.5f);
    EXPECT_EQ(menu->previousSelectedImageShapeCropFrameIndex(), 3);
    EXPECT_FLOAT_EQ(menu->previousSelectedImageShapeCropFrameWidth(), 2.5f);
    journal->clear();
    // This road goes from the mode change straight to the layer, without the segment check that
    // the picker results make first.
    menu->borderViewController_didFinishStampImage_withScale(nullptr, picture(120, 120), 0.4f);
    EXPECT_EQ(*journal, (std::vector<std::string>{"mode 7", "create kind 0 scale 0.40"}));
    // The new photo stamp is stored first in the history with its scale.
    ASSERT_EQ(stamps->photoStampHistoryList().size(), 2u);
    // The history keeps the scale as text with six decimals, so 0.4 is compared as "0.400000",
    // while the journal shows it cut to "0.40".
    EXPECT_EQ(stamps->stampScale(stamps->photoStampHistoryList().front()), "0.400000");
    EXPECT_EQ(editor->count("resetZoomScale"), 1);
    EXPECT_EQ(canvas->stickerLayers().size(), 1u);
    // A null image must add no layer, so the count stays at 1.
    menu->borderViewController_didFinishStampImage_withScale(nullptr, nullptr, 0.4f);
    EXPECT_EQ(canvas->stickerLayers().size(), 1u);
    run(0.5);
}

TEST_F(SPXStaticStampMenuViewTest, FifthTrashTapWithTwoLayersPromptsForClearAll) {
    auto first = place(Point(80, 100)), second = place(Point(160, 100)), third = place(Point(240, 100));
    // Nothing is selected yet, so these four taps delete nothing and only raise the counter to one
    // below the prompt.
    for (int tap = 0; tap < 4; ++tap) menu->stickerMenuViewDidTapTrash(menu->trashButton().get());
    EXPECT_EQ(canvas->allClearCount(), 4);  // taps count without a selection
    EXPECT_EQ(canvas->layersCount(), 3u);
    canvas->selectLayer(second);
    menu->stickerMenuViewDidTapTrash(menu->trashButton().get());
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->style(), 2);
    // Prompting moves the counter from the fifth tap down to -18, so the next taps do not prompt
    // again at once: the later tap in this test deletes without an alert.
    EXPECT_EQ(canvas->allClearCount(), -18);
    EXPECT_EQ(canvas->layersCount(), 3u);
    // While the prompt waits for an answer nothing is deleted and the tool is not told; "trashed"
    // appears only after a real deletion.
    EXPECT_TRUE(std::find(journal->begin(), journal->end(), "trashed") == journal->end());
    // Cancel still deletes the selected layer.
    alert()->tapLeftButton();
    run(0.5);
    EXPECT_EQ(canvas->stickerLayers(), (SPXStickerCanvas::Layers{first, third}));
    // Further taps delete one layer each without prompting.
    while (alert()) alert()->hideAlerView();
    canvas->selectLayer(first);
    menu->stickerMenuViewDidTapTrash(menu->trashButton().get());
    EXPECT_FALSE(alert());
    EXPECT_EQ(journal->back(), "trashed");
    run(0.5);
    EXPECT_EQ(canvas->stickerLayers().size(), 1u);
}

TEST_F(SPXStaticStampMenuViewTest, FewLayersNeverPromptAndALongPressAlwaysDoes) {
    auto only = place(Point(100, 100));
    // Six taps pass the count of five that prompts with three layers. With one layer no alert
    // comes, and the counter simply runs on to 6.
    for (int tap = 0; tap < 6; ++tap) menu->stickerMenuViewDidTapTrash(menu->trashButton().get());
    EXPECT_FALSE(alert());
    EXPECT_EQ(canvas->allClearCount(), 6);

    canvas->selectLayer(only);
    auto press = std::make_shared<platform::ui::LongPressGestureRecognizer>();
    // The state is set by hand because no touch is simulated; the menu receives the recognizer
    // just as it would at the start of a press.
    press->setState(platform::ui::GestureRecognizerState::Began);
    menu->stickerMenuViewDidTapTrashLongPress(*press);
    ASSERT_TRUE(alert());
    EXPECT_EQ(canvas->allClearCount(), 6);  // the long press leaves the counter alone
    // The right button confirms and empties the canvas, here after a prompt that one layer alone
    // would not have caused by tapping.
    alert()->tapRightButton();
    run(0.5);
    EXPECT_TRUE(canvas->stickerLayers().empty());
    // The six taps and the one long press make 7, so each trash action brings the canvas to the
    // front, even a tap that deletes nothing.
    EXPECT_EQ(editor->count("bringCanvasViewToFront"), 7);
}

TEST_F(SPXStaticStampMenuViewTest, SkinGivesUndoAndTrashADisabledLookAndTheOpenTrashOnlyItsNormalImage) {
    using platform::ui::kControlStateDisabled;
    using platform::ui::kControlStateHighlighted;
    using platform::ui::kControlStateNormal;
    auto undo = menu->undoButton(), trash = menu->trashButton(), sticker = menu->stickerButton();
    for (const auto& button : {undo, trash, sticker}) {
        ASSERT_TRUE(button->backgroundImageForState(kControlStateNormal));
        // Compares image pointers, not pixels: a different object for the highlighted state shows
        // that it was given an image of its own.
        EXPECT_NE(button->backgroundImageForState(kControlStateHighlighted), button->backgroundImageForState(kControlStateNormal));
    }
    // Undo and trash: a look of their own when disabled; the sticker button keeps its normal one.
    EXPECT_NE(undo->backgroundImageForState(kControlStateDisabled), undo->backgroundImageForState(kControlStateNormal));
    EXPECT_NE(trash->backgroundImageForState(kControlStateDisabled), trash->backgroundImageForState(kControlStateNormal));
    // Without an image of its own, the disabled state answers with the very same object as the
    // normal state.
    EXPECT_EQ(sticker->backgroundImageForState(kControlStateDisabled), sticker->backgroundImageForState(kControlStateNormal));

    // These are kept from before the trash opens, so the checks below can show that only the
    // normal image is exchanged while the highlighted image and the title colour stay.
    const auto closed = trash->backgroundImageForState(kControlStateNormal);
    const auto highlighted = trash->backgroundImageForState(kControlStateHighlighted);
    const auto title = trash->titleColorForState(kControlStateNormal);
    menu->setTrashOpen(true);
    EXPECT_TRUE(menu->isTrashOpen());
    EXPECT_NE(trash->backgroundImageForState(kControlStateNormal), closed);
    EXPECT_EQ(trash->backgroundImageForState(kControlStateHighlighted), highlighted);
    EXPECT_EQ(trash->titleColorForState(kControlStateNormal), title);
    menu->setTrashOpen(false);
    EXPECT_FALSE(menu->isTrashOpen());
    // The closed look comes back (the same picture, drawn again).
    ASSERT_TRUE(trash->backgroundImageForState(kControlStateNormal));
    // Closing draws the picture anew, so it is another object than closed and comparing pointers
    // would fail; the size is compared instead.
    EXPECT_EQ(trash->backgroundImageForState(kControlStateNormal)->size(), closed->size());
}

TEST_F(SPXStaticStampMenuViewTest, ButtonsSpreadOverTheScreenWidthAndFrenchWidensBrushDraw) {
    // The buttons keep their 47 by 59 size and only the spacing grows: steps of 60 at width 320,
    // 69 at 375 and 75 at 414. At 320 the last button starts at 16 + 4 * 60 = 256 and ends at 303.
    const struct {
        float width;
        float x[5];
    } cases[] = {{320, {16, 76, 136, 196, 256}}, {375, {25, 94, 163, 232, 301}}, {414, {31, 106, 181, 256, 331}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        // The screen is set before the row is created, because the positions are worked out for
        // the current screen width.
        useScreen(c.width, 736);
        auto row = SPXStaticStampMenuView::create(Rect(0, 0, c.width, 107), context);
        const std::shared_ptr<platform::ui::Button> buttons[] = {row->stickerButton(), row->photoButton(),
                                                                 row->drawButton(), row->undoButton(),
                                                                 row->trashButton()};
        for (int i = 0; i < 5; ++i) EXPECT_EQ(buttons[i]->frame(), Rect(c.x[i], 24, 47, 59)) << i;
    }
    useScreen(320, 568);
    // The language is set before the menu is created, so its first layout already uses the French
    // texts.
    SPXSettings::setUserLanguage_isSync("fr", false);
    auto french = SPXStaticStampMenuView::create(Rect(0, 0, 320, 107), context);
    french->updateMenuText();  // a second pass keeps the widened frame
    // The draw button grows by 2 on each side: x goes from 136 to 134 and the width from 47 to 51,
    // so its centre stays put. If the second pass widened it again, the result would be 132 and
    // 55.
    EXPECT_EQ(french->drawButton()->frame(), Rect(134, 24, 51, 59));
    EXPECT_EQ(french->trashButton()->titleEdgeInsets(), (platform::graphics::EdgeInsets{39, -2, 0, -1}));
    // The language is a shared setting, so it is put back for the tests that follow. The checks
    // above are EXPECTs, which do not leave the test early, so this line is reached even when one
    // of them fails.
    SPXSettings::setUserLanguage_isSync(std::nullopt, false);
}

}  // namespace spx_static_stamp_menu_view_test
using namespace spx_static_stamp_menu_view_test;

// The whole photo-stamp road with the real shape crop and border step: pick, the heart, a wood
// border, Done: the stamp lies on the canvas at the border step's scale, the history has it, and
// the picker is gone.
TEST_F(SPXStaticStampMenuViewTest, PhotoRoadCutsAHeartBordersItAndPlacesTheStamp) {
    // One stored stamp is there beforehand, so the later count of 2 and the look at the front
    // entry show that the new stamp was added before it.
    ASSERT_GT(stamphistorytest::addPhotoStamp(*stamps), 0);
    menu->stickerMenuViewDidTapPhoto(menu->photoButton().get());
    // The gallery's controller gets a plain first screen and is really presented, because this
    // test also checks that finishing the border step dismisses it.
    gallery->navigation->pushViewController_animated(std::make_shared<platform::ui::ViewController>(), false);
    screen->presentViewController_animated_completion(gallery->navigation, false);
    run(0.5);

    auto info = std::make_shared<MediaInfo>();
    info->screenImage = picture(400, 300);
    info->photo = std::make_shared<platform::foundation::Object>();
    menu->galleryController_didFinishPickingMediaWithInfos(gallery.get(), {info});
    run(0.6);
    auto crop = std::dynamic_pointer_cast<SPXImageShapeCropViewController>(gallery->navigation->topViewController());
    ASSERT_TRUE(crop);
    const auto heart = platform::ui::IndexPath::indexPathForRow_inSection(8, 0);
    // A tap on a row is made in two steps: the row is marked as selected, then the delegate method
    // is called directly. The border table below is handled the same way.
    crop->tableView()->selectRowAtIndexPath_animated_scrollPosition(heart, false,
                                                                    platform::ui::TableViewScrollPosition::None);
    crop->tableView_didSelectRowAtIndexPath(*crop->tableView(), heart);
    crop->tapOkButton();
    // Time for the push to finish; only then is the border step the top controller.
    run(0.6);
    auto border = std::dynamic_pointer_cast<SPXBorderViewController>(gallery->navigation->topViewController());
    ASSERT_TRUE(border);
    const auto wood = platform::ui::IndexPath::indexPathForRow_inSection(4, 0);
    border->tableView()->selectRowAtIndexPath_animated_scrollPosition(wood, false,
                                                                      platform::ui::TableViewScrollPosition::None);
    border->tableView_didSelectRowAtIndexPath(*border->tableView(), wood);
    // Cleared just before Done, so the entries checked below can come only from finishing the
    // border step.
    journal->clear();
    border->tapOkButton();
    run(0.6);
    ASSERT_GE(journal->size(), 2u);
    // The scale depends on the cut shape and the border, so it is read from the border step
    // instead of being written as a number. It is cut to four characters as in the canvas owner's
    // journal entry.
    const std::string scale = std::to_string(border->stampScale()).substr(0, 4);
    ASSERT_EQ(stamps->photoStampHistoryList().size(), 2u);  // the stamp cut here, before the seeded one
    // An entry without a stored scale gives an empty text here and so fails the comparison instead
    // of stopping the test.
    EXPECT_EQ(stamps->stampScale(stamps->photoStampHistoryList().front()).value_or("").substr(0, 4), scale);
    EXPECT_NE(std::find(journal->begin(), journal->end(), "create kind 0 scale " + scale), journal->end());
    EXPECT_EQ(canvas->stickerLayers().size(), 1u);
    EXPECT_EQ(screen->presentedViewController(), nullptr);
    // The index is the row chosen in the border table (4). It and the width of 18 have gone
    // through the tool and come back through the menu's getters.
    EXPECT_EQ(menu->previousSelectedImageShapeCropFrameIndex(), 4);
    EXPECT_FLOAT_EQ(menu->previousSelectedImageShapeCropFrameWidth(), 18);
}

namespace spx_static_stamp_menu_view_test {

// The editor's frame tool as the stamp menu's picker sees it.
struct FrameTool : SPXStaticFrameController {
    FrameTool() : SPXStaticFrameController(nullptr, nullptr) {}
    // A fixed state with tab 4, which a frame list would not have by itself, so finding 4 there
    // proves that the list asked this tool.
    SPXFrameTableState tableState() const override {
        SPXFrameTableState state{};
        state.isMaintainPosition = true;
        state.selectedTabIndex = 4;
        return state;
    }
};

}  // namespace spx_static_stamp_menu_view_test

TEST_F(SPXStaticStampMenuViewTest, ThePickersFrameListReportsToTheFrameToolOverTheEditedPhoto) {
    auto frameTool = std::make_shared<FrameTool>();
    // The frame delegate and the photo view are both set before the picker opens, because its
    // frame list takes them over while it is being built.
    menu->setFrameDelegate(frameTool);
    context->stagePhotoView = std::make_shared<platform::ui::ImageView>(Rect(0, 0, 320, 240));
    openPicker();
    auto picker = std::dynamic_pointer_cast<SPXPostShopViewController>(screen->presentedViewController());
    ASSERT_TRUE(picker);
    auto frames = std::dynamic_pointer_cast<SPXPostFrameTableViewController>(picker->frameTableViewController());
    ASSERT_TRUE(frames);
    // Cast to the delegate interface so that both sides are shared pointers of the same type;
    // equality then means the list reports to this very tool and not to the stamp menu.
    EXPECT_EQ(frames->delegate(), std::static_pointer_cast<SPXPostFrameTableViewControllerDelegate>(frameTool));
    EXPECT_EQ(frames->tableState().selectedTabIndex, 4) << "where the frame tool's list last was";
    // The list must hold the same view object as the context, not another view of equal size.
    EXPECT_EQ(frames->stagePhotoView, context->stagePhotoView);
}
