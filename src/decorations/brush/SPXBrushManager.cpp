/*
 * Turns catalogue brush ids into draw types and indexes by integer arithmetic, and keeps the brush
 * layers in step with an undo journal. Storing a stroke or clearing adds a snapshot to each layer
 * concerned and records those layers in one journal entry. Taking back pops the newest entry and
 * drops one snapshot from each of its layers that is still alive. undoCount_ and eraseCount_
 * follow the journal, so a change to one of the three usually needs the others changed too.
 */
#include "decorations/brush/SPXBrushManager.h"

#include <algorithm>

#include "decorations/SPXStickerCanvas.h"
#include "decorations/brush/SPXBrushClass.h"
#include "decorations/brush/SPXBrushLayer.h"
#include "decorations/brush/SPXRollerStampBrush.h"
#include "decorations/brush/SPXSplinePath.h"
#include "editkit/SPXImageEditContext.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/ImageContext.h"

using platform::foundation::Value;

namespace {

// Caps undoCount_, not the journal: after 40 strokes the count is 30, and 30 undos bring it to 0
// with 10 entries still recorded.
constexpr std::uint32_t kMaxUndo = 30;
constexpr SPXBrushDrawType kEraserDrawType = 16;

}  // namespace

SPXBrushManager::SPXBrushManager(const std::shared_ptr<SPXImageEditContext>& context) : editContext_(context) {}

// ---- Brush ids ----
// C++ division truncates toward zero and % keeps the dividend's sign, as the bands need.

namespace {

// The catalogue's bands; an id outside them (or negative) names no brush, except that every id
// from 7000 on draws as the default brush.
bool isInBand(std::int32_t id) {
    return (id >= 1000 && id <= 1047) || (id >= 2000 && id <= 2047) || (id >= 3000 && id <= 3035) ||
           (id >= 4000 && id <= 4071) || (id >= 5000 && id <= 5059) || id >= 6000;
}

}  // namespace

// In the bands below 4000, twelve ids in a row share a draw type: 2017 gives 17 / 12 + 4 = 5, and
// its index is 17 % 12 = 5.
SPXBrushDrawType SPXBrushManager::brushDrawTypeFromBrushId(std::int32_t id) {
    if (!isInBand(id)) return -1;
    if (id < 2000) return (id % 1000) / 12;
    if (id < 3000) return (id % 2000) / 12 + 4;
    if (id < 4000) return (id % 3000) / 12 + 8;
    if (id < 5000) {
        const int k = (id % 4000) / 12;
        // Groups 3, 4 and 5 all give draw type 14, so ids 4036 to 4071 are one style with 36
        // indexes.
        return (k == 4 || k == 5) ? 14 : k + 11;
    }
    if (id < 6000) return 15;
    if (id < 7000) return 16;
    return 0;
}

int SPXBrushManager::brushIndexFromBrushId(std::int32_t id) {
    if (!isInBand(id)) return 0;
    if (id < 2000) return (id % 1000) % 12;
    if (id < 3000) return (id % 2000) % 12;
    if (id < 4000) return (id % 3000) % 12;
    if (id < 5000) {
        const int r = id % 4000;
        const int k = r / 12;
        // Groups 4 and 5 carry on the numbering of group 3 instead of restarting at 0: 4047 has
        // index 11, 4048 has 48 - 36 = 12, and 4071 has 35.
        return (k == 4 || k == 5) ? r - 36 : r % 12;
    }
    if (id < 6000) return id - 5000;
    return 0;
}

std::optional<std::string> SPXBrushManager::getBrushClassFromBrushDrawType(SPXBrushDrawType drawType) {
    return SPXBrushClass::nameForDrawType(drawType);
}

// ---- Layers ----

void SPXBrushManager::createBrushLayer() {
    auto context = editContext();
    auto canvas = context ? context->stickerCanvas : nullptr;
    if (!canvas) return;
    auto layer = SPXBrushLayer::layer();
    layer->initializeVariables();
    layer->setContentsScale(platform::graphics::mainScreenScale());
    layer->setFrame(canvas->bounds());
    // The number is written before the counter moves on, so the first layer is "0".
    // removeAllBrushLayers() does not reset the counter, so layers made afterwards get fresh
    // numbers.
    layer->setValue_forKey(Value(std::to_string(brushLayerID_)), "BrushLayerId");
    ++brushLayerID_;
    canvas->layer()->addSublayer(layer);
    brushLayerList_.push_back(layer);
}

void SPXBrushManager::removeAllBrushLayers() {
    brushLayerList_.clear();
    journal_.clear();
    eraseCount_ = 0;
    undoCount_ = 0;
}

