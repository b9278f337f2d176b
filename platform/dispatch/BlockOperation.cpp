/*
 * Collects blocks for an operation and runs them one after another, in the order they were added,
 * when the operation's main is called.
 */
#include "platform/dispatch/BlockOperation.h"

namespace platform::dispatch {

std::shared_ptr<BlockOperation> BlockOperation::make(std::function<void()> block) {
    auto operation = std::make_shared<BlockOperation>();
    operation->addExecutionBlock(std::move(block));
    return operation;
}

void BlockOperation::addExecutionBlock(std::function<void()> block) {
    if (!block || isExecuting() || isFinished()) return;
    std::lock_guard lock(blocksMutex_);
    blocks_.push_back(std::move(block));
}

// Empties the list under the lock and runs the blocks after releasing it, so a slow block does not
// hold blocksMutex_.
void BlockOperation::main() {
    std::vector<std::function<void()>> blocks;
    {
        std::lock_guard lock(blocksMutex_);
        blocks.swap(blocks_);
    }
    for (auto& block : blocks) block();
}

}  // namespace platform::dispatch
