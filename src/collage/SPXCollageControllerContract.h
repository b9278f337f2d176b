// SPXCollageController: the collage editor's tool (segments 0 and 1), as the hub drives it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "editor/SPXStaticControllerProtocol.h"
#include "platform/ui/View.h"

// Declares the collage tool as the hub calls it, with defaults that do nothing or return null, so
// a partial implementation still links and runs. The using-declaration keeps the base's
// handleEditMenuChanged overloads visible beside the one added here, which would otherwise hide
// them.
class SPXCollageControllerContract : public SPXStaticControllerProtocol {
public:
    using SPXStaticControllerProtocol::SPXStaticControllerProtocol;
    using SPXStaticControllerProtocol::handleEditMenuChanged;
    std::string className() const override { return "SPXCollageController"; }

    // handleEditMenuPreprocessing:nextSegment: (segment left, segment entered)
    virtual void handleEditMenuPreprocessing_nextSegment(std::int32_t segment, std::int32_t nextSegment) {
        (void)segment, (void)nextSegment;
    }
    virtual void handleEditMenuChanged(std::int32_t segment) { (void)segment; }
    // collageLayoutController.layoutMenuView and collageLayoutDetailController.currentMenuView
    virtual std::shared_ptr<platform::ui::View> layoutMenuView() const { return nullptr; }
    virtual std::shared_ptr<platform::ui::View> layoutDetailMenuView() const { return nullptr; }
    virtual void bringEditMenuViewToFront(const std::shared_ptr<platform::ui::View>& view) { (void)view; }

    // initWithImageEditContext:controlDelegate:
    using Maker = std::function<std::shared_ptr<SPXCollageControllerContract>(
        const std::shared_ptr<SPXImageEditContext>&, const std::shared_ptr<SPXStaticCommonControlDelegate>&)>;
    // One slot shared by the whole program, created on the first call and empty until a Maker is
    // assigned. Calling an empty std::function throws, so test it first.
    static Maker& maker() {
        static Maker slot;
        return slot;
    }
};
