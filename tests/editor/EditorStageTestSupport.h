// Helpers of the stage, crop grid, transform tool and hub tests: the UI fixture on a chosen
// screen, a recording editor double, and small images.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "editkit/SPXImageEditContext.h"
#include "editkit/SPXImageEditViewDelegate.h"
#include "foundation/SPXUtility.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/Object.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ViewTestSupport.h"
#include "skin/SPXSkinManager.h"

namespace editorstage {

using platform::graphics::Point;
using platform::graphics::Rect;
using platform::graphics::Size;
using ImagePtr = std::shared_ptr<platform::graphics::Image>;

// The editor as the tools and the stage reach it: every call is written into `calls`.
class RecordingEditor : public SPXImageEditViewDelegate, public platform::foundation::Object {
public:
    // Entries stand in call order. The getters, changeAlphaOfBackButton, enableNextButton and the
    // two filter setting calls add none, so a missing entry says nothing about those.
    std::vector<std::string> calls;
    // Grows in step with the updateStageViewScale entries, so the n-th value is the argument of
    // the n-th such call; editModes pairs with setEditMode in the same way.
    std::vector<float> stageScales;
    std::vector<std::int32_t> editModes;

    // Matches the whole entry, not a prefix: "resetZoomScale" does not count "resetZoomScale
    // deselect", and updateStageWithIsReset has to be asked for with its YES or NO.
    int count(const std::string& call) const {
        int n = 0;
        for (const auto& c : calls) n += c == call;
        return n;
    }

    void showCoverImageView(bool) override { calls.push_back("showCoverImageView"); }
    void showNetworkErrorView() override { calls.push_back("showNetworkErrorView"); }
    void checkSaveImageChanged() override { calls.push_back("checkSaveImageChanged"); }
    void setEditMode(std::int32_t mode) override {
        calls.push_back("setEditMode");
        editModes.push_back(mode);
    }
    // The first flag changes the text of the entry; the second is dropped, so a test cannot tell
    // an animated reset from a plain one.
    void resetZoomScale_animated(bool deselect, bool) override {
        calls.push_back(deselect ? "resetZoomScale deselect" : "resetZoomScale");
    }
    void bringCanvasViewToFront() override { calls.push_back("bringCanvasViewToFront"); }
    void bringEditMenuViewToFront() override { calls.push_back("bringEditMenuViewToFront"); }
    void showDiskAlerView() override { calls.push_back("showDiskAlerView"); }
    void checkStickerAtPoint(Point) override { calls.push_back("checkStickerAtPoint"); }
    void handleEditMenuChanged() override { calls.push_back("handleEditMenuChanged"); }
    void staticControllerdidSelectBeautyMenu(SPXStaticController*) override {
        calls.push_back("staticControllerdidSelectBeautyMenu");
    }
    // The queries give fixed answers and leave no entry: a default size, mode 0, a null display
    // image.
    Size calculateEditImageSize() override { return {}; }
    std::int32_t getCurrentImageMode() override { return 0; }
    void changeStagePhotoView(const ImagePtr&) override { calls.push_back("changeStagePhotoView"); }
    ImagePtr getDisplayImage(bool) override { return nullptr; }
    void displayCommonIcon(bool) override { calls.push_back("displayCommonIcon"); }
    _SPXImageEditInfo getImageEditInfo() override { return {}; }
    void changeAlphaOfBackButton(float) override {}
    void enableNextButton(bool) override {}
    void showFilterSettingView() override {}
    void hideFilterSettingView() override {}
    void handleRotateButton() override { calls.push_back("handleRotateButton"); }
    void handleFlipButton() override { calls.push_back("handleFlipButton"); }
    void handleResetButton() override { calls.push_back("handleResetButton"); }
    void updateImageMode() override { calls.push_back("updateImageMode"); }
    void updateStageWithIsReset(bool isReset) override {
        calls.push_back(isReset ? "updateStageWithIsReset YES" : "updateStageWithIsReset NO");
    }
    void updateStageViewScale(float scale) override {
        calls.push_back("updateStageViewScale");
        stageScales.push_back(scale);
    }
    void handleNext() override { calls.push_back("handleNext"); }
};

// The UI fixture on a width x height screen at scale 2 with the default skin.
class EditorUITest : public viewtest::UITest {
protected:
    // Starts from the current profile, so fields not set here keep their values. SPXUtility is
    // reset after the override, so what it works out next is based on the new screen.
    void useScreen(float width, float height) {
        auto profile = platform::foundation::DeviceProfile::current();
        profile.screenWidth = width;
        profile.screenHeight = height;
        profile.screenScale = 2;
        platform::foundation::DeviceProfile::overrideForTesting(profile);
        SPXUtility::resetForTesting();
    }

    void SetUp() override {
        // Set before the base fixture runs, so whatever that builds already finds this screen.
        useScreen(320, 568);
        UITest::SetUp();
        SPXSkinManager::resetForTesting();
    }

    void TearDown() override {
        UITest::TearDown();
        SPXUtility::resetForTesting();
    }
};

// A width x height image in four flat quadrants: red top-left, green top-right, blue
// bottom-left, yellow bottom-right.
inline ImagePtr quadrantImage(int width, int height) {
    using platform::graphics::Color;
    // Scale 1 here and in the returned image makes one point one pixel, so width and height are
    // pixel counts.
    auto context = platform::graphics::BitmapContext::createImageContext(
        Size{static_cast<float>(width), static_cast<float>(height)}, true, 1);
    // Halved as floats: an odd width of 5 puts the border at 2.5, inside a pixel column, so exact
    // colours next to the border need even sizes.
    const float w = static_cast<float>(width) / 2;
    const float h = static_cast<float>(height) / 2;
    const Color colours[4] = {Color::rgb(1, 0, 0), Color::rgb(0, 1, 0), Color::rgb(0, 0, 1), Color::rgb(1, 1, 0)};
    const Rect areas[4] = {{0, 0, w, h}, {w, 0, w, h}, {0, h, w, h}, {w, h, w, h}};
    for (int i = 0; i < 4; ++i) {
        context->setFillColor(colours[i]);
        context->fillRect(areas[i]);
    }
    return platform::graphics::Image::imageWithCGImage(context->makeImage(), 1);
}

}  // namespace editorstage

#include "stats/TapsyTracker.h"

namespace editorstage {

// The clicks recorded so far whose area ends in `area` (after the mode prefix) and whose action is
// exactly `action`.
inline int clickCount(const std::string& area, const std::string& action) {
    auto tracker = TapsyTracker::sharedInstance();
    // Waits for the tracker to finish its pending work before counting. On a timeout the test is
    // marked failed, but the count still goes on with what is there.
    EXPECT_TRUE(tracker->waitUntilIdleForTesting(30));
    // Drops the first three characters: "cmr_bgs" with "ratiobutton" gives "_bgs.ratiobutton",
    // which matches under another prefix too. An area shorter than three characters makes substr
    // throw.
    const std::string key = area.substr(3) + "." + action;
    int count = 0;
    for (const auto& line : tracker->clickArray()) {
        const auto at = line.find(key);
        if (at == std::string::npos) continue;
        const auto end = at + key.size();
        // The key must end the line or be followed by '&', so an action that merely begins with
        // the wanted one is not counted. Only the first match in a line is looked at, so a line
        // adds at most one.
        if (end == line.size() || line[end] == '&') ++count;
    }
    return count;
}

}  // namespace editorstage
