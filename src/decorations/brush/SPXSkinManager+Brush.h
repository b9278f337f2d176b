// SPXSkinManager+Brush: the skin bindings of the brush bar, its size and eraser menus, the
// text buttons they use and the draw-your-own-stamp screen. The undo and clear-all looks are the decoration area's
// (SPXSkinManager+Decorations.h), shared with the crop editor.
#pragma once

#include <memory>

namespace platform::ui {
class Button;
class ImageView;
class View;
}  // namespace platform::ui

namespace SPXSkinManager {

void setEditBrushMenuButtonStyle(const std::shared_ptr<platform::ui::Button>& button);
void setEditBrushMenuButtonManual(const std::shared_ptr<platform::ui::Button>& button);
void setEditBrushMenuButtonManualActive(const std::shared_ptr<platform::ui::Button>& button);
void setEditBrushMenuButtonEraser(const std::shared_ptr<platform::ui::Button>& button);
void setEditBrushMenuButtonEraserActive(const std::shared_ptr<platform::ui::Button>& button);
void setEditBrushSizeMenuButtonClose(const std::shared_ptr<platform::ui::Button>& button);
void setEditBrushSizeMenuButtonCloseFold(const std::shared_ptr<platform::ui::Button>& button);
void setEditBrushSizeMenuButtonCloseUnFold(const std::shared_ptr<platform::ui::Button>& button);
void setEditBrushSizeMenuButtonBrushFill(const std::shared_ptr<platform::ui::Button>& button);
// Size index 0-6 ("brush_size_br_00" ..).
void setEditBrushSizeMenuBrush_size(const std::shared_ptr<platform::ui::Button>& button, int size);
// Size number 1-7 ("brush_size_er_01" ..).
void setEditBrushSizeMenuEraser_size(const std::shared_ptr<platform::ui::Button>& button, int size);
void setEditBrushSizeMenuDivider(const std::shared_ptr<platform::ui::View>& view);

// The brush picker's tabs 2 and 4: layered icons ("category_icon_brush_03" and "_05"), a disc
// under the mark, each layer in its own colour per state, and the selected tab's 3-point bar of
// colour key 58 along its bottom edge (drawn at the button's size: set its frame first).
void setEditBrushTableViewCategoryButton03(const std::shared_ptr<platform::ui::Button>& button);
void setEditBrushTableViewCategoryButton05(const std::shared_ptr<platform::ui::Button>& button);

// The draw-your-own-stamp screen.
void setEditStampPaintBottomMenuBackground(const std::shared_ptr<platform::ui::ImageView>& view);
void setEditStampPaintViewBackgroundSetting(const std::shared_ptr<platform::ui::ImageView>& view);
void setEditStampPaintButtonBackgroundSetting(const std::shared_ptr<platform::ui::Button>& button);
void setEditStampPaintButtonClose(const std::shared_ptr<platform::ui::Button>& button);
void setEditStampPaintButtonHistory(const std::shared_ptr<platform::ui::Button>& button);
void setEditStampPaintButtonDone(const std::shared_ptr<platform::ui::Button>& button);

}  // namespace SPXSkinManager
