// SPXSkinManager's bindings of the frame screens: the strip's select mark and category head icon,
// and the editor's Detail button with its icon and label.
#pragma once

#include <memory>

#include "skin/SPXSkinManager.h"

namespace platform::ui {
class View;
class Button;
class ImageView;
}  // namespace platform::ui

// Bindings keep no state and restyle in place when called again; a nil element changes nothing.
// Main thread.
namespace SPXSkinManager {

// "effect_icon_select" in key 10: the no-frame header's and the cells' select mark.
void setEditFrameFrameListScrollViewSelectedMark(const std::shared_ptr<platform::ui::ImageView>& imageView);
// "category_icon_history" in key 32, normal state: the history head's icon.
void setEditFrameFrameListScrollButtonHistory(const std::shared_ptr<platform::ui::Button>& button);
// The Detail button: "filter_manual_btn" over colour 30 at 0.9 and colour 40, insets 3, 12, 3, 12,
// as background; its icon "edit_icon_manual" and label (font key 11) in key 57, or key 10 once
// the frame is adjusted.
void setEditFrameButtonDetail(const std::shared_ptr<platform::ui::Button>& button);
void setEditFrameButtonDetailIcon(const std::shared_ptr<platform::ui::ImageView>& imageView);
void setEditFrameButtonDetailIconSelected(const std::shared_ptr<platform::ui::ImageView>& imageView);
void setEditFrameButtonDetailLabel(const std::shared_ptr<platform::ui::View>& label);
void setEditFrameButtonDetailLabelSelected(const std::shared_ptr<platform::ui::View>& label);

}  // namespace SPXSkinManager
