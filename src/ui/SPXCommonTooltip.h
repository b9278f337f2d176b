#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "platform/foundation/Object.h"
#include "platform/graphics/Geometry.h"
#include "ui/SPXCommonTooltipViewController.h"

namespace platform::ui {
class View;
}

// SPXCommonTooltip: the presenter of the one-time common tooltips. A screen asks it to show the
// hint of a mode (SPXCommonTooltipModeType) pointing at a spot of a view; it shows the hint only
// while SPXTooltipManager lists the mode as available, keeps at most one hint on screen (a new
// one removes the previous one at once), and relays interface rotations to the hint on screen.
// The hint's close button disables its mode for good.
//
// Mode table: text key, icon (skin image tinted with colour key 57) and arrow direction:
//   1 "Brush Fill Tooltip" 3; 2 "Disable Text Color Tooltip" 3; 3 "Disable Text Font Tooltip" 3;
//   4 "changed_start_mode_camera" "tooltip_icon_camera" 1; 5 "changed_start_mode_home"
//   "tooltip_icon_home" 1; 6 "Mirror mode Tooltip" "tooltip_icon_flip" 1;
//   7 "collage_custom_layout_tooltip" "tooltip_icon_layout_custom" 5; 8 "collage_add_layer_tooltip"
//   3; 9 "collage_add_photo_tooltip" 3; 10 "camera_splitshoot_frame_smart_tooltip"
//   "tooltip_icon_dimedframe" 3; 12 "filter_setting_only_edit_tooltip" 3;
//   13 "filter_setting_only_take_tooltip" 3. Other modes: no text, no icon, direction 1.
//
// A singleton (sharedObject); it owns the hint on screen (displayingTooltipController) and is the
// weak delegate of every hint it makes. Main thread; dismissTooltip takes a recursive lock and
// the property is read and written under its own lock.
// Tests: tests/ui/SPXCommonTooltipTest.cpp
class SPXCommonTooltip : public platform::foundation::Object, public SPXCommonTooltipViewControllerDelegate {
    struct Token {};

public:
    using ControllerPtr = std::shared_ptr<SPXCommonTooltipViewController>;

    explicit SPXCommonTooltip(Token) {}
    std::string className() const override { return "SPXCommonTooltip"; }

    // The one presenter of the process, made on first use.
    static std::shared_ptr<SPXCommonTooltip> sharedObject();
    // Removes the hint on screen and forgets the presenter (for tests).
    static void resetForTesting();

    // The same in portrait (orientation 1).
    void presentModeType_sender_positionFromSender(std::int32_t modeType, const std::shared_ptr<platform::ui::View>& sender,
                                                   platform::graphics::Point position);
    // Shows the mode's hint pointing at position (sender's space) for the interface orientation
    // (0 undetermined, 1 portrait, 2 upside down, 3 landscape right, 4 landscape left). Nothing
    // happens for a mode the tooltip manager has disabled, or without a sender view.
    void presentModeType_sender_positionFromSender_interfaceOrientation(std::int32_t modeType,
                                                                        const std::shared_ptr<platform::ui::View>& sender,
                                                                        platform::graphics::Point position,
                                                                        std::int32_t interfaceOrientation);
    // Removes the hint on screen at once, if any.
    void dismissTooltip();
    // Removes the hint on screen at once (no delegate call) and makes controller (or nothing) the
    // hint on screen.
    void dismissTooltip(const ControllerPtr& controller);
    // Lays the hint on screen out again for the orientation.
    void didChangedOrientation(std::int32_t interfaceOrientation);

    // A hint that faded out is forgotten, when it is still the one on screen.
    void commonTooltipViewController_willDismiss(const ControllerPtr& controller, bool animated) override;

    ControllerPtr displayingTooltipController() const;
    void setDisplayingTooltipController(ControllerPtr controller);

private:
    ControllerPtr makeControllerForModeType(std::int32_t modeType);

    mutable std::mutex propertyMutex_;
    std::recursive_mutex dismissMutex_;
    ControllerPtr displayingTooltipController_;
};
