/*
 * Keeps two lists of operation models, each with an index naming the entry now in effect. Adding
 * cuts the entries after the index, drops the oldest at the limit and stores a copy; undo and redo
 * move the index and return a model to apply. A normal entry is returned alone, while touch
 * entries hold single gestures that may have to be joined into one model. initTouchHistory() has
 * to run before the first gesture is added, since the touch list starts without its empty base
 * entry.
 */
#include "beauty/SPXBeautyHistoryManager.h"

#include "editkit/SPXOperationModel.h"
#include "foundation/SPXUtility.h"

namespace {

// Pushes the list's own elements, so the result shares its touch objects with the history. Entries
// without touches, such as the empty base, add nothing.
void appendTouches(SPXOperationModel::TouchList& into, const std::shared_ptr<SPXOperationModel>& entry) {
    if (!entry || !entry->touches()) return;
    for (const auto& touch : *entry->touches()) into.push_back(touch);
}

}  // namespace

SPXBeautyHistoryManager::SPXBeautyHistoryManager() {
    // Pushed directly rather than through addHistory, so historyIndex_ stays 0 and the total of
    // appended entries does not count it.
    beautyHistory_.push_back(std::make_shared<SPXOperationModel>());
    const int limit = SPXUtility::isHardwareMemoryOver512MB() ? 50 : 20;
    maxHistoryCount_ = limit;
    maxTouchHistoryCount_ = limit;
}

void SPXBeautyHistoryManager::enableUndo(bool enabled) {
    if (auto delegate = delegate_.lock()) delegate->beautyHistoryManager_enableUndoButton(this, enabled);
}

void SPXBeautyHistoryManager::enableRedo(bool enabled) {
    if (auto delegate = delegate_.lock()) delegate->beautyHistoryManager_enableRedoButton(this, enabled);
}

void SPXBeautyHistoryManager::addHistory_isBeautyTouchMode(const ModelPtr& model, bool touchMode) {
    if (touchMode) {
        handleAddHistory(beautyTouchHistory_, model, touchHistoryIndex_, maxTouchHistoryCount_, true);
    } else {
        ++totalAppendedHistoryCount_;
        handleAddHistory(beautyHistory_, model, historyIndex_, maxHistoryCount_, false);
    }
}

void SPXBeautyHistoryManager::handleAddHistory(History& history, const ModelPtr& model, int& index, int limit,
                                               bool touchMode) {
    // The redo tail goes.
    while (static_cast<int>(history.size()) - 1 > index && !history.empty()) history.pop_back();
    // Comes after the redo tail is cut, so an entry is dropped only if the list is still full.
    // With a limit of 20 and index 19, the front goes, the index stays 19 and the new entry takes
    // slot 19. Dropped gestures are kept, as their effect can no longer be rebuilt from the list.
    if (limit > 0 && static_cast<int>(history.size()) >= limit && !history.empty()) {
        if (touchMode) removedTouchHistory_.push_back(history.front());
        history.erase(history.begin());
    }
    if (index < limit - 1) ++index;
    if (index > 0) enableUndo(true);
    history.push_back(model ? model->copy() : std::make_shared<SPXOperationModel>());
    if (static_cast<int>(history.size()) == index + 1) enableRedo(false);
}

SPXBeautyHistoryManager::ModelPtr SPXBeautyHistoryManager::undo(bool touchMode) {
    return touchMode ? handleUndoHistory(beautyTouchHistory_, touchHistoryIndex_, true)
                     : handleUndoHistory(beautyHistory_, historyIndex_, false);
}

SPXBeautyHistoryManager::ModelPtr SPXBeautyHistoryManager::handleUndoHistory(History& history, int& index,
                                                                             bool touchMode) {
    const int count = static_cast<int>(history.size());
    const int old = index;
    index = old - 1;
    if (old <= 0) {
        index = 0;
        enableUndo(false);
    } else if (old - 1 >= count) {
        index = count - 1;
        if (index == 0) enableUndo(false);
    }
    if (index < count) enableRedo(true);
    if (history.empty()) return std::make_shared<SPXOperationModel>();
    if (index >= count) index = count - 1;
    const ModelPtr& entry = history[static_cast<std::size_t>(index)];
    // A normal entry stands for itself. For touches the model is rebuilt: with a base and gestures
    // A, B, C, undoing from index 3 returns A and B. Gestures already dropped are not included;
    // addRemovedOperation() supplies those.
    if (!touchMode) return entry->copy();
    // The remaining gestures from the touch base: entries 0..i, in order.
    auto result = std::make_shared<SPXOperationModel>();
    result->setTouchParamsType(entry->touchParamsType());
    result->setBeautyOriginalImageIndex(entry->beautyOriginalImageIndex());
    auto touches = std::make_shared<SPXOperationModel::TouchList>();
    for (int k = 0; k <= index; ++k) appendTouches(*touches, history[static_cast<std::size_t>(k)]);
    result->setTouches(touches);
    return result;
}

SPXBeautyHistoryManager::ModelPtr SPXBeautyHistoryManager::redoAfterBeautyInitialized_isBeautyTouchMode(
    bool wasInitialized, bool touchMode) {
    return touchMode ? handleRedoHistory(beautyTouchHistory_, wasInitialized, touchHistoryIndex_, true)
                     : handleRedoHistory(beautyHistory_, wasInitialized, historyIndex_, false);
}

