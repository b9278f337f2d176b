/*
 * Keeps the finished strokes in list_, draws them, and supports undo with history_, a stack of
 * whole-list snapshots. Incoming strokes are copied by makeBrush(), so the caller may drop or
 * empty its own afterwards. addDrawingPath() and emptyBrushLayer() each push the state they leave
 * behind, and removeDrawingPath() steps back to the one before. A live erase stroke is held apart
 * from the list, drawn over it, and dropped whenever a stroke is added, undone or cleared.
 */
#include "decorations/brush/SPXBrushLayer.h"

#include "decorations/brush/SPXBrushClass.h"
#include "decorations/brush/SPXRollerStampBrush.h"
#include "decorations/brush/SPXSplinePath.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/ImageContext.h"

using platform::foundation::Value;

std::shared_ptr<SPXBrushLayer> SPXBrushLayer::layer() {
    auto brushLayer = std::make_shared<SPXBrushLayer>();
    Actions actions;
    for (const char* key : {"onOrderIn", "onOrderOut", "sublayers", "contents", "position", "bounds", "transform",
                            "borderColor"}) {
        // A null action follows the Core Animation idiom for switching off a key's implicit
        // animation.
        actions[key] = nullptr;
    }
    brushLayer->setActions(std::move(actions));
    brushLayer->setValue_forKey(Value(std::string("BrushLayer")), "LayerType");
    return brushLayer;
}

void SPXBrushLayer::initializeVariables() {
    // Unlike emptyBrushLayer(), this also forgets the undo steps and asks for no redraw.
    list_.clear();
    history_.clear();
}

std::shared_ptr<SPXSplinePath> SPXBrushLayer::makeBrush(const SPXSplinePath* stroke) {
    if (!stroke) return nullptr;
    // A roller copies itself; other strokes are rebuilt from their class name and given each
    // setting in turn. A new stroke setting has to be added below, or it is lost when the stroke
    // is stored.
    if (auto roller = dynamic_cast<const SPXRollerStampBrush*>(stroke)) {
        auto copy = roller->mutableCopy();
        copy->setAlpha(roller->alpha());
        if (auto images = roller->getBrushSourceImages(); !images.empty()) copy->setBrushSourceImages(images);
        return copy;
    }
    auto copy = SPXBrushClass::make(stroke->className());
    if (!copy) return nullptr;
    copy->setPath(stroke->path());
    copy->setLineCapStyle(stroke->lineCapStyle());
    copy->setLineJoinStyle(stroke->lineJoinStyle());
    copy->setIsFillStroke(stroke->isFillStroke());
    copy->setSizeTypeIndex(stroke->sizeTypeIndex());
    copy->setBrushTypeIndex(stroke->brushTypeIndex());
    copy->setBrushDrawingTypeIndex(stroke->brushDrawingTypeIndex());
    copy->setPathBlendHue_Saturation_Brightness_Alpha(stroke->hue(), stroke->saturation(), stroke->brightness(),
                                                      stroke->alpha());
    // Width comes from the size index and the brush index from the brush type index, because
    // SPXBrushDrawingCanvas::createBrush fills each pair from one value.
    copy->setWidth(stroke->sizeTypeIndex());
    copy->setBrushIndex(stroke->brushTypeIndex());
    if (auto colors = stroke->getBrushSourceColors(); !colors.empty()) copy->setBrushSourceColors(colors);
    if (auto images = stroke->getBrushSourceImages(); !images.empty()) copy->setBrushSourceImages(images);
    return copy;
}

void SPXBrushLayer::endEraseMode() {
    erasePath_.reset();
    isEraseMode_ = false;
}

void SPXBrushLayer::drawNewPath(const SPXSplinePath& stroke) {
    auto copy = makeBrush(&stroke);
    if (!copy) return;
    endEraseMode();
    // No snapshot is taken here, so undo cannot stop at this stroke. Add A, draw B this way, add
    // C: one undo goes back to A alone.
    list_.push_back(std::move(copy));
    setNeedsDisplay();
}

void SPXBrushLayer::addDrawingPath(const SPXSplinePath& stroke) {
    const auto before = list_.size();
    drawNewPath(stroke);
    // An unchanged count means that no copy could be made, and then no undo step is recorded.
    if (list_.size() == before) return;
    // Stored strokes are not changed again, so the snapshot shares them with the list.
    history_.push_back(list_);
}

