// SPXStaticFilterController: the editor's filter tool (filter strip on segment 4, out-focus and
// vignette on segment 5), as the hub and the editor drive it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "editor/SPXStaticControllerProtocol.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"
#include "platform/ui/View.h"

namespace platform::ui {
class Button;
}

class SPXFilterManager;
class SPXImageFilterEffect;
class SPXImageFilterHelper;
class SPXStaticFXMenuViewContract;

class SPXStaticFilterControllerContract : public SPXStaticControllerProtocol {
public:
    using ImagePtr = std::shared_ptr<platform::graphics::Image>;
    using EffectPtr = std::shared_ptr<SPXImageFilterEffect>;
    using ImageCompletion = std::function<void(const ImagePtr&)>;
    using SPXStaticControllerProtocol::SPXStaticControllerProtocol;
    std::string className() const override { return "SPXStaticFilterController"; }

    // The filter tool answers the change messages with the segment (4 or 5).
    using SPXStaticControllerProtocol::handleEditMenuChanged;
    using SPXStaticControllerProtocol::handleEditMenuPreprocessing;
    virtual void handleEditMenuPreprocessing(std::int32_t segment) { (void)segment; }
    virtual void handleEditMenuChanged(std::int32_t segment) { (void)segment; }
    virtual void updateEditMode() {}

    virtual void setFilterHelper(const std::shared_ptr<SPXImageFilterHelper>& helper) { (void)helper; }
    virtual void setFilterManager(const std::shared_ptr<SPXFilterManager>& manager) { (void)manager; }

    // Segment 4's strip and its selected row (0 is no filter); segment 5's menu.
    virtual std::shared_ptr<platform::ui::View> filterTableView() const { return nullptr; }
    virtual std::int32_t filterTableSelectedIndex() const { return 0; }
    virtual std::shared_ptr<SPXStaticFXMenuViewContract> fxMenuView() const { return nullptr; }
    virtual std::shared_ptr<platform::ui::Button> filterManualButton() const { return nullptr; }
    virtual std::shared_ptr<platform::ui::View> filterOpacityMenuView() const { return nullptr; }

    virtual bool isFilterEdited() const { return false; }
    virtual ImagePtr filteredThumbnailImage() { return nullptr; }
    virtual void setCropImage(const ImagePtr& image) { (void)image; }
    virtual void updateThumbnailSizeWithImageRatio(platform::graphics::CGFloat ratio) { (void)ratio; }
    virtual void reloadFilterTableViewWithCurrentCropImage() {}
    virtual void reloadFilterTableViewWithCropImage(const ImagePtr& image) { (void)image; }
    virtual void updateFitlerTableSize(std::int32_t imageMode) { (void)imageMode; }
    virtual void updateFXMenuText() {}
    virtual void showManualMenu_animated(bool show, bool animated) { (void)show, (void)animated; }
    virtual void setWasManualViewShowed(bool value) { (void)value; }
    virtual void showVignetteOutFocusDetailMenu_animated(bool show, bool animated) { (void)show, (void)animated; }
    virtual void setWasVignetteOutFocusDetailShown(bool value) { (void)value; }

    // Filters the image with the current filter; an absent tool hands the image back unchanged.
    virtual void applyFilteredImage_completion(const ImagePtr& image, const ImageCompletion& completion) {
        if (completion) completion(image);
    }
    virtual void applyFilterWithImage_completion(const ImagePtr& image, const ImageCompletion& completion) {
        if (completion) completion(image);
    }
    virtual void waitUntilAllFilterOperationsAreFinished() {}
    // A copy of the current effects (out-focus, vignette), taken on the main thread for composing.
    virtual EffectPtr filterEffectCopy() const { return nullptr; }
    // Synchronously filters a full-resolution image with the selected row and the given effect;
    // may run on a background queue. nullptr when nothing is to be applied.
    virtual ImagePtr getFilteredSourceImage_filterEffect(const ImagePtr& image, const EffectPtr& effect) {
        (void)image, (void)effect;
        return nullptr;
    }
    virtual void resetOutFocusFlipAndRotate(const ImagePtr& image) { (void)image; }
    virtual void rotateOutFocusingPoints() {}
    virtual void flipOutFocusingPoints() {}
    virtual void updateOutFocusValues() {}

    // initWithImageEditContext:controlDelegate:
    using Maker = std::function<std::shared_ptr<SPXStaticFilterControllerContract>(
        const std::shared_ptr<SPXImageEditContext>&, const std::shared_ptr<SPXStaticCommonControlDelegate>&)>;
    static Maker& maker() {
        static Maker slot;
        return slot;
    }
};
