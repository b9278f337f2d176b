// The editor's tool interfaces: SPXStaticControllerProtocol (what every tool answers), the hub's
// SPXStaticCommonControlDelegate, the segment index and the menu-button types.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/foundation/Object.h"

namespace platform::ui {
class View;
}

class SPXImageEditContext;
class SPXImageEditChangeManager;

// Index of the hub's main-menu segments; -1 selects none.
enum SPXEditMenuSegment : std::int32_t {
    SPXEditMenuSegmentNone = -1,
    SPXEditMenuSegmentCollageLayout = 0,
    SPXEditMenuSegmentCollageLayoutDetail = 1,
    SPXEditMenuSegmentBeauty = 2,
    SPXEditMenuSegmentTransform = 3,
    SPXEditMenuSegmentFilter = 4,
    SPXEditMenuSegmentOutFocus = 5,
    SPXEditMenuSegmentFrame = 6,
    SPXEditMenuSegmentStamp = 7,
    SPXEditMenuSegmentBrush = 8,
    SPXEditMenuSegmentText = 9,
};

// Argument of updateMenuButtonStatusWithType_status.
enum SPXMenuButtonType : std::int32_t {
    SPXMenuButtonTypeUndo = 1,
    SPXMenuButtonTypeTrash = 2,
    SPXMenuButtonTypeTextColorAndFont = 3,
};

// The hub, as each tool reaches it through its control delegate.
class SPXStaticCommonControlDelegate {
public:
    virtual ~SPXStaticCommonControlDelegate() = default;
    virtual std::int32_t getCurrentControlMode() = 0;
    virtual void resetStaticController() = 0;
    virtual void updateSelectedMainMenuIndexWithIndex(std::int32_t index) = 0;
    virtual void updateMenuButtonStatusWithType_status(std::int32_t type, bool status) = 0;
    virtual void transitMainMenuHorizontal_show(bool horizontal, bool show) = 0;
    virtual void setNewMark_isShow(std::int32_t segment, bool show) = 0;
    virtual bool isNewMarkHidden(std::uint32_t segment) = 0;
    virtual void setWarningIcon_isShow(std::int32_t segment, bool show) = 0;
    virtual void displayFilterIcon(bool display) = 0;
};

// What the hub sends to every tool. initWithImageEditContext:controlDelegate: is the tool's maker
// (each tool contract has one); the tool keeps both weakly. The informal messages that the hub
// sends only to some tools default to nothing, NO or nil.
class SPXStaticControllerProtocol : public platform::foundation::Object {
public:
    SPXStaticControllerProtocol(const std::shared_ptr<SPXImageEditContext>& context,
                                const std::shared_ptr<SPXStaticCommonControlDelegate>& controlDelegate)
        : editContext_(context), controlDelegate_(controlDelegate) {}

    virtual void setupView(const std::shared_ptr<platform::ui::View>& parent) { (void)parent; }
    virtual void checkNewMark() {}
    virtual void handleEditMenuChanged() {}
    virtual void handleEditMenuPreprocessing() {}

    virtual void updateMenuText() {}
    virtual void saveChangeManagerStatus(SPXImageEditChangeManager& changeManager) { (void)changeManager; }
    virtual bool isImageChanged(const SPXImageEditChangeManager& changeManager) {
        (void)changeManager;
        return false;
    }
    virtual void updateNewMark() {}
    virtual void resetController() {}
    virtual void handleReceiveMemoryWarning() {}
    virtual void updateUIForNewMark(bool show) { (void)show; }

    virtual void setEditContext(const std::shared_ptr<SPXImageEditContext>& context) { editContext_ = context; }
    std::shared_ptr<SPXImageEditContext> editContext() const { return editContext_.lock(); }
    virtual void setControlDelegate(const std::shared_ptr<SPXStaticCommonControlDelegate>& delegate) {
        controlDelegate_ = delegate;
    }
    std::shared_ptr<SPXStaticCommonControlDelegate> controlDelegate() const { return controlDelegate_.lock(); }

private:
    std::weak_ptr<SPXImageEditContext> editContext_;
    std::weak_ptr<SPXStaticCommonControlDelegate> controlDelegate_;
};
