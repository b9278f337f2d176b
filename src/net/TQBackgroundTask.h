#pragma once

#include <functional>
#include <memory>
#include <mutex>

#include "platform/foundation/Object.h"
#include "platform/ui/Application.h"

// TQBackgroundTask: one platform background task. beginTask asks the application for a task
// (once while one runs) whose expiry ends it without the completion block; endTask runs the
// completion block, then ends the task. Releasing the object ends a running task. The
// identifier is guarded by a lock; any thread.
// Tests: tests/net/TQURLConnectionOperationTest.cpp
class TQBackgroundTask : public platform::foundation::Object {
public:
    TQBackgroundTask() = default;
    ~TQBackgroundTask() override;

    // A new task with the block, begun at once.
    static std::shared_ptr<TQBackgroundTask> backgroundTaskWithCompletionBlock(std::function<void()> block);

    void beginTask();
    void endTask();
    void endBackgroundTask();

    const std::function<void()>& completionBlock() const { return mCompletionBlock; }
    void setCompletionBlock(std::function<void()> block) { mCompletionBlock = std::move(block); }
    platform::ui::BackgroundTaskIdentifier backgroundTaskID() const;

private:
    mutable std::recursive_mutex mMutex;
    platform::ui::BackgroundTaskIdentifier mBackgroundTaskID = platform::ui::kBackgroundTaskInvalid;
    std::function<void()> mCompletionBlock;
};
