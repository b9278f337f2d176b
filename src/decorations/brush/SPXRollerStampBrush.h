// SPXRollerStampBrush: the brush style (draw type 15) that places small stamp images along the
// stroke instead of painting a line: a new image once the finger has moved the scaled width of
// the set's last image from the previous one, cycling through up to four frames in order or at
// random, optionally each turned at random. While drawn the images are live layers of the
// canvas view; a stored copy draws them with draw(context). Brush indexes 0-59 pick the set
// (hearts, stars, notes, footprints, characters); others leave the set empty and place nothing.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "decorations/brush/SPXRollerStampItem.h"
#include "decorations/brush/SPXSplinePath.h"

namespace platform::ui {
class View;
}

class SPXRollerStampBrush : public SPXSplinePath {
public:
    ~SPXRollerStampBrush() override;
    std::string className() const override { return "SPXRollerStampBrush"; }

    void setBrushIndex(int index) override;
    // Image scale 0.22, 0.38, 0.5, 0.8, 1.0, 1.35, 2.0 (outside 0-6: 0.8); strokeWidth 120 only
    // sizes the canvas's redraw rectangles.
    void setWidth(int sizeIndex) override;
    void moveToPoint(Point point) override;
    void addPoint_isLast(Point point, bool isLast) override;
    // Places one image centred at the point (nothing with an empty set).
    void addItem(Point point);
    // Draws every placed image into the context (the stored stroke's replay).
    void draw(platform::graphics::BitmapContext& context) const;
    std::vector<ImagePtr> getBrushSourceImages() const override { return imageSet_; }
    void setBrushSourceImages(const std::vector<ImagePtr>& images) override { imageSet_ = images; }
    bool hasVisibleContent() const override { return !points_.empty(); }
    // A new roller sharing the images and placed items, with the brush size (mutableCopy).
    std::shared_ptr<SPXRollerStampBrush> mutableCopy() const;

    const std::vector<std::shared_ptr<SPXRollerStampItem>>& points() const { return points_; }
    const std::vector<ImagePtr>& imageSet() const { return imageSet_; }
    float brushSize() const { return brushSize_; }
    void setBrushSize(float size) { brushSize_ = size; }
    std::shared_ptr<platform::ui::View> canvas() const { return canvas_.lock(); }
    void setCanvas(const std::shared_ptr<platform::ui::View>& canvas) { canvas_ = canvas; }
    bool isOrdered() const { return ordered_; }
    bool isAutoRotate() const { return autoRotate_; }
    int maxImageNumber() const { return maxImageNumber_; }

private:
    bool ordered_ = true;
    bool autoRotate_ = false;
    std::vector<ImagePtr> imageSet_;
    std::vector<std::shared_ptr<SPXRollerStampItem>> points_;
    int currentIndex_ = 0;
    int maxImageNumber_ = 4;
    std::weak_ptr<platform::ui::View> canvas_;
    float brushSize_ = 0;
    Point lastPoint_;
    // Only the live object takes its item layers off the canvas when it goes.
    bool ownsItemLayers_ = true;
};
