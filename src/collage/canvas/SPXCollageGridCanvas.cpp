#include "collage/canvas/SPXCollageGridCanvas.h"

#include <algorithm>
#include <set>

#include "collage/model/SPXCollageImageModel.h"
#include "collage/model/SPXCollagePropertyManager.h"
#include "editor/SPXImageEditChangeManager.h"
#include "editor/SPXImageEditContext.h"
#include "foundation/UIColorColorSpaces.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/RandomSource.h"
#include "platform/ui/Application.h"
#include "platform/ui/BasicAnimation.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/MediaTimingFunction.h"
#include "platform/ui/Transaction.h"

namespace {

using platform::ui::Layer;
using platform::ui::Transaction;

// The frames dealt in a random cyclic order: each position but the last is exchanged with a
// random later one, so with two or more slots no frame stays where it was.
void shuffleCyclic(std::vector<std::string>& ids) {
    const std::size_t n = ids.size();
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const std::size_t j = i + 1 + platform::foundation::arc4random() % static_cast<std::uint32_t>(n - 1 - i);
        std::swap(ids[i], ids[j]);
    }
}

}  // namespace

SPXCollageGridCanvas::SPXCollageGridCanvas(const Rect& frame) : SPXCollageGridCanvasContract(frame) {}

std::shared_ptr<SPXCollageGridCanvas> SPXCollageGridCanvas::canvas(const Rect& frame) {
    auto canvas = std::make_shared<SPXCollageGridCanvas>(frame);
    canvas->init();
    return canvas;
}

void SPXCollageGridCanvas::init() {
    colorFactorForImageLayer_ = std::make_shared<SPXCollageGridImageLayerColorFactory>();
    collageLayoutImageLayer_ = Layer::layer();
    collageLayoutImageLayer_->setFrame({0, 0, 0, 0});
    layer()->addSublayer(collageLayoutImageLayer_);

    movingThumbnailLayer_ = Layer::layer();
    Layer::Actions off;
    for (const char* key : {"position", "hidden", "bounds", "anchorPoint", "opacity", "transform"}) off[key] = nullptr;
    movingThumbnailLayer_->setActions(off);
    movingThumbnailLayer_->setMasksToBounds(false);
    movingThumbnailLayer_->setShadowColor(platform::graphics::Color::black());
    movingThumbnailLayer_->setShadowRadius(4.0f);
    movingThumbnailLayer_->setShadowOffset({0, 0});
    movingThumbnailLayer_->setShadowOpacity(1.0f);
    movingThumbnailLayer_->setOpacity(0.92f);
    movingThumbnailLayer_->setHidden(true);
    layer()->addSublayer(movingThumbnailLayer_);
}

std::vector<SPXCollageGridCanvas::SlotPtr> SPXCollageGridCanvas::slots() const {
    std::vector<SlotPtr> result;
    for (const auto& sublayer : collageLayoutImageLayer_->sublayers())
        if (auto slot = std::dynamic_pointer_cast<SPXCollageGridImageLayer>(sublayer)) result.push_back(slot);
    return result;
}

platform::graphics::Point SPXCollageGridCanvas::canvasCentre() const {
    const Rect own = bounds();
    return {own.origin.x + own.size.width / 2, own.origin.y + own.size.height / 2};
}

