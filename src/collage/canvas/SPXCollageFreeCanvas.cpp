#include "collage/canvas/SPXCollageFreeCanvas.h"

#include <algorithm>
#include <array>

#include "collage/canvas/SPXCollageFreeImageLayer.h"
#include "collage/model/SPXCollageImageModel.h"
#include "collage/model/SPXCollagePropertyManager.h"
#include "editkit/SPXImageEditContext.h"
#include "editkit/SPXImageEditViewDelegate.h"
#include "foundation/SPXLocalizedString.h"
#include "platform/foundation/RandomSource.h"
#include "platform/foundation/StringFormat.h"
#include "platform/foundation/Value.h"
#include "platform/ui/AnimationGroup.h"
#include "platform/ui/BasicAnimation.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/MediaTimingFunction.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/ViewController.h"
#include "stats/TapsyTracker.h"
#include "ui/SPXCustomAlertView.h"

namespace A = SPXStickerLayerAttributes;
using platform::ui::GestureRecognizer;
using platform::ui::Layer;

std::shared_ptr<SPXCollageFreeCanvas> SPXCollageFreeCanvas::canvas(const Rect& frame) {
    auto canvas = std::make_shared<SPXCollageFreeCanvas>(frame);
    canvas->init();
    return canvas;
}

SPXCollageFreeCanvas::SPXCollageFreeCanvas(const Rect& frame) : SPXStickerCanvas(frame) {}

void SPXCollageFreeCanvas::init() {
    SPXStickerCanvas::init();
    // A single tap waits for the pan to fail, so a quick drag of a card never opens a menu.
    std::shared_ptr<platform::ui::TapGestureRecognizer> tap;
    std::shared_ptr<GestureRecognizer> pan;
    for (const auto& gesture : stickerGestures()) {
        if (tap && pan) break;
        if (auto t = std::dynamic_pointer_cast<platform::ui::TapGestureRecognizer>(gesture);
            t && t->numberOfTapsRequired() == 1 && !tap)
            tap = t;
        else if (std::dynamic_pointer_cast<platform::ui::PanGestureRecognizer>(gesture) && !pan)
            pan = gesture;
    }
    if (tap && pan) tap->requireGestureRecognizerToFail(pan);
    createExistImagePopupMenu();
    createEmptyAreaPopupMenu();
}

void SPXCollageFreeCanvas::enableGestureRecognizer(bool enabled) {
    for (const auto& gesture : stickerGestures()) gesture->setEnabled(enabled);
    if (!enabled) deselectImage();
}

void SPXCollageFreeCanvas::createExistImagePopupMenu() {
    const auto context = editContext_.lock();
    const auto screen = context ? context->viewController() : nullptr;
    const auto root = screen ? screen->view() : nullptr;
    if (!root) return;
    existImagePopupMenu_ = SPXCollagePopupMenu::initWithType(SPXCollagePopupMenuTypeFreePic);
    root->addSubview(existImagePopupMenu_);
    existImagePopupMenu_->setDelegate(std::dynamic_pointer_cast<SPXCollagePopupMenuDelegate>(shared_from_this()));
}

void SPXCollageFreeCanvas::createEmptyAreaPopupMenu() {
    const auto context = editContext_.lock();
    const auto screen = context ? context->viewController() : nullptr;
    const auto root = screen ? screen->view() : nullptr;
    if (!root) return;
    emptyAreaPopupMenu_ = SPXCollagePopupMenu::initWithType(SPXCollagePopupMenuTypeBlankPic);
    root->addSubview(emptyAreaPopupMenu_);
    emptyAreaPopupMenu_->setDelegate(std::dynamic_pointer_cast<SPXCollagePopupMenuDelegate>(shared_from_this()));
}

// ---- Photos in and out ----