SPXBeautyHistoryManager::ModelPtr SPXBeautyHistoryManager::handleRedoHistory(History& history, bool wasInitialized,
                                                                             int& index, bool touchMode) {
    const int count = static_cast<int>(history.size());
    // With wasInitialized the index stays and the current entry is returned again; otherwise it
    // moves one step on, and the clamp below keeps it inside the list.
    if (!wasInitialized) ++index;
    if (index <= -1) index = 0;
    else if (index >= count) index = count - 1;
    if (index == count - 1) enableRedo(false);
    if (index >= 1) enableUndo(true);
    if (history.empty()) return std::make_shared<SPXOperationModel>();
    if (index < 0) index = 0;
    const ModelPtr& entry = history[static_cast<std::size_t>(index)];
    // A plain touch redo returns just the next gesture. After an initialization the whole sequence
    // is joined, dropped gestures first because they are the oldest.
    if (!(touchMode && wasInitialized)) return entry->copy();
    auto result = std::make_shared<SPXOperationModel>();
    result->setTouchParamsType(entry->touchParamsType());
    result->setBeautyOriginalImageIndex(entry->beautyOriginalImageIndex());
    auto touches = std::make_shared<SPXOperationModel::TouchList>();
    for (const auto& removed : removedTouchHistory_) appendTouches(*touches, removed);
    for (int k = 0; k <= index; ++k) appendTouches(*touches, history[static_cast<std::size_t>(k)]);
    result->setTouches(touches);
    return result;
}

void SPXBeautyHistoryManager::removeAllHistory(bool touchMode) {
    if (touchMode) {
        initTouchHistory();
        return;
    }
    // Starting from -1, the add below brings the index to 0, on the new empty entry. That add also
    // raises the total of appended entries, which is not reset.
    historyIndex_ = -1;
    beautyHistory_.clear();
    addHistory_isBeautyTouchMode(std::make_shared<SPXOperationModel>(), false);
}

void SPXBeautyHistoryManager::initTouchHistory() {
    touchHistoryIndex_ = -1;
    beautyTouchHistory_.clear();
    addHistory_isBeautyTouchMode(std::make_shared<SPXOperationModel>(), true);
    // With this list empty and the index at 0, isTouchApplied() is false again.
    removedTouchHistory_.clear();
}

SPXBeautyHistoryManager::ModelPtr SPXBeautyHistoryManager::history_isBeautyTouchMode(unsigned index,
                                                                                     bool touchMode) const {
    const History& history = touchMode ? beautyTouchHistory_ : beautyHistory_;
    return index < history.size() ? history[index] : nullptr;
}

int SPXBeautyHistoryManager::historyCount(bool touchMode) const {
    // Counts the empty base entry and any undone entries not yet cut off by an add.
    return static_cast<int>((touchMode ? beautyTouchHistory_ : beautyHistory_).size());
}

int SPXBeautyHistoryManager::historyIndex(bool touchMode) const {
    return touchMode ? touchHistoryIndex_ : historyIndex_;
}

void SPXBeautyHistoryManager::addRemovedOperation(const ModelPtr& model) const {
    if (!model || removedTouchHistory_.empty()) return;
    if (!model->touches()) model->setTouches(std::make_shared<SPXOperationModel::TouchList>());
    for (const auto& removed : removedTouchHistory_) appendTouches(*model->touches(), removed);
}

void SPXBeautyHistoryManager::mergeUnrequestOperation_requestCount(const ModelPtr& model, int requestCount) const {
    if (!model) return;
    if (!model->touches()) model->setTouches(std::make_shared<SPXOperationModel::TouchList>());
    if (!beautyTouchHistory_.empty()) {
        model->setBeautyOriginalImageIndex(beautyTouchHistory_.back()->beautyOriginalImageIndex());
        model->setTouchParamsType(beautyTouchHistory_.back()->touchParamsType());
    }
    const int count = static_cast<int>(beautyTouchHistory_.size());
    auto& touches = *model->touches();
    // Walks from the newest entry back and inserts at the front, which keeps the order of time:
    // with entries (a, b) and (c, d), a count of 2 and an own touch x, the result is a, b, c, d,
    // x. Counting starts at the end of the list, not at touchHistoryIndex_, and a count above the
    // list's size stops at entry 0.
    for (int k = count - 1; requestCount > 0 && k >= count - requestCount && k >= 0; --k) {
        const auto& entry = beautyTouchHistory_[static_cast<std::size_t>(k)];
        if (!entry->touches()) continue;
        for (auto it = entry->touches()->rbegin(); it != entry->touches()->rend(); ++it) {
            // A new object per touch, so later changes to the model's touches leave the history
            // alone.
            auto copy = std::make_shared<TouchParams>();
            copy->setX((*it)->x());
            copy->setY((*it)->y());
            copy->setPower((*it)->power());
            copy->setRadius((*it)->radius());
            copy->setIndex((*it)->index());
            touches.insert(touches.begin(), copy);
        }
    }
}

bool SPXBeautyHistoryManager::isTouchApplied() const {
    // Index 0 is normally the empty base, but not once the limit has dropped it: with a limit of
    // 20, after 20 gestures and 19 undos, index 0 holds the first gesture, which is still applied.
    return touchHistoryIndex_ > 0 || !removedTouchHistory_.empty();
}
