// SPXCollageLayoutThumbnailCell: one thumbnail of the layout list: the layout's slots drawn at
// the thumbnail size of the current ratio, from a property manager the list scales for the
// thumbnails (borders about a fifth of the canvas's). A selected cell shows its slots in the
// selection colour. The free layout (section 0) shows three small cards, each tilted by the
// angle the list gives it; on the list's request they fly in one after another (0.3 s each,
// from below the thumbnail, turning from upright to their tilt). Main thread.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "platform/ui/AnimationDelegate.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/TableViewCell.h"

namespace platform::ui {
class ShapeLayer;
}
class SPXCollagePropertyManager;

class SPXCollageLayoutThumbnailCell : public platform::ui::TableViewCell, public platform::ui::AnimationDelegate {
public:
    static constexpr const char* kIdentifier = "__kLayoutThumbnailCellID__";

    SPXCollageLayoutThumbnailCell();
    std::string className() const override { return "SPXCollageLayoutThumbnailCell"; }

    void setPropertyManager(const std::shared_ptr<SPXCollagePropertyManager>& manager) { propertyManager_ = manager; }
    // Draws the thumbnail of the layout at that index path of the manager's factory.
    void changeLayoutPreDefineSetAtIndex(const platform::ui::IndexPath& indexPath);
    void setSelected_animated(bool selected, bool animated) override;
    const std::vector<std::shared_ptr<platform::ui::ShapeLayer>>& slotLayers() const { return slotLayers_; }

    // ---- The free layout's cards (degrees; the next draw or fly-in uses them) ----
    void setFreeThumbnailPhoto1Angle(float angle) { angles_[0] = angle; }
    void setFreeThumbnailPhoto2Angle(float angle) { angles_[1] = angle; }
    void setFreeThumbnailPhoto3Angle(float angle) { angles_[2] = angle; }
    const std::array<float, 3>& freeThumbnailPhotoAngles() const { return angles_; }
    // Cards 1 to 3 (bottom to top: card 3 was added first); empty for a grid layout.
    const std::vector<std::shared_ptr<platform::ui::ShapeLayer>>& freeCards() const { return freeCards_; }
    // Replays the fly-in with the tilts the cell holds: card 1 from a thumbnail height below,
    // cards 2 and 3 from card 1's base point, each once the one before has landed.
    void startFreeAnimation();
    void animationDidStop_finished(const std::shared_ptr<platform::ui::Animation>& animation, bool finished) override;

private:
    void applyColours();
    void startFreeAnimationOfCard(std::size_t index);

    std::shared_ptr<SPXCollagePropertyManager> propertyManager_;
    std::shared_ptr<platform::ui::Layer> thumbnailLayer_;
    std::vector<std::shared_ptr<platform::ui::ShapeLayer>> slotLayers_;
    std::vector<std::shared_ptr<platform::ui::ShapeLayer>> freeCards_;
    std::array<float, 3> angles_{0, 0, 0};
    std::array<platform::graphics::Point, 3> restingPositions_{};
    std::array<std::shared_ptr<platform::ui::Animation>, 3> flyIns_{};
};
