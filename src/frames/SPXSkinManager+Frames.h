// SPXSkinManager's bindings of the frame screens: the strip's select mark and category head icon,
// and the editor's Detail button with its icon and label.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "skin/SPXSkinManager.h"

namespace platform::ui {
class View;
class Button;
class ImageView;
}  // namespace platform::ui

// Bindings keep no state and restyle in place when called again; a nil element changes nothing.
// Main thread.
namespace SPXSkinManager {

// The category switcher: its background (colour 30), its separator line (colour 40) and its
// buttons (the given image in key 66, selected in key 57).
void setEditFrameFrameListScrollViewBackground(const std::shared_ptr<platform::ui::View>& view);
void setEditFrameCategoryLineView(const std::shared_ptr<platform::ui::View>& view);
void setEditFrameCategoryButton_imageName(const std::shared_ptr<platform::ui::Button>& button, const std::string& imageName);
// "effect_icon_select" in key 10: the no-frame header's and the cells' select mark.
void setEditFrameFrameListScrollViewSelectedMark(const std::shared_ptr<platform::ui::ImageView>& imageView);
// The heads' icons in key 32, normal state: history "category_icon_history", shop
// "frame_gotoshop_icon", sponsor "frame_gotosponsor_icon", simple "frame_gotosimple_icon",
// pattern "frame_gotonormal_icon", shape "frame_gotoshape_icon"; a pack to download
// "frame_icon_download" in key 59.
void setEditFrameFrameListScrollButtonHistory(const std::shared_ptr<platform::ui::Button>& button);
void setEditFrameFrameListScrollButtonShop(const std::shared_ptr<platform::ui::Button>& button);
void setEditFrameFrameListScrollButtonSponsor(const std::shared_ptr<platform::ui::Button>& button);
void setEditFrameFrameListScrollButtonSimple(const std::shared_ptr<platform::ui::Button>& button);
void setEditFrameFrameListScrollButtonNormal(const std::shared_ptr<platform::ui::Button>& button);
void setEditFrameFrameListScrollButtonShape(const std::shared_ptr<platform::ui::Button>& button);
void setEditFrameFrameListScrollButtonDownload(const std::shared_ptr<platform::ui::Button>& button);
// Any other category's head icon: "frame_more_icon01" in key 32, normal state.
void setEditFrameFrameListScrollButtonMore(const std::shared_ptr<platform::ui::Button>& button);
// A head cell's category badge: "frame_shopicon_bg" over colour 56 at 0.1 and colour 50, and the
// icon inside it, "frame_shopicon" in key 66.
void setEditFrameFrameListScrollViewShopCategory(const std::shared_ptr<platform::ui::ImageView>& imageView);
void setEditFrameFrameListScrollShopCategoryIcon(const std::shared_ptr<platform::ui::ImageView>& imageView);
// The heads' go-to background "frame_gotoshop_btn" (insets 27 all round) in the given key, half
// alpha highlighted; a new cell's button takes key 32.
void setEditFrameFrameListScrollButtonShopBackground_withColor(const std::shared_ptr<platform::ui::Button>& button,
                                                               std::uint32_t colorKey);
void setEditFrameFrameListScrollButtonShopBackground(const std::shared_ptr<platform::ui::Button>& button);
// The heads' arrow "frame_gotoshop_arrow" in key 32.
void setEditFrameFrameListScrollViewGotoshopArrow(const std::shared_ptr<platform::ui::ImageView>& imageView);
// A head's new mark "btn_new" (its own colours) and thick edge "frame_set_thick" in key 34.
void setEditFrameFrameListScrollViewShopNewmark(const std::shared_ptr<platform::ui::ImageView>& imageView);
void setEditFrameFrameListScrollViewShopThick(const std::shared_ptr<platform::ui::ImageView>& imageView);
// A pack's fold button "frame_section_btn" in key 32 as background (half alpha highlighted), and
// its arrow in key 35: "frame_arrow_open" while folded, "frame_arrow_close" while open.
void setEditFrameFrameListScrollSectionButton(const std::shared_ptr<platform::ui::Button>& button);
void setEditFrameFrameListScrollSectionArrowOpen(const std::shared_ptr<platform::ui::Button>& button);
void setEditFrameFrameListScrollSectionArrowClose(const std::shared_ptr<platform::ui::Button>& button);
// The Detail button: "filter_manual_btn" over colour 30 at 0.9 and colour 40, insets 3, 12, 3, 12,
// as background; its icon "edit_icon_manual" and label (font key 11) in key 57, or key 10 once
// the frame is adjusted.
void setEditFrameButtonDetail(const std::shared_ptr<platform::ui::Button>& button);
void setEditFrameButtonDetailIcon(const std::shared_ptr<platform::ui::ImageView>& imageView);
void setEditFrameButtonDetailIconSelected(const std::shared_ptr<platform::ui::ImageView>& imageView);
void setEditFrameButtonDetailLabel(const std::shared_ptr<platform::ui::View>& label);
void setEditFrameButtonDetailLabelSelected(const std::shared_ptr<platform::ui::View>& label);

}  // namespace SPXSkinManager
