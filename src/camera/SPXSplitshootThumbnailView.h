// SPXSplitshootThumbnailView: the small layer-drawn split-shooting progress on the bottom bar's
// split-shoot button: the contour of the chosen layout in the shape of the picture ratio (drawn
// at 0.65 scale), a fill per shot already taken and a pulsing fill over the next shot's section.
// It stays upright until the first shot of a series and turns with the device during it.
// Nothing changes while split mode is off. The bottom bar sets the camera state and the section
// manager (both weak) before initView. Main thread only.
// Tests: tests/camera/SPXSplitshootThumbnailViewTest.cpp
#pragma once

#include <cstdint>
#include <memory>

#include "platform/ui/View.h"

namespace platform::ui {
class Layer;
class ShapeLayer;
}  // namespace platform::ui

class SPXCameraStatusManager;
class SPXSplitShootSectionManager;

class SPXSplitshootThumbnailView : public platform::ui::View {
public:
    explicit SPXSplitshootThumbnailView(const platform::graphics::Rect& frame);

    void setCameraStatusManager(std::weak_ptr<SPXCameraStatusManager> status) { cameraStatusManager_ = std::move(status); }
    void setSectionManager(std::weak_ptr<SPXSplitShootSectionManager> manager) { sectionManager_ = std::move(manager); }
    void initView();
    void updateThumbBounds();
    void updateSectionsRatio();
    platform::graphics::Rect getSectionRectAtSectionIndex(std::int32_t section) const;
    void updateSectionsLayout() { updateSectionsLayoutWithForceEnded(false); }
    void updateSectionsLayoutWithForceEnded(bool forceEnded);
    // Turns from the orientation last turned for to the camera state's current one.
    void updateOrientation(std::int32_t orientation);

    platform::graphics::Rect thumbBounds() const { return thumbBounds_; }
    const std::shared_ptr<platform::ui::ShapeLayer>& layoutLayer() const { return layoutLayer_; }
    const std::shared_ptr<platform::ui::Layer>& sectionsLayer() const { return sectionsLayer_; }

private:
    platform::graphics::Rect thumbBounds_;
    std::shared_ptr<platform::ui::ShapeLayer> layoutLayer_;
    std::shared_ptr<platform::ui::Layer> sectionsLayer_;
    std::weak_ptr<SPXCameraStatusManager> cameraStatusManager_;
    std::weak_ptr<SPXSplitShootSectionManager> sectionManager_;
};
