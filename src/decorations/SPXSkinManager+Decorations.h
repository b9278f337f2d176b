// SPXSkinManager's bindings of the stamp tools: the stamp menu's five buttons and the open
// trash, the still stamp tool's Detail button, the selection border's colours and the photo
// pickers' stamp-history button.
#pragma once

#include <memory>
#include <optional>

#include "skin/SPXSkinManager.h"

namespace platform::ui {
class View;
class Button;
class ImageView;
}  // namespace platform::ui

// Bindings keep no state and restyle in place when called again; a nil element changes nothing.
// Button states: 0 normal, 1 highlighted, 2 disabled. Main thread.
namespace SPXSkinManager {

// Sticker, photo and draw: the icon as background and the title in font 5, key 57, half alpha
// when highlighted; no disabled look.
void setEditStampButtonSticker(const std::shared_ptr<platform::ui::Button>& button);
void setEditStampButtonPhoto(const std::shared_ptr<platform::ui::Button>& button);
void setEditStampButtonDraw(const std::shared_ptr<platform::ui::Button>& button);
// Undo and closed trash: as above plus a disabled look at alpha 0.2 for icon and title.
void setEditStampButtonUndo(const std::shared_ptr<platform::ui::Button>& button);
void setEditStampButtonTrash(const std::shared_ptr<platform::ui::Button>& button);
// The open trash: only the normal background image changes.
void setEditStampButtonTrashOpen(const std::shared_ptr<platform::ui::Button>& button);
// The text tool's menu: Text, Color and Font ("text_btn_01text", "text_btn_02color",
// "text_btn_03font"), Undo and Delete (the stamp menu's images); Text has no disabled look.
void setEditTextMenuButtonText(const std::shared_ptr<platform::ui::Button>& button);
void setEditTextMenuButtonColor(const std::shared_ptr<platform::ui::Button>& button);
void setEditTextMenuButtonFont(const std::shared_ptr<platform::ui::Button>& button);
void setEditTextMenuButtonUndo(const std::shared_ptr<platform::ui::Button>& button);
void setEditTextMenuButtonTrash(const std::shared_ptr<platform::ui::Button>& button);
void setEditTextMenuButtonTrashOpen(const std::shared_ptr<platform::ui::Button>& button);

// The Detail button: its panel background, its icon and label in key 57, or key 10 once the stamp
// is adjusted.
void setEditStampButtonDetail(const std::shared_ptr<platform::ui::Button>& button);
void setEditStampButtonDetailIcon(const std::shared_ptr<platform::ui::ImageView>& imageView);
void setEditStampButtonDetailIconSelected(const std::shared_ptr<platform::ui::ImageView>& imageView);
void setEditStampButtonDetailLabel(const std::shared_ptr<platform::ui::View>& label);
void setEditStampButtonDetailLabelSelected(const std::shared_ptr<platform::ui::View>& label);

// The selection border's colours: key 8, and key 10 while a stamp is adjusted.
std::optional<Color> colorOfStampSelectBorderNormal();
std::optional<Color> colorOfStampSelectBorderSelected();

}  // namespace SPXSkinManager
