// SPXCollagePropertyManager: the state record of one collage and the geometry service of its
// grid. It holds the current layout (the factory's own object, edited in place by the grid
// modify view) with its index path, the layout ratio (0 1:1, 1 3:4, 2 4:3; others read as 1:1),
// the canvas size and the style values of the grid and free collages.
// Coordinate spaces: a ratio (0..1 across the grid area), grid canvas coordinates (ratio x
// gridCanvasSize, where the slots live) and collage canvas coordinates (ratio x canvas size).
// A new manager holds 0, NO and nil everywhere; nothing is range-checked. Without a layout the
// point queries answer (0, 0), the sets are empty and the slot count is 0.
// copyCommonProperty / isEqualCommonProperty snapshot and compare the style values for the
// collage's undo and change checks. Main thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "platform/foundation/Object.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Path.h"
#include "platform/ui/IndexPath.h"

namespace platform::graphics {
class Image;
}
class SPXCollageGridFactory;
class SPXCollageGridModelLayout;
class SPXCollageGridModelPoint;
class SPXCollageGridModelVector;

enum SPXCollageLayoutRatio : std::int32_t {
    SPXCollageLayoutRatio1x1 = 0,
    SPXCollageLayoutRatio3x4 = 1,
    SPXCollageLayoutRatio4x3 = 2,
};

class SPXCollagePropertyManager : public platform::foundation::Object {
public:
    using CGFloat = platform::graphics::CGFloat;
    using Point = platform::graphics::Point;
    using Size = platform::graphics::Size;
    using Rect = platform::graphics::Rect;
    using Path = platform::graphics::Path;
    using Color = platform::graphics::Color;
    using ImagePtr = std::shared_ptr<platform::graphics::Image>;
    using IndexPath = platform::ui::IndexPath;
    using LayoutPtr = std::shared_ptr<SPXCollageGridModelLayout>;

    std::string className() const override { return "SPXCollagePropertyManager"; }

    // ---- Layout and sizes ----
    std::shared_ptr<SPXCollageGridFactory> gridFactory() const { return gridFactory_.lock(); }
    void setGridFactory(const std::shared_ptr<SPXCollageGridFactory>& factory) { gridFactory_ = factory; }
    // Stores the path and takes the factory's layout there.
    void setLayoutPreDefineSetAtIndex(const IndexPath& indexPath);
    const LayoutPtr& layoutModel() const { return layoutModel_; }
    void setLayoutModel(const LayoutPtr& layout) { layoutModel_ = layout; }
    const IndexPath& currLayoutIndex() const { return currLayoutIndex_; }
    void setCurrLayoutIndex(const IndexPath& indexPath) { currLayoutIndex_ = indexPath; }
    std::int32_t layoutRatio() const { return layoutRatio_; }
    void setLayoutRatio(std::int32_t ratio) { layoutRatio_ = ratio; }
    Size collageCanvasSize() const { return collageCanvasSize_; }
    void setCollageCanvasSize(Size size) { collageCanvasSize_ = size; }
    // Canvas less the outside margin and the border width, each way.
    Size gridCanvasSize() const;
    std::size_t numberOfArea() const;
    // Width x 1.0 (1:1), x 1.3333334 (3:4), x 0.75 (4:3).
    CGFloat heightOfLayoutFromWidth(CGFloat width) const;
    // 60 x 60, 45 x 60, 60 x 45.
    Size sizeOfThumbnail() const;

    // ---- Conversions ----
    Point convertToRatioFromPoint(Point point) const;
    Point convertPointFromRatio(Point ratio) const;
    Point convertPointOnCollageCanvasFromRatio(Point ratio) const;

    // ---- Points, lines and slots of the current layout (grid canvas coordinates) ----
    std::shared_ptr<SPXCollageGridModelPoint> pointModel(const std::string& pointId) const;
    Point point(const std::string& pointId) const;
    Point pointOnCollageCanvas(const std::string& pointId) const;
    Point startPointOfVector(const std::string& vectorId) const;
    Point endPointOfVector(const std::string& vectorId) const;
    Point pointInFrame_atIndex(const std::string& frameId, std::size_t index) const;
    // Stores the position, as a ratio, into the point.
    void applyPoint_toPosition(const std::string& pointId, Point position);
    // "" beyond the slots.
    std::string frameIdAtIndex(std::size_t index) const;
    // Bounding box of the slot's corners; a slot without corners gives an origin at the largest
    // float and a negative size.
    Rect rectOfFrame(const std::string& frameId) const;
    Rect rectOfFrameOnCollageCanvas(const std::string& frameId) const;
    Point centerPointOfFrame(const std::string& frameId) const;
    // The slot outline with every corner rounded by its own radius, starting in the middle of
    // the edge from the last corner to the first.
    Path newPathOfFrame(const std::string& frameId) const;
    // The radius at corner p2 between edge midpoints p1 and p3: min(tan(min(h, pi/4)) x
    // roundness, min(|p1 - p2|, |p3 - p2|) x min(|tan h|, 1000)), h half the corner's angle.
    CGFloat maxRoundnessWithPoint1_point2_point3(Point p1, Point p2, Point p3) const;
    std::set<std::string> pointNameSetOnlyContains() const;
    // The points joined to this one by a slot edge or a vector (never the point itself unless a
    // slot repeats it).
    std::set<std::string> connectedPoints(const std::string& pointId) const;
    // "a>b" with the id that sorts first (localised order) first.
    static std::string orderedPathNameWith_other(const std::string& name, const std::string& other);
    std::set<std::string> pathNamePairSet() const;
    // Every slot edge once, as separate segments.
    Path newAllSeparatedPath() const;

