// The gallery's skin bindings: every element of the picker's screens (bars, album rows, thumbnail
// boxes, the multi-pick menu bar, the viewer's bars and badges, the information panel) asks one
// of these for its looks; the older picker's lists and a few screens sharing the gallery's look
// use them too. Stateless; a nil view changes nothing. Main thread.
// Font key 0 has no font: such a request colours the text and keeps the view's own font.
// The two bar backgrounds add a new hairline each time they are called on the same view.
// Tests: tests/gallery/SPXSkinManagerGalleryTest.cpp
#pragma once

#include <optional>
#include <string>

#include "skin/SPXSkinManager+Common.h"

namespace SPXSkinManager {

// ---- Frame and navigation bars ----
void setGalleryStatusBar();
ImagePtr galleryNavigationBarBackgroundImage();
void setGalleryNavigationBarTitleLabel(const LabelPtr& label);
void setGalleryNavigationBarTitleButton(const ButtonPtr& button);
void setGalleryNavigationBarOptionNoGroupByDate(const ButtonPtr& button);
void setGalleryNavigationBarOptionGroupByDate(const ButtonPtr& button);
FontPtr getGalleryNavigationBarButtonFont();
void setGalleryNavigationBarButtonAction(const ButtonPtr& button);
void setGalleryNavigationBarButtonBack_buttonTitle(const ButtonPtr& button, const std::optional<std::string>& title);
void setGalleryCommonBackground(const ViewPtr& view);

// ---- Albums list ----
void setGalleryAlbumsListAlbumTitle(const LabelPtr& label);
void setGalleryAlbumsListAlbumCount(const LabelPtr& label);
std::optional<Color> colorOfAlbumsCellSeparator();
std::optional<Color> colorOfGalleryAlbumsListCellHighlighted();
ImagePtr imageOfGroupCellCheckedPhotos();
ImagePtr imageOfGroupCellChecked();
void setGalleryCollageGroupCellLabel(const LabelPtr& label);
ImagePtr imageOfGroupCellBullet();

// ---- Thumbnail lists ----
ImagePtr imageOfSliderThumbBackground(bool highlighted);
ImagePtr imageOfSliderThumbIcon(bool highlighted);
ImagePtr imageOfAssetCellCheckbox();
ImagePtr imageOfAssetCellCheckboxChecked();
std::optional<Color> getAssetsListSectionTitleColor();
void setAssetsListSectionBackground(const ViewPtr& view);
void setGalleryImageListTableFooterLabel(const LabelPtr& label);

// ---- The multi-pick menu bar and its picked-photo strip ----
void setGalleryCollageBottomMenuBackground(const ViewPtr& view);
void setGalleryCollageBottomMenuButtonApply(const ButtonPtr& button);
void setGalleryCollageBottomMenuButtonApplyCheckedBadge(const ViewPtr& view);
void setGalleryCollageBottomMenuGuideLabel(const LabelPtr& label);
void setGalleryCollageBottomMenuLayoutLabel(const LabelPtr& label);
void setGalleryCollageBottomMenuAlbumIconX(const ButtonPtr& button);
void setGalleryCollageBottomMenuAlbumFrame(const ViewPtr& view);
void setGalleryCollageBottomMenuListShadowBar(const ViewPtr& view);

// ---- Photo viewer ----
void setGalleryEndStatusBar();
void setGalleryEndBackground(const ViewPtr& view);
void setGalleryEndTitle(const LabelPtr& label);
void setGalleryEndTopClose(const ButtonPtr& button);
void setGalleryEndTopBack(const ButtonPtr& button);
void setGalleryEndTopCheckBox(const ButtonPtr& button);
void setGalleryEndBottomMenuBack(const ButtonPtr& button);
void setGalleryEndBottomMenuBackground(const ViewPtr& view);
void setGalleryEndBottomMenuInfo(const ButtonPtr& button);
ImagePtr getGalleryEndIconInfoImage();
void setShareButton(const ButtonPtr& button);
void setGalleryEndBottomMenuTrash(const ButtonPtr& button);
void setGalleryEndBottomMenuSelectBackground(const ButtonPtr& button);
void setGalleryEndBottomMenuSelectLabel(const ButtonPtr& button);
void setGalleryEndBottomMenuSelectImageAttach(const ViewPtr& view);
void setGalleryEndBottomMenuSelectImageSelect(const ViewPtr& view);
ImagePtr getGalleryEndCheckedBadge();
void setGalleryEndCheckedBadgeLabel(const LabelPtr& label);

// ---- Photo information panel ----
void setInfoCloseButton(const ButtonPtr& button);
void setGalleryEndImageInfoBackground(const ViewPtr& view);
void setGalleryEndImageInfoBoxSingle(const ViewPtr& view);
void setGalleryEndImageInfoBoxTop(const ViewPtr& view);
void setGalleryEndImageInfoBoxMiddle(const ViewPtr& view);
void setGalleryEndImageInfoBoxBottom(const ViewPtr& view);
void setGalleryEndImageInfoBoxLabel(const LabelPtr& label);
void setGalleryEndImageInfoBoxValueLabel(const LabelPtr& label);

// ---- Other screens ----
void setBeautyButtonLabel(const ButtonPtr& button);
void setDesignButtonLabel(const ButtonPtr& button);
void setDesignButton(const ButtonPtr& button);

}  // namespace SPXSkinManager
