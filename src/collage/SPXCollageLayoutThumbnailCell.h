// SPXCollageLayoutThumbnailCell: one thumbnail of the layout list: the layout's slots drawn at
// the thumbnail size of the current ratio, from a property manager the list scales for the
// thumbnails (borders about a fifth of the canvas's). A selected cell shows its slots in the
// selection colour. The free layout (section 0) shows a plain card. Main thread.
#pragma once

#include <memory>
#include <vector>

#include "platform/ui/IndexPath.h"
#include "platform/ui/TableViewCell.h"

namespace platform::ui {
class ShapeLayer;
}
class SPXCollagePropertyManager;

class SPXCollageLayoutThumbnailCell : public platform::ui::TableViewCell {
public:
    static constexpr const char* kIdentifier = "__kLayoutThumbnailCellID__";

    SPXCollageLayoutThumbnailCell();
    std::string className() const override { return "SPXCollageLayoutThumbnailCell"; }

    void setPropertyManager(const std::shared_ptr<SPXCollagePropertyManager>& manager) { propertyManager_ = manager; }
    // Draws the thumbnail of the layout at that index path of the manager's factory.
    void changeLayoutPreDefineSetAtIndex(const platform::ui::IndexPath& indexPath);
    void setSelected_animated(bool selected, bool animated) override;
    const std::vector<std::shared_ptr<platform::ui::ShapeLayer>>& slotLayers() const { return slotLayers_; }

private:
    void applyColours();

    std::shared_ptr<SPXCollagePropertyManager> propertyManager_;
    std::shared_ptr<platform::ui::Layer> thumbnailLayer_;
    std::vector<std::shared_ptr<platform::ui::ShapeLayer>> slotLayers_;
};
