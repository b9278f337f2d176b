/*
 * Builds the five live decoration controllers and spreads the camera screen's requests over them.
 * Init comes first; setDelegate and setLiveFilterManager then reach only the controllers that
 * exist at that moment. Resets and restores also consult SPXCameraStatusManager, the shared store
 * of what is applied. The new-mark check leaves the main queue for the catalogue reads and returns
 * to it before it touches a controller or the stored result.
 */
#include "camera/SPXLiveController.h"

#include "camera/SPXLiveFXController.h"
#include "camera/SPXLiveFilterController.h"
#include "camera/SPXLiveFrameController.h"
#include "camera/SPXLiveStampController.h"
#include "camera/SPXSplitShootController.h"
#include "foundation/SPXCameraStatusManager.h"
#include "platform/dispatch/DispatchQueue.h"

using platform::dispatch::DispatchQueue;

SPXLiveController::SPXLiveController() = default;

std::shared_ptr<SPXLiveController> SPXLiveController::create(const std::shared_ptr<platform::ui::View>& parentView,
                                                             const std::shared_ptr<platform::ui::ViewController>& viewController) {
    // Two steps, because init calls the virtual new... members: called from a constructor they
    // would not reach a subclass's overrides.
    auto controller = std::make_shared<SPXLiveController>();
    controller->initWithParentView_viewController(parentView, viewController);
    return controller;
}

void SPXLiveController::initWithParentView_viewController(const std::shared_ptr<platform::ui::View>& parentView,
                                                          const std::shared_ptr<platform::ui::ViewController>& viewController) {
    liveFilterController_ = newLiveFilterController();
    liveFXController_ = newLiveFXController();
    // Made directly and not through a virtual member, so it is non-null after init. setDelegate
    // and resetDeco rely on that and call it unchecked, while the other four may be null when a
    // subclass returns nothing.
    liveSplitShootController_ = std::make_shared<SPXSplitShootController>();
    liveStampController_ = newLiveStampController(parentView, viewController);
    liveFrameController_ = newLiveFrameController(parentView, viewController);
}

std::shared_ptr<SPXLiveFilterController> SPXLiveController::newLiveFilterController() {
    return std::make_shared<SPXLiveFilterController>();
}

std::shared_ptr<SPXLiveFXController> SPXLiveController::newLiveFXController() { return std::make_shared<SPXLiveFXController>(); }

std::shared_ptr<SPXLiveStampController> SPXLiveController::newLiveStampController(
    const std::shared_ptr<platform::ui::View>& parentView, const std::shared_ptr<platform::ui::ViewController>& viewController) {
    return SPXLiveStampController::create(parentView, viewController);
}

std::shared_ptr<SPXLiveFrameController> SPXLiveController::newLiveFrameController(
    const std::shared_ptr<platform::ui::View>& parentView, const std::shared_ptr<platform::ui::ViewController>& viewController) {
    return SPXLiveFrameController::create(parentView, viewController);
}

std::function<std::int32_t()> SPXLiveController::frameNewMarkCheck() const {
    return [] { return static_cast<std::int32_t>(SPXCamFrameListV4::hasUpdatedFrame()); };
}

std::function<std::int32_t()> SPXLiveController::stampNewMarkCheck() const {
    return [] { return static_cast<std::int32_t>(SPXCamStampListV2::hasUpdatedStamp()); };
}

SPXLiveController::~SPXLiveController() = default;

// The casts give null both for a missing controller and for one whose class does not implement the
// menu interface, so callers must test the result. Live effects have no name here.
std::shared_ptr<SPXCameraToastMenuAppliable> SPXLiveController::toastMenuSubWithName(std::uint32_t name) const {
    switch (name) {
    case 1: return std::dynamic_pointer_cast<SPXCameraToastMenuAppliable>(liveFilterController_);
    case 2: return std::dynamic_pointer_cast<SPXCameraToastMenuAppliable>(liveStampController_);
    case 3: return std::dynamic_pointer_cast<SPXCameraToastMenuAppliable>(liveFrameController_);
    case 4: return liveSplitShootController_;
    default: return nullptr;
    }
}

void SPXLiveController::setDelegate(const Delegates& delegates) {
    delegate_ = delegates.hub;
    if (liveFilterController_) liveFilterController_->setDelegate(delegates.filter);
    if (liveStampController_) liveStampController_->setDelegate(delegates.stamp);
    if (liveFrameController_) liveFrameController_->setDelegate(delegates.frame);
    liveSplitShootController_->setDelegate(delegates.splitShoot);
    if (liveFXController_) liveFXController_->setDelegate(delegates.fx);
}

void SPXLiveController::setLiveFilterManager(const std::shared_ptr<SPXFilterManager>& manager) {
    // Held weakly: the hub does not keep the manager alive.
    liveFilterManager_ = manager;
    if (liveFilterController_) liveFilterController_->setFilterManager(manager);
}

