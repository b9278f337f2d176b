// SPXBeautyImageEditViewController: the beauty screen for the editor's working image. Once up it
// ends the activity indicator and the interaction block the router started, and it reports to
// its delegate, the editor.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/SPXBaseViewController.h"
#include "platform/graphics/Image.h"

class SPXBeautyImageEditViewControllerContract : public SPXBaseViewController {
public:
    using ObjectPtr = std::shared_ptr<platform::foundation::Object>;
    std::string className() const override { return "SPXBeautyImageEditViewController"; }

    void setDelegate(const ObjectPtr& delegate) { delegate_ = delegate; }
    ObjectPtr delegate() const { return delegate_.lock(); }
    void setDataSource(const ObjectPtr& dataSource) { dataSource_ = dataSource; }
    ObjectPtr dataSource() const { return dataSource_.lock(); }
    virtual void setBeautyHelper(const ObjectPtr& helper) { beautyHelper_ = helper; }
    const ObjectPtr& beautyHelper() const { return beautyHelper_; }

    // initWithCropImage:filterController:
    using Maker = std::function<std::shared_ptr<SPXBeautyImageEditViewControllerContract>(
        std::shared_ptr<platform::graphics::Image> cropImage, ObjectPtr filterController)>;
    static Maker& maker() {
        static Maker slot;
        return slot;
    }

private:
    std::weak_ptr<platform::foundation::Object> delegate_;
    std::weak_ptr<platform::foundation::Object> dataSource_;
    ObjectPtr beautyHelper_;
};
