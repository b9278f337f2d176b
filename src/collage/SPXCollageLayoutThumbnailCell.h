// SPXCollageLayoutThumbnailCell: one thumbnail of the layout list. The list's table is turned a
// quarter to the left, so inside the cell x runs across the strip (0 at its bottom edge, 107 at
// its top) and y along it (left to right on screen). The thumbnail itself is a view turned back a
// quarter, so it stands upright on screen, centred at across 53.5 and along (w + 6) / 2 (6 more
// for a section's first row), w by h points (the current ratio's thumbnail size).
//
// A grid layout is drawn by real slot layers (the collage's own, with a property manager the
// list scales down to about a fifth) filled with the photo colour on the background colour, the
// gaps between them being the background showing through. The free layout shows three small
// cards, each tilted by the angle the list gives it; on the list's request they fly in one after
// another (0.3 s each, from below the thumbnail, turning from upright to their tilt). The
// selected layout carries a check mark 6 points above the thumbnail. Drawing is synchronous with
// implicit animations off, so a cell scrolled in shows its final picture at once. Main thread.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "platform/ui/AnimationDelegate.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/TableViewCell.h"

namespace platform::ui {
class ImageView;
class Layer;
}  // namespace platform::ui
class SPXCollageFreeImageLayer;
class SPXCollageGridImageLayer;
class SPXCollagePropertyManager;

class SPXCollageLayoutThumbnailCell : public platform::ui::TableViewCell, public platform::ui::AnimationDelegate {
public:
    static constexpr const char* kIdentifier = "__kLayoutThumbnailCellID__";
    // The thumbnail's centre across the strip.
    static constexpr float kCentreAcross = 53.5f;

    SPXCollageLayoutThumbnailCell();
    std::string className() const override { return "SPXCollageLayoutThumbnailCell"; }

    void setPropertyManager(const std::shared_ptr<SPXCollagePropertyManager>& manager) { propertyManager_ = manager; }
    // Draws the thumbnail of the layout at that index path of the manager's factory.
    void changeLayoutPreDefineSetAtIndex(const platform::ui::IndexPath& indexPath);
    const platform::ui::IndexPath& currentIndexPath() const { return currentIndexPath_; }
    // Places and shows or hides the check mark; sets the selected or normal background.
    void setSelected_animated(bool selected, bool animated) override;
    // The width of the manager's thumbnail size, 0 without a manager.
    float widthOfThumbnail() const;
    // -1 for negative, 1 for positive, 0 for zero.
    static float sign(float value) { return value < 0 ? -1.0f : value > 0 ? 1.0f : 0.0f; }

    // ---- Views (cell coordinates: x across, y along) ----
    const std::shared_ptr<platform::ui::View>& thumbnailBGView() const { return thumbnailBGView_; }
    const std::shared_ptr<platform::ui::Layer>& dotIndicatorLayer() const { return dotIndicatorLayer_; }
    const std::shared_ptr<platform::ui::Layer>& freeLayer() const { return freeLayer_; }
    const std::shared_ptr<platform::ui::ImageView>& selectionMark() const { return selectionMark_; }
    const std::vector<std::shared_ptr<SPXCollageGridImageLayer>>& slotLayers() const { return slotLayers_; }

    // ---- The free layout's cards (degrees; the next draw or fly-in uses them) ----
    void setFreeThumbnailPhoto1Angle(float angle) { angles_[0] = angle; }
    void setFreeThumbnailPhoto2Angle(float angle) { angles_[1] = angle; }
    void setFreeThumbnailPhoto3Angle(float angle) { angles_[2] = angle; }
    const std::array<float, 3>& freeThumbnailPhotoAngles() const { return angles_; }
    // Cards 1 to 3 (card 1 on top: card 3 was added first); empty for a grid layout.
    const std::vector<std::shared_ptr<SPXCollageFreeImageLayer>>& freeCards() const { return freeCards_; }
    // Replays the fly-in with the tilts the cell holds: card 1 from a thumbnail height below,
    // cards 2 and 3 from card 1's base point, each once the one before has landed.
    void startFreeAnimation();
    void animationDidStop_finished(const std::shared_ptr<platform::ui::Animation>& animation, bool finished) override;

private:
    void build();
    void startFreeAnimationOfCard(std::size_t index);
    bool isFreeLayout() const { return currentIndexPath_.section() == 0; }

    std::shared_ptr<SPXCollagePropertyManager> propertyManager_;
    platform::ui::IndexPath currentIndexPath_{0, 0};
    std::shared_ptr<platform::ui::View> thumbnailBGView_;
    std::shared_ptr<platform::ui::Layer> dotIndicatorLayer_;
    std::shared_ptr<platform::ui::Layer> freeLayer_;
    std::shared_ptr<platform::ui::ImageView> selectionMark_;
    std::vector<std::shared_ptr<SPXCollageGridImageLayer>> slotLayers_;
    std::vector<std::shared_ptr<SPXCollageFreeImageLayer>> freeCards_;
    std::array<float, 3> angles_{0, 0, 0};
    std::array<platform::graphics::Point, 3> restingPositions_{};
    std::array<std::shared_ptr<platform::ui::Animation>, 3> flyIns_{};
};