void SPXBrushManager::addDrawingPath(const Stroke& stroke) {
    if (!stroke) return;
    JournalEntry entry;
    if (stroke->brushDrawingTypeIndex() == kEraserDrawType) {
        entry.isEraser = true;
        for (const auto& layer : brushLayerList_) {
            layer->addDrawingPath(*stroke);
            entry.layers.push_back(layer);
        }
    } else if (!brushLayerList_.empty()) {
        brushLayerList_.back()->addDrawingPath(*stroke);
        entry.layers.push_back(brushLayerList_.back());
    }
    // Without a layer the stroke was stored nowhere, so it must not count as an undo step.
    if (entry.layers.empty()) return;
    if (undoCount_ < kMaxUndo) ++undoCount_;
    if (entry.isEraser) ++eraseCount_;
    journal_.push_back(std::move(entry));
}

void SPXBrushManager::eraseBrush_didDrawAtRect(const Stroke& stroke, const platform::graphics::Rect& rect) {
    if (!stroke) return;
    for (const auto& layer : brushLayerList_) layer->eraseBrush_atRect(*stroke, rect);
}

void SPXBrushManager::takeBackNewestEntry() {
    if (undoCount_ > 0) --undoCount_;
    if (journal_.empty()) return;
    JournalEntry entry = std::move(journal_.back());
    journal_.pop_back();
    if (entry.isEraser && eraseCount_ > 0) --eraseCount_;
    // The journal holds weak references, so a layer that has gone since the stroke was stored is
    // passed over.
    for (const auto& weak : entry.layers) {
        if (auto layer = weak.lock()) layer->removeDrawingPath();
    }
}

void SPXBrushManager::undo() {
    takeBackNewestEntry();
    auto target = delegate();
    if (!target) return;
    const bool undoEnabled = undoCount_ != 0 && !journal_.empty();
    // Clear-all is offered while at least one layer's newest snapshot holds strokes: 2 empty of 3
    // enables it, while no layers at all compares 0 with 0 and disables it.
    const auto empty = std::count_if(brushLayerList_.begin(), brushLayerList_.end(),
                                     [](const auto& layer) { return layer->isCurrentHistoryEmpty(); });
    const bool clearEnabled = static_cast<std::size_t>(empty) != brushLayerList_.size();
    target->brushManager_updateUndoButtonStatus(*this, undoEnabled);
    target->brushManager_updateClearAllButtonStatus(*this, clearEnabled);
}

void SPXBrushManager::undoAllBrushLayers() {
    takeBackNewestEntry();
    // This takes back whatever entry is newest, so a stroke stored after the clear would be
    // removed instead of the clear.
    if (auto target = delegate()) target->brushManager_updateUndoButtonStatus(*this, undoCount_ != 0 && !journal_.empty());
}

void SPXBrushManager::clearAll() {
    // A clear is always one more step to take back, beyond the cap of strokes.
    ++undoCount_;
    // isEraser stays false, so taking back a clear leaves eraseCount_ alone.
    JournalEntry entry;
    for (const auto& layer : brushLayerList_) {
        layer->emptyBrushLayer();
        entry.layers.push_back(layer);
    }
    journal_.push_back(std::move(entry));
}

bool SPXBrushManager::isChangedLayers(const std::vector<std::vector<platform::graphics::Path>>& saved) const {
    const bool anyStroke = std::any_of(brushLayerList_.begin(), brushLayerList_.end(),
                                       [](const auto& layer) { return !layer->drawingPathList().empty(); });
    // Layers without strokes match an empty save. Without this test, one blank layer against no
    // saved lists would compare 1 with 0 and count as a change.
    if (!anyStroke && saved.empty()) return false;
    if (brushLayerList_.size() != saved.size()) return true;
    for (std::size_t i = 0; i < saved.size(); ++i) {
        if (!brushLayerList_[i]->isEqualToLayer(saved[i])) return true;
    }
    return false;
}

std::shared_ptr<SPXSplinePath> SPXBrushManager::makeBrush(const SPXSplinePath* stroke) {
    if (!stroke) return nullptr;
    // Rollers are copied by their own method, because rebuilding by class name below would carry
    // over only the geometry and style settings.
    if (auto roller = dynamic_cast<const SPXRollerStampBrush*>(stroke)) return roller->mutableCopy();
    auto copy = SPXBrushClass::make(stroke->className());
    if (!copy) return nullptr;
    copy->setPath(stroke->path());
    copy->setLineCapStyle(stroke->lineCapStyle());
    copy->setLineJoinStyle(stroke->lineJoinStyle());
    copy->setIsFillStroke(stroke->isFillStroke());
    copy->setSizeTypeIndex(stroke->sizeTypeIndex());
    copy->setBrushTypeIndex(stroke->brushTypeIndex());
    copy->setBrushDrawingTypeIndex(stroke->brushDrawingTypeIndex());
    // Both calls take indexes, not a measured width or a colour.
    copy->setWidth(stroke->sizeTypeIndex());
    copy->setBrushIndex(stroke->brushTypeIndex());
    return copy;
}