void SPXCollageFreeCanvas::applyFreeStyleToLayer(SPXCollageFreeImageLayer& card) {
    if (!propertyManager_) return;
    const auto& pm = *propertyManager_;
    card.setFreeBorderColor(pm.freeBorderColor());
    card.setFreeBorderWidth(pm.freeBorderWidth());
    card.setRoundness(pm.freeRoundness());
    card.changeShadowColor(pm.freeShadowColor());
    card.changeShadowRadius(pm.freeShadowRadius());
    // The stored offset is per 90 points of card.
    const Size box = card.borderLayer()->bounds().size;
    const Size offset = pm.freeShadowOffset();
    card.changeFreeImageLayerShadowOffset({offset.width * (box.width / 90.0f), offset.height * (box.height / 90.0f)});
}

bool SPXCollageFreeCanvas::selectNextLayer() {
    const auto selected = selectingLayer();
    const Layers subs = layer()->sublayers();
    for (auto it = subs.rbegin(); it != subs.rend(); ++it) {
        if (isSkipLayer(**it) || isCollageLayer(**it) || *it == selected || (*it)->animationForKey("TrashAnimation"))
            continue;
        selectLayer(*it);
        return true;
    }
    return false;
}

void SPXCollageFreeCanvas::applyFreeStyle() {
    for (const auto& card : collageLayers()) applyFreeStyleToLayer(*card);
}

SPXCollageFreeCanvas::Point SPXCollageFreeCanvas::dropInTarget() const {
    const Size size = bounds().size;
    const float dx = static_cast<float>(platform::foundation::arc4random_uniform(100)) - 50.0f;
    const float dy = static_cast<float>(platform::foundation::arc4random_uniform(160)) - 80.0f;
    return {size.width / 2 + dx, size.height / 2 + dy};
}

void SPXCollageFreeCanvas::addImageModel_layerIndex_animated(const ModelPtr& model, std::int32_t index, bool animated) {
    if (!isCanCreate() || !model) return;
    if (getLayersCount() < 0) setLayersCount(0);
    for (const auto& control : {handlerImageView(), std::static_pointer_cast<platform::ui::View>(widthResizingView()),
                                std::static_pointer_cast<platform::ui::View>(heightResizingView()),
                                std::static_pointer_cast<platform::ui::View>(borderView())})
        if (control) control->setHidden(true);
    setAllClearCount(0);
    deselectLayer();

    auto card = SPXCollageFreeImageLayer::layer();
    card->setImageModel(model);
    card->setName(model->modelId());
    A::setString(*card, A::kType, std::string(A::kTypeCollage));
    A::setFloat(*card, A::kZoomScale, zoomScale());
    applyFreeStyleToLayer(*card);
    setLayersCount(getLayersCount() + 1);
    if (index == kAppendIndex || index < 0)
        layer()->addSublayer(card);
    else
        layer()->insertSublayer_atIndex(card, static_cast<std::size_t>(index));

    const Point target = dropInTarget();
    if (animated) {
        auto move = platform::ui::BasicAnimation::animationWithKeyPath("position");
        move->setFromValue(Point{bounds().size.width / 2, bounds().size.height / 2});
        move->setToValue(target);
        auto group = platform::ui::AnimationGroup::animation();
        group->setAnimations({move});
        group->setDuration(0.5);
        group->setTimingFunction(
            platform::ui::MediaTimingFunction::functionWithName(platform::ui::MediaTimingFunction::Name::EaseOut));
        card->addAnimation_forKey(group, "animateCreateImage");
    }
    card->setPosition(target);
}

void SPXCollageFreeCanvas::addImageModels_atLayerIndex(const std::vector<ModelPtr>& models, std::int32_t index) {
    for (std::size_t k = 0; k < models.size(); ++k) {
        const auto& subs = layer()->sublayers();
        if (k == 0 && index != -1 && !subs.empty()) {
            const auto at = std::min<std::size_t>(static_cast<std::size_t>(std::max(index, 0)), subs.size() - 1);
            if (auto card = std::dynamic_pointer_cast<SPXCollageFreeImageLayer>(subs[at])) {
                card->setImageModel(models[k]);
                card->setName(models[k]->modelId());
                selectLayer(card);
                continue;
            }
        }
        addImageModel_layerIndex_animated(models[k], kAppendIndex, true);
    }
}

