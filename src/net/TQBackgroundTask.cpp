/*
 * Holds at most one platform task identifier at a time, with kBackgroundTaskInvalid meaning that
 * none runs. Expiry, endTask and the destructor all meet in endBackgroundTask, which resets the
 * identifier so that it is given back once.
 */
#include "net/TQBackgroundTask.h"

TQBackgroundTask::~TQBackgroundTask() { endBackgroundTask(); }

std::shared_ptr<TQBackgroundTask> TQBackgroundTask::backgroundTaskWithCompletionBlock(std::function<void()> block) {
    auto task = std::make_shared<TQBackgroundTask>();
    task->setCompletionBlock(std::move(block));
    task->beginTask();
    return task;
}

void TQBackgroundTask::beginTask() {
    std::lock_guard lock(mMutex);
    if (mBackgroundTaskID != platform::ui::kBackgroundTaskInvalid) return;
    // Weak, so the handler held by the application does not keep this object alive and its
    // destructor can still end the task.
    auto weak = std::weak_ptr<TQBackgroundTask>(
        std::static_pointer_cast<TQBackgroundTask>(shared_from_this()));
    mBackgroundTaskID = platform::ui::Application::sharedApplication().beginBackgroundTaskWithExpirationHandler(
        [weak] {
            if (auto self = weak.lock()) self->endBackgroundTask();
        });
}

void TQBackgroundTask::endTask() {
    // Runs without the lock and before the task ends, so the block's work is still covered by it.
    if (mCompletionBlock) mCompletionBlock();
    endBackgroundTask();
}

void TQBackgroundTask::endBackgroundTask() {
    std::lock_guard lock(mMutex);
    if (mBackgroundTaskID == platform::ui::kBackgroundTaskInvalid) return;
    platform::ui::Application::sharedApplication().endBackgroundTask(mBackgroundTaskID);
    mBackgroundTaskID = platform::ui::kBackgroundTaskInvalid;
}

platform::ui::BackgroundTaskIdentifier TQBackgroundTask::backgroundTaskID() const {
    std::lock_guard lock(mMutex);
    return mBackgroundTaskID;
}