std::vector<SPXCollageGridCanvas::ModelPtr> SPXCollageGridCanvas::adjustAreaCountSize() {
    std::vector<ModelPtr> dropped;
    const auto manager = propertyManager();
    const std::size_t n = manager ? manager->numberOfArea() : 0;

    // Fewer slots: the empty ones go first (from the last), then the last ones with their photos.
    auto current = slots();
    for (std::size_t i = current.size(); i-- > 0 && current.size() > n;) {
        if (current[i]->innerImage()) continue;
        current[i]->removeFromSuperlayer();
        current.erase(current.begin() + static_cast<std::ptrdiff_t>(i));
    }
    while (current.size() > n) {
        if (current.back()->imageModel()) dropped.push_back(current.back()->imageModel());
        current.back()->removeFromSuperlayer();
        current.pop_back();
    }
    while (current.size() < n) {
        auto slot = SPXCollageGridImageLayer::layer();
        slot->setPropertyManager(manager);
        slot->setImageLayerDelegate(std::dynamic_pointer_cast<SPXCollageGridImageLayerDelegate>(shared_from_this()));
        collageLayoutImageLayer_->addSublayer(slot);
        current.push_back(slot);
    }

    // Each slot keeps a frame id still in the layout (first come), the others take the free ones.
    std::set<std::string> layoutIds;
    for (std::size_t i = 0; i < n; ++i) layoutIds.insert(manager->frameIdAtIndex(i));
    std::set<std::string> kept;
    for (const auto& slot : current) {
        if (layoutIds.count(slot->frameId()) && kept.insert(slot->frameId()).second) continue;
        slot->setFrameId("");
    }
    for (std::size_t i = 0; i < n; ++i) {
        const std::string id = manager->frameIdAtIndex(i);
        if (kept.count(id)) continue;
        for (const auto& slot : current)
            if (slot->frameId().empty()) {
                slot->setFrameId(id);
                break;
            }
    }

    // The photos land in random frames; new slots get a colour of their own at the centre.
    std::vector<std::string> ids;
    for (const auto& slot : current) ids.push_back(slot->frameId());
    shuffleCyclic(ids);
    std::vector<platform::graphics::Color> colours;
    for (std::size_t i = 0; i < current.size(); ++i) {
        current[i]->setFrameId(ids[i]);
        if (!current[i]->emptyColor()) {
            current[i]->setEmptyColor(colorFactorForImageLayer_->colorExcludeColors(colours));
            current[i]->setPosition(canvasCentre());
        }
        colours.push_back(*current[i]->emptyColor());
    }
    return dropped;
}

void SPXCollageGridCanvas::redrawAllArea_adjustFrame_resetImagePosition_resetImageRotate_completion(
    bool animated, bool adjustFrame, bool resetImagePosition, bool resetImageRotate, std::function<void()> completion) {
    const std::uint64_t generation = ++redrawGeneration_;
    std::weak_ptr<SPXCollageGridCanvas> weak = std::static_pointer_cast<SPXCollageGridCanvas>(shared_from_this());
    platform::dispatch::DispatchQueue::main()->async([weak, generation, animated, adjustFrame, resetImagePosition,
                                                      resetImageRotate, completion = std::move(completion)]() mutable {
        const auto self = weak.lock();
        if (!self || self->redrawGeneration_ != generation) return;  // superseded by a later request
        self->performRedraw(animated, adjustFrame, resetImagePosition, resetImageRotate, std::move(completion));
    });
}

void SPXCollageGridCanvas::performRedraw(bool animated, bool adjustFrame, bool resetImagePosition,
                                         bool resetImageRotate, std::function<void()> completion) {
    if (adjustFrame) this->adjustFrame();
    auto& application = platform::ui::Application::sharedApplication();
    application.beginIgnoringInteractionEvents();
    Transaction::begin();
    Transaction::setCompletionBlock([completion = std::move(completion)] {
        platform::ui::Application::sharedApplication().endIgnoringInteractionEvents();
        if (completion) completion();
    });
    Transaction::begin();
    if (animated)
        Transaction::setAnimationDuration(0.3);
    else
        Transaction::setDisableActions(true);
    const auto manager = propertyManager();
    for (std::size_t i = 0; manager && i < manager->numberOfArea(); ++i) {
        const auto slot = imageLayerAtIndex(i);
        if (!slot) break;
        slot->redrawWithAnimation(animated);
        if (resetImagePosition) {
            slot->resetInnerImageFlip();
            slot->resetInnerImagePositionWithResetRotation(resetImageRotate);
        }
    }
    Transaction::commit();
    Transaction::commit();
}

void SPXCollageGridCanvas::adjustFrame() {
    const auto manager = propertyManager();
    const auto context = editContext();
    if (!manager || !context || !context->collageGridCanvas) return;
    const Point origin = context->stagePhotoView ? context->stagePhotoView->frame().origin : Point{0, 0};
    const CGFloat o = (manager->gridBorderWidth() + manager->gridOutsideBorderWidth()) * 0.5f;
    const Size grid = manager->gridCanvasSize();
    const Rect target{origin.x + o, origin.y + o, grid.width, grid.height};
    if (!(context->collageGridCanvas->frame() == target)) context->collageGridCanvas->setFrame(target);
}

