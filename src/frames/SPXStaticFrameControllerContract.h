// SPXStaticFrameController: the editor's frame tool (segment 6), as the hub and the editor drive
// it. Its overlay shows in the edit record's stage frame view.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "ui/SPXFrameTableState.h"
#include "editor/SPXStaticControllerProtocol.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"
#include "platform/ui/View.h"

namespace platform::ui {
class Button;
}

class SPXStaticFrameControllerContract : public SPXStaticControllerProtocol {
public:
    using ImagePtr = std::shared_ptr<platform::graphics::Image>;
    using SPXStaticControllerProtocol::SPXStaticControllerProtocol;
    std::string className() const override { return "SPXStaticFrameController"; }

    virtual std::shared_ptr<platform::ui::View> menuView() const { return nullptr; }
    virtual std::shared_ptr<platform::ui::Button> frameManualButton() const { return nullptr; }
    virtual void requestFrameData() {}
    virtual void updateThumbnailSizeWithImageRatio(platform::graphics::CGFloat ratio) { (void)ratio; }
    virtual void reloadFrameWithThumbnailImage(const ImagePtr& image) { (void)image; }
    virtual void updateFrameTableSize(std::int32_t imageMode) { (void)imageMode; }
    virtual void showFrameManualMenu_animated(bool show, bool animated) { (void)show, (void)animated; }
    virtual void setWasManualViewShowed(bool value) { (void)value; }
    // The stamp tool's menu view, which the frame tool tells about frame changes.
    virtual void setStampDelegate(const std::shared_ptr<platform::ui::View>& stampMenuView) { (void)stampMenuView; }

    virtual bool isFrameEdited() const { return false; }
    virtual void saveHistoryFrame() {}
    virtual void resetFrameImage() {}
    virtual void setFrameImage() {}
    virtual void updateEditMode() {}
    virtual void presentFrameList(const SPXFrameTableState& state) { (void)state; }
    // Where the frame list last was: the stamp menu's decoration picker opens its frame list there.
    virtual SPXFrameTableState tableState() const { return {}; }

    // initWithImageEditContext:controlDelegate:
    using Maker = std::function<std::shared_ptr<SPXStaticFrameControllerContract>(
        const std::shared_ptr<SPXImageEditContext>&, const std::shared_ptr<SPXStaticCommonControlDelegate>&)>;
    static Maker& maker() {
        static Maker slot;
        return slot;
    }
};
