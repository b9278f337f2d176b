// SPXStaticController: the photo editor's tool hub: it creates the tools of its mode, builds the
// bottom edit menu (sub-menu area, ten-segment main menu, Next) and switches tools.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "editkit/SPXStaticControllerProtocol.h"
#include "platform/foundation/Object.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ScrollViewDelegate.h"
#include "ui/SPXSegmentedControlDelegate.h"

namespace platform::ui {
class Button;
class ImageView;
class View;
}  // namespace platform::ui

class SPXImageEditContext;
class SPXImageEditChangeManager;
class SPXSegmentedControl;
class SPXStaticStageController;
class SPXStaticFilterController;
class SPXStaticFrameController;
class SPXStaticStampController;
class SPXStaticBrushController;
class SPXStaticTextController;
class SPXCollageController;

// The hub's edit modes, given at creation.
enum SPXStaticControllerEditMode : std::int32_t {
    SPXStaticControllerEditModePhoto = 0,
    SPXStaticControllerEditModeCollage = 2,
    SPXStaticControllerEditModeBoard = 3,
};

// Photo and board modes create the transform, filter and frame tools, collage mode the collage
// tool; every mode the stamp, brush and text tools. A tool the mode does not make is absent:
// every call to it does nothing and answers NO, nil or 0.
//
// A menu change runs preProcessing (the tool left closes its work), changeSubMenu (the sub-menu
// views slide, 0.3 s, touches ignored) and postProcessing (the tool entered starts). A tool
// changes the segment only through updateSelectedMainMenuIndexWithIndex (a "teleport": no zoom
// reset). Layout in points: W x H the portrait screen, N the Next button's width, C the main
// menu's content width. Made with create(); main thread.
// Tests: tests/editor/SPXStaticControllerTest.cpp
class SPXStaticController : public platform::foundation::Object,
                            public SPXStaticCommonControlDelegate,
                            public SPXSegmentedControlDelegate,
                            public platform::ui::ScrollViewDelegate {
public:
    using CGFloat = platform::graphics::CGFloat;
    using ImagePtr = std::shared_ptr<platform::graphics::Image>;
    using ViewPtr = std::shared_ptr<platform::ui::View>;

    static constexpr CGFloat kEditMenuHeight = 160;
    static constexpr CGFloat kSubMenuHeight = 107;
    static constexpr CGFloat kMainMenuHeight = 53;

    // initWithEditContext:editMode:
    static std::shared_ptr<SPXStaticController> create(const std::shared_ptr<SPXImageEditContext>& context,
                                                       std::int32_t editMode);
    explicit SPXStaticController(std::int32_t editMode);
    ~SPXStaticController() override;
    std::string className() const override { return "SPXStaticController"; }

    // ---- Layout numbers of the current screen ----
    CGFloat nextButtonWidthForScreen() const;
    CGFloat mainMenuContentWidth() const;
    CGFloat segmentWidth() const;

    // ---- Set-up (by the editor screen) ----
    void setupMenuView(const ViewPtr& parent);
    void addShadowBorder();
    void animateMainMenu();

    // ---- Menu change ----
    void editMainMenuChanged();
    void preProcessing(std::int32_t segment);
    void changeSubMenu_animated(std::int32_t segment, bool animated);
    void postProcessing();
    void teleportToMenuMode(std::int32_t segment);
    void handleLeftScrollButton();

    // ---- SPXStaticCommonControlDelegate ----
    std::int32_t getCurrentControlMode() override { return currentSegment_; }
    void resetStaticController() override;
    void updateSelectedMainMenuIndexWithIndex(std::int32_t index) override;
    void updateMenuButtonStatusWithType_status(std::int32_t type, bool status) override;
    void transitMainMenuHorizontal_show(bool horizontal, bool show) override;
    void setNewMark_isShow(std::int32_t segment, bool show) override;
    bool isNewMarkHidden(std::uint32_t segment) override;
    void setWarningIcon_isShow(std::int32_t segment, bool show) override;
    void displayFilterIcon(bool display) override;

    // ---- SPXSegmentedControlDelegate, scroll view delegate ----
    void segmentedControlDidTapBeauty(SPXSegmentedControl& control) override;
    void scrollViewDidScroll(platform::ui::ScrollView& scrollView) override;

    // ---- Broadcasts and services for the editor screen ----
    void checkNewMark();
    void updateNewMark();
    void updateMenuText();
    void saveChangeManagerStatus(SPXImageEditChangeManager& changeManager);
    bool isImageChanged(const SPXImageEditChangeManager& changeManager);
    bool isImageEdited();
    void enableEventForRotaition(bool enabled);
    void handlePinchGesture();
    void initDetailMenuView();
    void handleReceiveMemoryWarning();
    void updateCropImage(const ImagePtr& image);
    void reloadFrameTableView();
    void bringEditMenuViewToFront(const ViewPtr& view);
    void setBeautyButtonSelected(bool selected);
    void handleImageMode(std::int32_t mode);
    void updateSourceImageSize(platform::graphics::Size size);
    void updateDisplayImageSize(platform::graphics::Size size);
    void removeBrushMenuSmartTooltip();
    void cancelPreviousAllPerformRequest();
    void setEditContext(const std::shared_ptr<SPXImageEditContext>& context);
    std::shared_ptr<SPXImageEditContext> editContext() const { return editContext_.lock(); }

    // ---- State ----
    std::int32_t editMode() const { return editMode_; }
    std::int32_t currentSegment() const { return currentSegment_; }
    std::int32_t previousSegment() const { return previousSegment_; }
    bool isTeleport() const { return isTeleport_; }
    bool isMainMenuAnimating() const { return isMainMenuAnimating_; }
    CGFloat nextButtonWidth() const { return nextButtonWidth_; }
    const std::shared_ptr<platform::ui::ImageView>& editMenuView() const { return editMenuView_; }
    const std::shared_ptr<platform::ui::Button>& leftScrollButton() const { return leftScrollButton_; }
    const std::shared_ptr<platform::ui::Button>& nextButton() const { return nextButton_; }
    const std::shared_ptr<SPXSegmentedControl>& mainMenu() const { return mainMenu_; }
    ViewPtr currentView() const { return currentView_.lock(); }
    // The sub-menu view a segment shows; nil for the beauty button, an absent tool or an index
    // outside 0-9.
    ViewPtr subMenuViewForSegment(std::int32_t segment) const;

    const std::shared_ptr<SPXStaticStageController>& staticStageController() const { return stageController_; }
    const std::shared_ptr<SPXStaticFilterController>& staticFilterController() const { return filterController_; }
    const std::shared_ptr<SPXStaticFrameController>& staticFrameController() const { return frameController_; }
    const std::shared_ptr<SPXStaticStampController>& staticStampController() const { return stampController_; }
    const std::shared_ptr<SPXStaticBrushController>& staticBrushController() const { return brushController_; }
    const std::shared_ptr<SPXStaticTextController>& staticTextController() const { return textController_; }
    const std::shared_ptr<SPXCollageController>& collageController() const { return collageController_; }

protected:
    // The filter and stamp tools the hub makes (a test hands in tools of its own).
    virtual std::shared_ptr<SPXStaticFilterController> newFilterController(
        const std::shared_ptr<SPXImageEditContext>& context);
    virtual std::shared_ptr<SPXStaticStampController> newStampController(
        const std::shared_ptr<SPXImageEditContext>& context);

public:
    // Makes the tools of the mode (create() runs it after constructing).
    void init(const std::shared_ptr<SPXImageEditContext>& context);

private:
    bool isCollage() const { return editMode_ == SPXStaticControllerEditModeCollage; }
    // YES for a segment whose tool this mode lacks (the collage's filter and frame segments).
    bool lacksToolForSegment(std::int32_t segment) const;
    void layoutMainMenuButtons();
    void applySegmentBinding(std::int32_t segment, bool isLong);
    std::shared_ptr<SPXStaticControllerProtocol> toolForSegment(std::int32_t segment) const;

    std::int32_t editMode_ = SPXStaticControllerEditModePhoto;
    std::int32_t previousSegment_ = 0;
    std::int32_t currentSegment_ = 3;
    bool isTeleport_ = false;
    bool isMainMenuAnimating_ = false;
    CGFloat nextButtonWidth_ = 0;

    std::shared_ptr<platform::ui::ImageView> editMenuView_;
    std::shared_ptr<platform::ui::Button> leftScrollButton_;
    std::shared_ptr<platform::ui::Button> nextButton_;
    std::shared_ptr<SPXSegmentedControl> mainMenu_;
    std::weak_ptr<platform::ui::View> currentView_;
    std::weak_ptr<SPXImageEditContext> editContext_;

    std::shared_ptr<SPXStaticStageController> stageController_;
    std::shared_ptr<SPXStaticFilterController> filterController_;
    std::shared_ptr<SPXStaticFrameController> frameController_;
    std::shared_ptr<SPXStaticStampController> stampController_;
    std::shared_ptr<SPXStaticBrushController> brushController_;
    std::shared_ptr<SPXStaticTextController> textController_;
    std::shared_ptr<SPXCollageController> collageController_;
};
