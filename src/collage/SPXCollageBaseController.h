// SPXCollageBaseController: the base of the collage's segment controllers (the layout-detail
// host): the edit record, the hub and the collage mode controller, all weak. Beside it the
// collage mode controller's interface as its menus see it, SPXCollageCommonControlDelegate.
// Main thread.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/foundation/Object.h"
#include "platform/ui/IndexPath.h"

class SPXCollagePropertyManager;
class SPXImageEditContext;
class SPXStaticCommonControlDelegate;

// What the collage menus ask of the collage mode controller.
class SPXCollageCommonControlDelegate {
public:
    virtual ~SPXCollageCommonControlDelegate() = default;
    virtual std::int32_t collageImageEditMode() = 0;
    virtual platform::ui::IndexPath currLayoutIndex() = 0;
    virtual std::shared_ptr<SPXCollagePropertyManager> collagePropertyManager() = 0;
    virtual void showGridModifyButton(bool show) = 0;
    virtual void showRatioButton(bool show) = 0;
    virtual void showCollageButton(bool show) = 0;
};

class SPXCollageBaseController : public platform::foundation::Object {
public:
    // initWithImageEditContext:controlDelegate:collageDelegate:
    SPXCollageBaseController(const std::shared_ptr<SPXImageEditContext>& context,
                             const std::shared_ptr<SPXStaticCommonControlDelegate>& controlDelegate,
                             const std::shared_ptr<SPXCollageCommonControlDelegate>& collageDelegate)
        : editContext_(context), controlDelegate_(controlDelegate), collageDelegate_(collageDelegate) {}

    std::shared_ptr<SPXImageEditContext> editContext() const { return editContext_.lock(); }
    std::shared_ptr<SPXStaticCommonControlDelegate> controlDelegate() const { return controlDelegate_.lock(); }
    std::shared_ptr<SPXCollageCommonControlDelegate> collageDelegate() const { return collageDelegate_.lock(); }

private:
    std::weak_ptr<SPXImageEditContext> editContext_;
    std::weak_ptr<SPXStaticCommonControlDelegate> controlDelegate_;
    std::weak_ptr<SPXCollageCommonControlDelegate> collageDelegate_;
};
