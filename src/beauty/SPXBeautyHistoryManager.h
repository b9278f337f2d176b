// SPXBeautyHistoryManager: the undo and redo histories of beauty retouching. The normal history
// holds one operation model per applied change of levels (and per finished touch correction);
// the touch history one per gesture while a touch tool is open, with the gestures dropped at its
// limit kept aside so the tool's OK still includes them. It stores copies, moves its indexes,
// hands back the model to apply next and tells its delegate when undo or redo become possible.
// It applies nothing and keeps no images (an entry names its base image by index).
// Main thread only. Tests: tests/beauty/SPXBeautyHistoryManagerTest.cpp
#pragma once

#include <memory>
#include <vector>

#include "platform/foundation/Object.h"

class SPXOperationModel;
class SPXBeautyHistoryManager;

class SPXBeautyHistoryManagerDelegate {
public:
    virtual ~SPXBeautyHistoryManagerDelegate() = default;
    virtual void beautyHistoryManager_enableUndoButton(SPXBeautyHistoryManager* manager, bool enabled) {
        (void)manager, (void)enabled;
    }
    virtual void beautyHistoryManager_enableRedoButton(SPXBeautyHistoryManager* manager, bool enabled) {
        (void)manager, (void)enabled;
    }
};

class SPXBeautyHistoryManager : public platform::foundation::Object {
public:
    using ModelPtr = std::shared_ptr<SPXOperationModel>;
    using History = std::vector<ModelPtr>;

    // One empty entry in the normal history; limits of 50 with more than 500 MB of memory, else 20.
    SPXBeautyHistoryManager();
    std::string className() const override { return "SPXBeautyHistoryManager"; }

    void setDelegate(const std::weak_ptr<SPXBeautyHistoryManagerDelegate>& delegate) { delegate_ = delegate; }

    void addHistory_isBeautyTouchMode(const ModelPtr& model, bool touchMode);
    ModelPtr undo(bool touchMode);
    ModelPtr redoAfterBeautyInitialized_isBeautyTouchMode(bool wasInitialized, bool touchMode);
    void removeAllHistory(bool touchMode);
    void initTouchHistory();
    // The stored entry itself (nil out of range).
    ModelPtr history_isBeautyTouchMode(unsigned index, bool touchMode) const;
    int historyCount(bool touchMode) const;
    int historyIndex(bool touchMode) const;
    // Appends the touches of every dropped touch entry, oldest first, to the model's touches.
    void addRemovedOperation(const ModelPtr& model) const;
    // Puts the touches of the touch history's last n entries in front of the model's own, and
    // gives it the last entry's base index and touch type.
    void mergeUnrequestOperation_requestCount(const ModelPtr& model, int requestCount) const;
    bool isTouchApplied() const;

    int maxHistoryCount() const { return maxHistoryCount_; }
    void setMaxHistoryCount(int count) { maxHistoryCount_ = count; }
    int maxTouchHistoryCount() const { return maxTouchHistoryCount_; }
    void setMaxTouchHistoryCount(int count) { maxTouchHistoryCount_ = count; }
    int totalAppendedHistoryCount() const { return totalAppendedHistoryCount_; }
    const History& removedTouchHistory() const { return removedTouchHistory_; }

private:
    void handleAddHistory(History& history, const ModelPtr& model, int& index, int limit, bool touchMode);
    ModelPtr handleUndoHistory(History& history, int& index, bool touchMode);
    ModelPtr handleRedoHistory(History& history, bool wasInitialized, int& index, bool touchMode);
    void enableUndo(bool enabled);
    void enableRedo(bool enabled);

    std::weak_ptr<SPXBeautyHistoryManagerDelegate> delegate_;
    History beautyHistory_;
    History beautyTouchHistory_;
    History removedTouchHistory_;
    int touchHistoryIndex_ = 0;
    int historyIndex_ = 0;
    int maxTouchHistoryCount_ = 20;
    int maxHistoryCount_ = 20;
    int totalAppendedHistoryCount_ = 0;
};
