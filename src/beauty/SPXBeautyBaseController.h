// SPXBeautyBaseController: the base of the beauty panels' controllers (skin, face, eyes). It holds
// weakly what every panel works with: the screen's edit context, the photo's beauty status (taken
// from the shared edit status when made), the tool hub and the beauty controller. A panel builds
// its menu view in setupView, hears that its tab is about to open (handleEditMenuPreprocessing)
// and has opened (handleEditMenuChanged), and re-reads its texts in updateMenuText.
// Main thread only. Tests: tests/beauty/SPXBeautyPanelsTest.cpp
#pragma once

#include <memory>
#include <string>

#include "platform/foundation/Object.h"
#include "platform/graphics/Geometry.h"

namespace platform::ui {
class View;
}

class SPXBeautyCommonControlDelegate;
class SPXBeautyEditContext;
class SPXBeautyFaceRecognitionFailViewDelegate;
class SPXBeautyStaticControlDelegate;
class SPXBeautyStatusManager;

class SPXBeautyBaseController : public platform::foundation::Object {
public:
    using ViewPtr = std::shared_ptr<platform::ui::View>;
    // A panel's menu view: the screen's width, 107 points high.
    static constexpr float kMenuViewHeight = 107;

    // initWithImageEditContext:controlDelegate:beautyDelegate:
    SPXBeautyBaseController(std::weak_ptr<SPXBeautyEditContext> editContext,
                            std::weak_ptr<SPXBeautyStaticControlDelegate> controlDelegate,
                            std::weak_ptr<SPXBeautyCommonControlDelegate> beautyDelegate);
    ~SPXBeautyBaseController() override;
    std::string className() const override { return "SPXBeautyBaseController"; }

    std::shared_ptr<SPXBeautyEditContext> editContext() const { return editContext_.lock(); }
    virtual void setEditContext(std::weak_ptr<SPXBeautyEditContext> context) { editContext_ = std::move(context); }
    std::shared_ptr<SPXBeautyStatusManager> beautyStatusManager() const { return beautyStatusManager_.lock(); }
    void setBeautyStatusManager(std::weak_ptr<SPXBeautyStatusManager> status) { beautyStatusManager_ = std::move(status); }
    std::shared_ptr<SPXBeautyStaticControlDelegate> controlDelegate() const { return controlDelegate_.lock(); }
    std::shared_ptr<SPXBeautyCommonControlDelegate> beautyDelegate() const { return beautyDelegate_.lock(); }

    virtual void setupView(const ViewPtr& container);
    virtual void handleEditMenuPreprocessing() {}
    virtual void handleEditMenuChanged() {}
    virtual void updateMenuText() {}

protected:
    // Tells the screen what to present; nothing when the screen has gone.
    void sendEditMode(int editMode) const;
    // The frame of a panel's menu view: the main screen's width, kMenuViewHeight high.
    static platform::graphics::Rect menuViewFrame();
    // Puts a panel's menu view into the container: hidden, at the back.
    static void addMenuView(const ViewPtr& container, const ViewPtr& menuView);
    // The face and eyes panels: with no face known and the first failure not yet shown, opening
    // the tab goes straight to placing the marks by hand.
    void openFaceSettingOnFirstFailure() const;
    // NO covers the menu view with the recognition-fail view (tag 999, once; its button reports
    // to delegate), YES takes it away.
    static void setRecognitionFailView(const ViewPtr& menuView, bool faceRecognized,
                                       std::weak_ptr<SPXBeautyFaceRecognitionFailViewDelegate> delegate);
    static void updateRecognitionFailViewText(const ViewPtr& menuView);

private:
    std::weak_ptr<SPXBeautyEditContext> editContext_;
    std::weak_ptr<SPXBeautyStatusManager> beautyStatusManager_;
    std::weak_ptr<SPXBeautyStaticControlDelegate> controlDelegate_;
    std::weak_ptr<SPXBeautyCommonControlDelegate> beautyDelegate_;
};