    // ---- Snapshots ----
    std::shared_ptr<SPXCollagePropertyManager> copyCommonProperty() const;
    bool isEqualCommonProperty(const SPXCollagePropertyManager& other) const;

    // ---- Style ----
    const std::optional<Color>& gridBorderColor() const { return gridBorderColor_; }
    void setGridBorderColor(const std::optional<Color>& color) { gridBorderColor_ = color; }
    std::int32_t gridBorderColorIndex() const { return gridBorderColorIndex_; }
    void setGridBorderColorIndex(std::int32_t index) { gridBorderColorIndex_ = index; }
    const ImagePtr& gridBorderImage() const { return gridBorderImage_; }
    void setGridBorderImage(const ImagePtr& image) { gridBorderImage_ = image; }
    CGFloat gridBorderWidth() const { return gridBorderWidth_; }
    void setGridBorderWidth(CGFloat width) { gridBorderWidth_ = width; }
    CGFloat gridOutsideBorderWidth() const { return gridOutsideBorderWidth_; }
    void setGridOutsideBorderWidth(CGFloat width) { gridOutsideBorderWidth_ = width; }
    const std::optional<Color>& gridImageBorderColor() const { return gridImageBorderColor_; }
    void setGridImageBorderColor(const std::optional<Color>& color) { gridImageBorderColor_ = color; }
    std::int32_t gridImageBorderColorIndex() const { return gridImageBorderColorIndex_; }
    void setGridImageBorderColorIndex(std::int32_t index) { gridImageBorderColorIndex_ = index; }
    CGFloat gridImageBorderWidth() const { return gridImageBorderWidth_; }
    void setGridImageBorderWidth(CGFloat width) { gridImageBorderWidth_ = width; }
    CGFloat gridRoundness() const { return gridRoundness_; }
    void setGridRoundness(CGFloat roundness) { gridRoundness_ = roundness; }
    const std::optional<Color>& freeBackgroundColor() const { return freeBackgroundColor_; }
    void setFreeBackgroundColor(const std::optional<Color>& color) { freeBackgroundColor_ = color; }
    std::int32_t freeBackgroundColorIndex() const { return freeBackgroundColorIndex_; }
    void setFreeBackgroundColorIndex(std::int32_t index) { freeBackgroundColorIndex_ = index; }
    const ImagePtr& freeBackgroundImage() const { return freeBackgroundImage_; }
    void setFreeBackgroundImage(const ImagePtr& image) { freeBackgroundImage_ = image; }
    const std::optional<Color>& freeBorderColor() const { return freeBorderColor_; }
    void setFreeBorderColor(const std::optional<Color>& color) { freeBorderColor_ = color; }
    std::int32_t freeBorderColorIndex() const { return freeBorderColorIndex_; }
    void setFreeBorderColorIndex(std::int32_t index) { freeBorderColorIndex_ = index; }
    CGFloat freeBorderWidth() const { return freeBorderWidth_; }
    void setFreeBorderWidth(CGFloat width) { freeBorderWidth_ = width; }
    CGFloat freeRoundness() const { return freeRoundness_; }
    void setFreeRoundness(CGFloat roundness) { freeRoundness_ = roundness; }
    const std::optional<Color>& freeShadowColor() const { return freeShadowColor_; }
    void setFreeShadowColor(const std::optional<Color>& color) { freeShadowColor_ = color; }
    Size freeShadowOffset() const { return freeShadowOffset_; }
    void setFreeShadowOffset(Size offset) { freeShadowOffset_ = offset; }
    CGFloat freeShadowOpacity() const { return freeShadowOpacity_; }
    void setFreeShadowOpacity(CGFloat opacity) { freeShadowOpacity_ = opacity; }
    CGFloat freeShadowRadius() const { return freeShadowRadius_; }
    void setFreeShadowRadius(CGFloat radius) { freeShadowRadius_ = radius; }
    bool isGridModified() const { return isGridModified_; }
    void setIsGridModified(bool modified) { isGridModified_ = modified; }

private:
    Rect rectOfFrame_scale(const std::string& frameId, Size scale) const;

    std::weak_ptr<SPXCollageGridFactory> gridFactory_;
    LayoutPtr layoutModel_;
    IndexPath currLayoutIndex_{};
    std::int32_t layoutRatio_ = 0;
    Size collageCanvasSize_{};

    std::optional<Color> gridBorderColor_;
    std::int32_t gridBorderColorIndex_ = 0;
    ImagePtr gridBorderImage_;
    CGFloat gridBorderWidth_ = 0;
    CGFloat gridOutsideBorderWidth_ = 0;
    std::optional<Color> gridImageBorderColor_;
    std::int32_t gridImageBorderColorIndex_ = 0;
    CGFloat gridImageBorderWidth_ = 0;
    CGFloat gridRoundness_ = 0;
    std::optional<Color> freeBackgroundColor_;
    std::int32_t freeBackgroundColorIndex_ = 0;
    ImagePtr freeBackgroundImage_;
    std::optional<Color> freeBorderColor_;
    std::int32_t freeBorderColorIndex_ = 0;
    CGFloat freeBorderWidth_ = 0;
    CGFloat freeRoundness_ = 0;
    std::optional<Color> freeShadowColor_;
    Size freeShadowOffset_{};
    CGFloat freeShadowOpacity_ = 0;
    CGFloat freeShadowRadius_ = 0;
    bool isGridModified_ = false;
};
