// SPXBrushLayer: a layer of the sticker canvas that holds finished brush strokes and draws them.
// The brush manager places it among the stamps and texts (layer value LayerType "BrushLayer",
// BrushLayerId its number), so drawings take part in the canvas's z-order.
//
// Strokes are kept as brush objects with their paths. Stored strokes are never changed after they
// are stored, so the list and every snapshot of its history share them: the history grows by
// references, not by copies of strokes. A redraw replays the list, joining runs of strokes of the
// same path type into one path (a run of see-through or glowing strokes is painted in one pass);
// the platform keeps the picture until the list changes. Main thread only; renders on other
// threads draw a copy taken with clone().
#pragma once

#include <memory>
#include <vector>

#include "platform/graphics/Path.h"
#include "platform/ui/Layer.h"

class SPXSplinePath;

class SPXBrushLayer : public platform::ui::Layer {
public:
    using Stroke = std::shared_ptr<const SPXSplinePath>;
    using Strokes = std::vector<Stroke>;

    std::string className() const override { return "SPXBrushLayer"; }

    // A new brush layer with the null actions and LayerType "BrushLayer".
    static std::shared_ptr<SPXBrushLayer> layer();
    void initializeVariables();
    // A stroke equal in look: class, geometry, cap and join, indexes, fill, blend values, widths
    // from the size index, preset colours, then the stroke's own colours and images. A roller is
    // copied with its placed images. nullptr for nullptr or a class that is not a brush.
    static std::shared_ptr<SPXSplinePath> makeBrush(const SPXSplinePath* stroke);

    // Appends a copy of the stroke and redraws.
    void drawNewPath(const SPXSplinePath& stroke);
    // Appends a copy and pushes a snapshot of the list (one undo step).
    void addDrawingPath(const SPXSplinePath& stroke);
    // Drops the last snapshot and shows the one before it (empty when none is left).
    void removeDrawingPath();
    // Empties the list and pushes an empty snapshot, so clearing can be undone.
    void emptyBrushLayer();
    // Shows the live eraser stroke once, over the stored strokes, in the rectangle; the next
    // change of the list draws without it.
    void eraseBrush_atRect(const SPXSplinePath& stroke, const platform::graphics::Rect& rect);

    bool hasDrawingPathHistory() const { return !history_.empty(); }
    bool isCurrentHistoryEmpty() const { return history_.empty() || history_.back().empty(); }
    // No stroke shows anything: erasers skipped, rollers count with placed images.
    bool isDrawPahtEmptyExceptErasePath() const;
    // The same number of strokes, each with the geometry of the saved path at its index.
    bool isEqualToLayer(const std::vector<platform::graphics::Path>& paths) const;

    const Strokes& drawingPathList() const { return list_; }
    const std::vector<Strokes>& drawingPathHistory() const { return history_; }
    const Stroke& erasePath() const { return erasePath_; }
    bool isEraseMode() const { return isEraseMode_; }

    // Draws the list into the context (the layer draws itself).
    void drawInContext(platform::graphics::BitmapContext& context) const override;
    bool drawsContent() const override { return true; }
    std::shared_ptr<platform::ui::Layer> clone() const override;

private:
    void endEraseMode();

    Strokes list_;
    std::vector<Strokes> history_;
    Stroke erasePath_;
    bool isEraseMode_ = false;
};
