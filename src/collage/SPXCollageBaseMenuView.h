// SPXCollageBaseMenuView: the base of the collage's detail menus: the edit record, the hub and
// the collage mode controller (weak). initView builds a menu after its host set the frame.
// Main thread.
#pragma once

#include <memory>

#include "collage/SPXCollageBaseController.h"
#include "platform/ui/View.h"

class SPXCollageBaseMenuView : public platform::ui::View {
public:
    SPXCollageBaseMenuView(const std::shared_ptr<SPXImageEditContext>& context,
                           const std::shared_ptr<SPXStaticCommonControlDelegate>& controlDelegate,
                           const std::shared_ptr<SPXCollageCommonControlDelegate>& collageDelegate)
        : View(platform::graphics::Rect{}),
          editContext_(context),
          controlDelegate_(controlDelegate),
          collageDelegate_(collageDelegate) {}

    virtual void updateMenuText() {}
    virtual void initView() {}

    std::shared_ptr<SPXImageEditContext> editContext() const { return editContext_.lock(); }
    std::shared_ptr<SPXStaticCommonControlDelegate> controlDelegate() const { return controlDelegate_.lock(); }
    std::shared_ptr<SPXCollageCommonControlDelegate> collageDelegate() const { return collageDelegate_.lock(); }

private:
    std::weak_ptr<SPXImageEditContext> editContext_;
    std::weak_ptr<SPXStaticCommonControlDelegate> controlDelegate_;
    std::weak_ptr<SPXCollageCommonControlDelegate> collageDelegate_;
};