void SPXBrushLayer::removeDrawingPath() {
    if (history_.empty()) return;
    // The top snapshot is the present state, so it is popped and the one below restored. After
    // adding A, adding B and clearing, the stack is {A}, {A, B}, {}; three undos show A and B,
    // then A, then nothing.
    history_.pop_back();
    list_ = history_.empty() ? Strokes{} : history_.back();
    endEraseMode();
    setNeedsDisplay();
}

void SPXBrushLayer::emptyBrushLayer() {
    list_.clear();
    // The empty snapshot makes clearing a step that undo can take back.
    history_.emplace_back();
    endEraseMode();
    setNeedsDisplay();
}

void SPXBrushLayer::eraseBrush_atRect(const SPXSplinePath& stroke, const platform::graphics::Rect& rect) {
    // Each call replaces the erase stroke and leaves list_ and history_ alone. If no copy can be
    // made, erase mode goes off.
    erasePath_ = makeBrush(&stroke);
    isEraseMode_ = erasePath_ != nullptr;
    setNeedsDisplayInRect(rect);
}

bool SPXBrushLayer::isDrawPahtEmptyExceptErasePath() const {
    // The live erase stroke is not asked, and an empty list counts as empty.
    for (const auto& stroke : list_) {
        if (stroke && stroke->hasVisibleContent()) return false;
    }
    return true;
}

bool SPXBrushLayer::isEqualToLayer(const std::vector<platform::graphics::Path>& paths) const {
    // Compares number, order and path shape only; colours, widths and brush types may differ.
    if (paths.size() != list_.size()) return false;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (!list_[i] || !list_[i]->path().equalToPath(paths[i])) return false;
    }
    return true;
}

namespace {

void drawStroke(const SPXSplinePath* stroke) {
    if (!stroke) return;
    stroke->draw();
    // The fill comes second, so it lies over the outline.
    if (stroke->isFillStroke()) stroke->drawFill();
}

}  // namespace

// Neighbouring strokes of equal path type are joined and drawn as one path, while a roller ends
// the run and draws by itself. Strokes A1, A2, roller, B give A1 with A2, then the roller, then B,
// so the stacking order holds.
void SPXBrushLayer::drawInContext(platform::graphics::BitmapContext& context) const {
    // The strokes draw into the current context; make this one current without owning it.
    platform::graphics::pushContext(std::shared_ptr<platform::graphics::BitmapContext>(
        std::shared_ptr<platform::graphics::BitmapContext>(), &context));
    // The pending run: its first stroke, and a joined copy once a second stroke joins it.
    const SPXSplinePath* runFirst = nullptr;
    std::shared_ptr<SPXSplinePath> joined;
    const SPXSplinePath* previous = nullptr;
    auto drawRun = [&] {
        drawStroke(joined ? joined.get() : runFirst);
        runFirst = nullptr;
        joined.reset();
    };
    for (const auto& held : list_) {
        const SPXSplinePath* stroke = held.get();
        if (!stroke) continue;
        if (auto roller = dynamic_cast<const SPXRollerStampBrush*>(stroke)) {
            drawRun();
            roller->draw(context);
        } else if (runFirst && previous && stroke->isEqualToPathType(*previous)) {
            // The join goes into a copy, because the stored stroke is shared with the undo
            // snapshots and with clones; appending to it would change them too.
            if (!joined) joined = makeBrush(runFirst);
            if (joined) joined->appendPath(stroke->path());
        } else {
            // With nothing pending, as at the first stroke or after a roller, this draws nothing,
            // since drawStroke() accepts null.
            drawRun();
            runFirst = stroke;
        }
        previous = stroke;
    }
    // The last run has no later stroke to trigger its drawing.
    drawRun();
    // Drawn last so that it acts on everything below it.
    if (isEraseMode_ && erasePath_) erasePath_->draw();
    // Balances pushContext(); an early return added in between would leave this context current
    // after the call.
    platform::graphics::popContext();
}

std::shared_ptr<platform::ui::Layer> SPXBrushLayer::clone() const {
    auto copy = std::make_shared<SPXBrushLayer>();
    copy->copyLayerState(*this);
    // The strokes are shared, not copied. The undo steps are left out, so removeDrawingPath() does
    // nothing on a clone until a stroke is added or the layer is emptied.
    copy->list_ = list_;
    copy->erasePath_ = erasePath_;
    copy->isEraseMode_ = isEraseMode_;
    return copy;
}
