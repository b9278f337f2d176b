// SPXBrushManager: owns the brush layers of one photo edit. It creates them on top of the sticker
// canvas of the edit context, stores each finished stroke in the right layer, undoes and clears,
// and reports whether undo and clear-all can be offered. Its class methods turn the catalogue's
// brush ids into draw types, brush indexes and brush classes (the one mapping every caller uses).
//
// Undo keeps a journal: each stored stroke or clear records the layers it reached, and one undo
// takes it back from exactly those layers, so no state that never existed shows. At most 30
// undo steps are offered. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Object.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Path.h"

class SPXBrushLayer;
class SPXBrushManager;
class SPXImageEditContext;
class SPXSplinePath;

// Draw type 0-16: the index of a brush style in the class table.
using SPXBrushDrawType = int;

class SPXBrushManagerDelegate {
public:
    virtual ~SPXBrushManagerDelegate() = default;
    virtual void brushManager_updateUndoButtonStatus(SPXBrushManager& manager, bool enabled) {
        (void)manager;
        (void)enabled;
    }
    virtual void brushManager_updateClearAllButtonStatus(SPXBrushManager& manager, bool enabled) {
        (void)manager;
        (void)enabled;
    }
};

class SPXBrushManager : public platform::foundation::Object {
public:
    using Stroke = std::shared_ptr<const SPXSplinePath>;

    explicit SPXBrushManager(const std::shared_ptr<SPXImageEditContext>& context);
    std::string className() const override { return "SPXBrushManager"; }

    // ---- Brush ids (bands 1000-1047, 2000-2047, 3000-3035, 4000-4071, 5000-5059, 6000-6999;
    // from 7000 the default brush). An id outside them has draw type -1, no class. ----
    static SPXBrushDrawType brushDrawTypeFromBrushId(std::int32_t brushId);
    static int brushIndexFromBrushId(std::int32_t brushId);
    // The class name of a draw type; nullopt outside 0-16 (callers then make no stroke).
    static std::optional<std::string> getBrushClassFromBrushDrawType(SPXBrushDrawType drawType);

    // A new layer on top of the sticker canvas, covering it; appended to the list.
    void createBrushLayer();
    // Stores a finished stroke: an eraser in every layer, any other stroke in the newest layer.
    void addDrawingPath(const Stroke& stroke);
    // Shows the live eraser stroke once in every layer.
    void eraseBrush_didDrawAtRect(const Stroke& stroke, const platform::graphics::Rect& rect);
    // Takes back the newest stored stroke or clear; reports both buttons.
    void undo();
    // Takes back the clear-all right after it; reports the undo button.
    void undoAllBrushLayers();
    // Empties every layer (undoable); reports nothing.
    void clearAll();
    // Whether the layers differ from the saved path lists (one list of paths per layer).
    bool isChangedLayers(const std::vector<std::vector<platform::graphics::Path>>& saved) const;
    // A copy with class, geometry, cap, join, fill, indexes, widths and preset colours only.
    static std::shared_ptr<SPXSplinePath> makeBrush(const SPXSplinePath* stroke);
    // Forgets every layer (the editor's reset removed them from the canvas).
    void removeAllBrushLayers();

    std::shared_ptr<SPXBrushManagerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<SPXBrushManagerDelegate>& delegate) { delegate_ = delegate; }
    const std::vector<std::shared_ptr<SPXBrushLayer>>& brushLayerList() const { return brushLayerList_; }
    std::shared_ptr<SPXImageEditContext> editContext() const { return editContext_.lock(); }
    std::uint32_t brushLayerID() const { return brushLayerID_; }
    std::uint32_t eraseCount() const { return eraseCount_; }
    std::uint32_t undoCount() const { return undoCount_; }

private:
    struct JournalEntry {
        std::vector<std::weak_ptr<SPXBrushLayer>> layers;
        bool isEraser = false;
    };
    void takeBackNewestEntry();

    std::weak_ptr<SPXBrushManagerDelegate> delegate_;
    std::vector<std::shared_ptr<SPXBrushLayer>> brushLayerList_;
    std::weak_ptr<SPXImageEditContext> editContext_;
    std::uint32_t brushLayerID_ = 0;
    std::uint32_t eraseCount_ = 0;
    std::uint32_t undoCount_ = 0;
    std::vector<JournalEntry> journal_;
};
