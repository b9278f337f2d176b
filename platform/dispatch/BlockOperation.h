// platform::dispatch::BlockOperation: stands in for the phone's block operation: an operation whose
// work is one or more blocks, run one after another on the operation's thread.
// Tests: tests/platform/dispatch/OperationQueueTest.cpp
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/dispatch/Operation.h"

namespace platform::dispatch {

class BlockOperation : public Operation {
public:
    static std::shared_ptr<BlockOperation> make(std::function<void()> block);

    // Adds a block; ignored once the operation has started.
    void addExecutionBlock(std::function<void()> block);
    void main() override;

private:
    std::mutex blocksMutex_;
    std::vector<std::function<void()>> blocks_;
};

}  // namespace platform::dispatch