void SPXCollageFreeCanvas::addImageModelsToBack_animated(const std::vector<ModelPtr>& models, bool animated) {
    for (const auto& model : models) addImageModel_layerIndex_animated(model, 0, animated);
}

void SPXCollageFreeCanvas::setGesturesEnabled_isTeleport(bool enabled, bool teleport) {
    SPXStickerCanvas::setGesturesEnabled_isTeleport(enabled, teleport);
    setClipsToBounds(true);
}

void SPXCollageFreeCanvas::removeImageWithImageModels(const std::vector<ModelPtr>& models) {
    for (const auto& model : models) {
        for (const auto& card : collageLayers()) {
            if (card->imageModel() != model) continue;
            if (card == selectingLayer()) deselectImage();
            card->removeFromSuperlayer();
            setLayersCount(std::max(0, getLayersCount() - 1));
            break;
        }
    }
}

void SPXCollageFreeCanvas::clearCollageCanvas() {
    for (const auto& control : {handlerImageView(), std::static_pointer_cast<platform::ui::View>(widthResizingView()),
                                std::static_pointer_cast<platform::ui::View>(heightResizingView()),
                                std::static_pointer_cast<platform::ui::View>(borderView())})
        if (control) control->setHidden(true);
    setStickerImage(nullptr);
    const Layers subs = layer()->sublayers();
    for (auto it = subs.rbegin(); it != subs.rend(); ++it)
        if (isCollageLayer(**it)) (*it)->removeFromSuperlayer();
    deselectImage();
    // Recounted from the decorations still present.
    setLayersCount(static_cast<std::int32_t>(stickerLayers().size()));
}

void SPXCollageFreeCanvas::setCroppedImage_withCropPath_saveMetaInfo(const ImagePtr& image,
                                                                    const platform::graphics::Path& path,
                                                                    const std::shared_ptr<SPXImageShapeMetaData>& info) {
    const auto card = selectedCard();
    if (!card) return;
    card->setRoundness(0);
    card->setInnerImage_withPath(image, path);
    if (card->imageModel()) card->imageModel()->setImageShapeMetaInfo(info);
    selectLayer(card);
}

// ---- Queries ----

bool SPXCollageFreeCanvas::isCollageLayer(const Layer& layer) { return A::type(layer) == A::kTypeCollage; }

std::vector<SPXCollageFreeCanvas::CardPtr> SPXCollageFreeCanvas::collageLayers() const {
    std::vector<CardPtr> cards;
    for (const auto& sub : layer()->sublayers())
        if (isCollageLayer(*sub))
            if (auto card = std::dynamic_pointer_cast<SPXCollageFreeImageLayer>(sub)) cards.push_back(card);
    return cards;
}

std::vector<SPXCollageFreeCanvas::ModelPtr> SPXCollageFreeCanvas::allImageModels() const {
    std::vector<ModelPtr> models;
    for (const auto& card : collageLayers())
        if (card->imageModel()) models.push_back(card->imageModel());
    return models;
}

std::int32_t SPXCollageFreeCanvas::indexOfSelectedLayer() const {
    const auto selected = selectingLayer();
    if (!selected) return -1;
    const auto& subs = layer()->sublayers();
    const auto it = std::find(subs.begin(), subs.end(), selected);
    return it == subs.end() ? -1 : static_cast<std::int32_t>(it - subs.begin());
}

void SPXCollageFreeCanvas::deselectImage() {
    deselectLayer();
    unhandleLayerIfNeeded();
}

SPXCollageFreeCanvas::CardPtr SPXCollageFreeCanvas::selectedCard() const {
    return std::dynamic_pointer_cast<SPXCollageFreeImageLayer>(selectingLayer());
}

// ---- Sticker canvas overrides ----

SPXCollageFreeCanvas::Layers SPXCollageFreeCanvas::stickerLayers() const {
    Layers items;
    for (const auto& item : SPXStickerCanvas::stickerLayers())
        if (!isCollageLayer(*item)) items.push_back(item);
    return items;
}