void SPXCollageGridCanvas::addImageModels_atLayerIndex_animated(const std::vector<ModelPtr>& models,
                                                                std::int64_t index, bool animated) {
    const auto current = slots();
    std::vector<SlotPtr> filled;
    for (std::size_t m = 0; m < models.size(); ++m) {
        SlotPtr target;
        if (m == 0 && index >= 0 && static_cast<std::size_t>(index) < current.size()) {
            target = current[static_cast<std::size_t>(index)];
        } else {
            for (const auto& slot : current)
                if (!slot->imageModel()) {
                    target = slot;
                    break;
                }
        }
        if (!target) continue;  // every slot is filled: the photo is dropped
        target->setImageModel(models[m]);
        filled.push_back(target);
    }
    if (!animated) return;
    for (const auto& slot : filled) {
        auto slide = platform::ui::BasicAnimation::animationWithKeyPath("position");
        slide->setFromValue(canvasCentre());
        slide->setToValue(slot->position());
        slide->setDuration(0.3);
        slide->setTimingFunction(
            platform::ui::MediaTimingFunction::functionWithName(platform::ui::MediaTimingFunction::Name::EaseInEaseOut));
        slot->addAnimation_forKey(slide, "positionAnimation");
    }
}

void SPXCollageGridCanvas::removeAllImages() {
    for (const auto& slot : slots()) slot->setImageModel(nullptr);
}

void SPXCollageGridCanvas::removeImageWithImageModels(const std::vector<ModelPtr>& models) {
    const auto current = slots();
    for (const auto& model : models)
        for (const auto& slot : current)
            if (slot->imageModel() == model) {
                slot->setImageModel(nullptr);
                break;
            }
}

std::vector<SPXCollageGridCanvas::ModelPtr> SPXCollageGridCanvas::allImageModels() const {
    std::vector<ModelPtr> models;
    for (const auto& slot : slots())
        if (slot->imageModel()) models.push_back(slot->imageModel());
    return models;
}

std::size_t SPXCollageGridCanvas::numberOfImage() const { return allImageModels().size(); }

std::size_t SPXCollageGridCanvas::numberOfSlots() const { return slots().size(); }

SPXCollageGridCanvas::SlotPtr SPXCollageGridCanvas::imageLayerAtIndex(std::size_t index) const {
    const auto current = slots();
    return index < current.size() ? current[index] : nullptr;
}

std::int64_t SPXCollageGridCanvas::indexOfTapSelectedLayer() const {
    const auto tapped = tapSelectedLayer_.lock();
    const auto current = slots();
    const auto found = std::find(current.begin(), current.end(), tapped);
    return tapped && found != current.end() ? found - current.begin() : -1;
}

void SPXCollageGridCanvas::changeFixedOrderedLayerFirst(const std::map<std::string, SPXCollageImageMetaData>& snapshot) {
    const auto entryFor = [&](const SlotPtr& slot) -> const SPXCollageImageMetaData* {
        if (!slot->imageModel()) return nullptr;
        const auto found = snapshot.find(slot->imageModel()->modelId());
        return found == snapshot.end() ? nullptr : &found->second;
    };
    auto ordered = slots();
    std::stable_sort(ordered.begin(), ordered.end(), [&](const SlotPtr& a, const SlotPtr& b) {
        const auto* ea = entryFor(a);
        const auto* eb = entryFor(b);
        if (!ea || !eb) return ea && !eb;
        return ea->frameId.value_or("") < eb->frameId.value_or("");
    });
    std::vector<std::shared_ptr<Layer>> sublayers(ordered.begin(), ordered.end());
    collageLayoutImageLayer_->setSublayers(std::move(sublayers));
}

bool SPXCollageGridCanvas::isImageChanged(const SPXImageEditChangeManager& changeManager) {
    for (const auto& slot : slots()) {
        const auto found = changeManager.collageImageModelList.find(slot->frameId());
        if (found == changeManager.collageImageModelList.end()) return true;
        const auto& entry = found->second;
        if (slot->imageModel()) {
            if (entry.modelId != slot->imageModel()->modelId()) return true;
            if (!(entry.layerPosition == slot->centerPositionOfImageLayer())) return true;
            if (!(entry.layerTransform == slot->imageHandlingLayer()->transform())) return true;
            if (entry.isInnerImageFliped != slot->isInnerImageFliped()) return true;
        } else {
            const auto background = slot->backgroundColor();
            if (!entry.frameBGColor || !background ||
                !UIColorColorSpaces::isEqualToColor(*entry.frameBGColor, *background))
                return true;
        }
    }
    return false;
}

void SPXCollageGridCanvas::collageGridImageLayer_didFinishZoomOut(SPXCollageGridImageLayer& layer, bool finished) {
    (void)layer, (void)finished;
}