void SPXLiveController::bindingStampAndFrame() {
    if (!liveStampController_ || !liveFrameController_) return;
    liveStampController_->setFrameDelegateOfStampMenu(liveFrameController_);
    liveFrameController_->setStampDelegateOfFrameMenu(liveStampController_);
}

void SPXLiveController::updateMenuText() {
    if (liveFilterController_) liveFilterController_->updateMenuText();
    if (liveFXController_) liveFXController_->updateMenuText();
    if (liveFrameController_) liveFrameController_->updateMenuText();
    if (liveStampController_) liveStampController_->updateMenuText();
}

void SPXLiveController::handleReceiveMemoryWarning() {
    if (liveFrameController_) liveFrameController_->removeFrameThumbCache();
}

void SPXLiveController::cleanResource() {
    if (liveStampController_) liveStampController_->cleanResource();
    // A filter change notice may still be waiting on the main queue. It looks its delegate up when
    // it runs, so clearing the delegate here also silences that notice.
    if (liveFilterController_) liveFilterController_->setDelegate({});
    if (liveFrameController_) liveFrameController_->setDelegate({});
}

// Stops at the first controller that reports an edit. Split shooting does not count as decoration,
// though resetDeco resets it.
bool SPXLiveController::isDecoed() const {
    if (liveFilterController_ && liveFilterController_->isFilterEdited()) return true;
    if (liveFXController_ && liveFXController_->isFXEdited()) return true;
    if (liveFrameController_ && liveFrameController_->isFrameEdited()) return true;
    return liveStampController_ && liveStampController_->stickerCanvasLayersCount() > 0;
}

void SPXLiveController::resetDeco() {
    if (liveStampController_) liveStampController_->resetCanvas();
    if (liveFrameController_) liveFrameController_->resetToBasic();
    if (liveFilterController_) liveFilterController_->resetFilter();
    if (liveFXController_) liveFXController_->resetVignetting();
    liveSplitShootController_->resetSplitShoot();
    // resetOutFocus ends in changeOutfocusType, which builds the overlay when there is none, so it
    // is skipped while the type is already -1.
    if (SPXCameraStatusManager::sharedInstance()->outFocusingType() != -1 && liveFXController_) {
        liveFXController_->resetOutFocus();
    }
}

// Id 0 and a missing frame name mean nothing to restore. The delegate is told in either case, and
// after the restores, so that isDecoed sees their result.
void SPXLiveController::reloadFromCameraStatus() {
    const auto state = SPXCameraStatusManager::sharedInstance();
    if (state->selectedFilterId() != 0 && liveFilterController_) liveFilterController_->restoreFilterStatus(*state);
    if (state->selectedFrameName() && liveFrameController_) liveFrameController_->restoreFrameStatus(*state);
    if (auto d = delegate()) d->liveController_didChangeDecoStatus(this, isDecoed());
}

// Stamp 1 wins over any frame state. Stamp 0 with frame 2 gives 1, but stamp 2 with frame 2 gives
// 0, although checkNewMark still passes true to its completion for that pair.
std::int32_t SPXLiveController::newMarkResultForStampState_frameState(std::int32_t stamp, std::int32_t frame) {
    if (stamp == 1) return 2;
    if (frame == 1 || (frame == 2 && stamp == 0)) return 1;
    return 0;
}

void SPXLiveController::checkNewMark(std::function<void(bool)> completion) {
    if (!liveStampController_) return;
    std::weak_ptr<SPXLiveStampController> weakStamp = liveStampController_;
    // Weak pointers, so a check under way does not keep the controllers alive.
    std::weak_ptr<SPXLiveController> weakSelf = std::dynamic_pointer_cast<SPXLiveController>(shared_from_this());
    // Both checks are fetched before leaving the main queue, so the background block calls no
    // member of this object.
    auto frameCheck = frameNewMarkCheck();
    auto stampCheck = stampNewMarkCheck();
    DispatchQueue::global()->async([weakStamp, weakSelf, frameCheck, stampCheck, completion = std::move(completion)] {
        const std::int32_t s = stampCheck();
        std::int32_t f = 0;
        // With stamp state 1 the result is 2 and completion gets true whatever the frames say, so
        // the frame catalogue is not read.
        if (s != 1) {
            f = frameCheck();
        }
        DispatchQueue::main()->async([weakStamp, weakSelf, completion, s, f] {
            auto stamp = weakStamp.lock();
            // A stamp controller gone by now also drops the completion; a missing hub only leaves
            // newMarkResult unstored.
            if (!stamp) return;
            stamp->showNewMarkOfStampMenu(s != 0);
            if (auto self = weakSelf.lock()) self->newMarkResult_ = newMarkResultForStampState_frameState(s, f);
            if (completion) completion(s != 0 || f != 0);
        });
    });
}