void SPXCollageFreeCanvas::setStickerLayers(const Layers& snapshot) {
    const std::array<std::shared_ptr<platform::ui::View>, 4> controls = {
        std::static_pointer_cast<platform::ui::View>(borderView()),
        std::static_pointer_cast<platform::ui::View>(widthResizingView()),
        std::static_pointer_cast<platform::ui::View>(heightResizingView()), handlerImageView()};
    for (const auto& control : controls)
        if (control) control->removeFromSuperview();
    const Layers current = layer()->sublayers();
    for (auto it = current.rbegin(); it != current.rend(); ++it) {
        const std::string type = A::type(**it);
        if (type == A::kTypeStamp || type == "Brush" || type == A::kTypeText) (*it)->removeFromSuperlayer();
    }
    Layers remaining = layer()->sublayers();
    const auto sameItem = [](const Layer& a, const Layer& b) {
        const std::string type = A::type(a);
        if (type != A::type(b)) return false;
        if (type == A::kTypeBrushLayer) return A::stringValue(a, A::kBrushLayerId) == A::stringValue(b, A::kBrushLayerId);
        if (type == A::kTypeCollage) return a.name() && a.name() == b.name();
        return false;
    };
    std::int32_t restored = 0;
    for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it) {
        const auto& item = *it;
        if (!item) continue;
        const std::string type = A::type(*item);
        if (type != A::kTypeBrushLayer && type != A::kTypeCollage) {
            layer()->insertSublayer_atIndex(item, 0);
            ++restored;
            continue;
        }
        const auto live = std::find_if(remaining.begin(), remaining.end(),
                                       [&](const LayerPtr& layer) { return sameItem(*layer, *item); });
        if (live == remaining.end()) continue;  // a photo gone since is not brought back
        layer()->insertSublayer_atIndex(*live, 0);
        if (type == A::kTypeCollage) ++restored;
        remaining.erase(live);
    }
    for (const auto& rest : remaining) layer()->addSublayer(rest);
    setLayersCount(restored);
    for (const auto& control : controls)
        if (control) addSubview(control);
}

platform::graphics::CGFloat SPXCollageFreeCanvas::maxStickerScale(const LayerPtr& layer) const {
    return layer && isCollageLayer(*layer) ? 3.0f : 10.0f;
}

void SPXCollageFreeCanvas::handleTapGesture(GestureRecognizer& recognizer) {
    if (!isCollageMode_) {
        SPXStickerCanvas::handleTapGesture(recognizer);
        return;
    }
    if (recognizer.state() != platform::ui::GestureRecognizerState::Ended) return;
    const Point location = recognizer.locationInView(this);
    if (isPointInHandlingImage(location) || isPointInWidthHandler(location) || isPointInHeightHandler(location)) return;
    const auto found = layerAtPoint_reverseSearch(location, false);
    const auto selected = selectingLayer();
    if (found && isCollageLayer(*found)) {
        if (!selected) {
            selectLayer(found);
        } else if (found == selected) {
            if (!existImagePopupMenu_) createExistImagePopupMenu();
            openPopupMenu_locationAt(existImagePopupMenu_, location);
        } else {
            deselectImage();
            selectLayer(found);
        }
        return;
    }
    if (found) {
        deselectImage();  // decorations are not selected by taps in free-collage mode
        return;
    }
    if (selected) {
        deselectImage();
        return;
    }
    if (!emptyAreaPopupMenu_) createEmptyAreaPopupMenu();
    openPopupMenu_locationAt(emptyAreaPopupMenu_, location);
}

void SPXCollageFreeCanvas::openPopupMenu_locationAt(const std::shared_ptr<SPXCollagePopupMenu>& menu, Point point) {
    const auto context = editContext_.lock();
    const auto screen = context ? context->viewController() : nullptr;
    const auto parent = screen ? screen->view() : nullptr;
    if (!menu || !parent) return;
    menu->show_parent_animated(convertPoint_toView(point, parent.get()), parent, true);
}

void SPXCollageFreeCanvas::checkSaveImageChanged() {
    const auto context = editContext_.lock();
    if (auto editor = context ? context->editViewDelegate() : nullptr) editor->checkSaveImageChanged();
}

// ---- Menu choices ----

void SPXCollageFreeCanvas::collagePopupMenuDidTapCamera(SPXCollagePopupMenu& menu) {
    (void)menu;
    TapsyTracker::didClickWithAreaId_action("clg_pfr", "camera");
    if (!isSelected() && allImageModels().size() >= kPhotoLimit) {
        SPXCustomAlertView::init()->showMessage_withButtonText_action_animated(
            platform::foundation::stringWithFormat(SPXLocalizedString("gallery_max_attach_guide"),
                                                   static_cast<int>(kPhotoLimit)),
            SPXLocalizedString("OK"), nullptr, true);
        return;
    }
    if (auto target = collageDelegate_.lock())
        target->collageFreeCanvas_shouldTakeNewPictureAtLayerIndex(*this, indexOfSelectedLayer());
}

void SPXCollageFreeCanvas::collagePopupMenuDidTapAlbum(SPXCollagePopupMenu& menu) {
    TapsyTracker::didClickWithAreaId_action("clg_pfr", "album");
    const auto target = collageDelegate_.lock();
    if (!target) return;
    if (menu.modeType() == SPXCollagePopupMenuTypeBlankPic)
        target->collageFreeCanvas_shouldAddImagesFromGalleryAtLayerIndex(*this, -1);
    else
        target->collageFreeCanvas_shouldUpdateImageFromGalleryAtLayerIndex(*this, indexOfSelectedLayer());
}

void SPXCollageFreeCanvas::collagePopupMenuDidTapFlip(SPXCollagePopupMenu& menu) {
    (void)menu;
    const auto card = selectedCard();
    if (!card) return;
    TapsyTracker::didClickWithAreaId_action("clg_pfr", "flip");
    std::weak_ptr<SPXCollageFreeCanvas> weak = std::static_pointer_cast<SPXCollageFreeCanvas>(shared_from_this());
    card->flipInnerImageWithCompletion([weak] {
        if (auto self = weak.lock()) self->checkSaveImageChanged();
    });
}

void SPXCollageFreeCanvas::collagePopupMenuDidTapCrop(SPXCollagePopupMenu& menu) {
    (void)menu;
    TapsyTracker::didClickWithAreaId_action("clg_pfr", "cut");
    const auto card = selectedCard();
    const auto target = collageDelegate_.lock();
    if (!card || !target || !card->imageModel()) return;
    target->collageFreeCanvas_shouldAddCropImageFromeImage_shapeMetaInfo(*this, card->imageModel()->imageForSave(),
                                                                         card->imageModel()->imageShapeMetaInfo());
}

void SPXCollageFreeCanvas::collagePopupMenuDidTapDelete(SPXCollagePopupMenu& menu) {
    (void)menu;
    TapsyTracker::didClickWithAreaId_action("clg_pfr", "delete");
    std::weak_ptr<SPXCollageFreeCanvas> weak = std::static_pointer_cast<SPXCollageFreeCanvas>(shared_from_this());
    SPXCustomAlertView::initWithStyle(2)->showMessage_withLeftButtonText_leftButtonAction_rightButtonText_rightButtonAction_animated(
        SPXLocalizedString("collage_popup_message_delete_photo"), SPXLocalizedString("alert_cancel"), nullptr,
        SPXLocalizedString("alert_delete"),
        [weak] {
            if (auto self = weak.lock()) self->deleteSelectedImage();
        },
        true);
}

void SPXCollageFreeCanvas::deleteSelectedImage() {
    const auto target = collageDelegate_.lock();
    if (const auto card = selectedCard()) {
        const auto model = card->imageModel();
        removeSelectingLayer();
        if (target) target->collageFreeCanvas_didRemoveImageModel(*this, model);
    }
    checkSaveImageChanged();
    if (collageLayers().empty() && target) target->collageFreeCanvasShouldDisableBorderShadowButton(*this);
}

void SPXCollageFreeCanvas::didDragHandlingLayerToPoint(Point point) {
    const auto context = editContext_.lock();
    if (auto editor = context ? context->editViewDelegate() : nullptr) editor->checkStickerAtPoint(point);
}
