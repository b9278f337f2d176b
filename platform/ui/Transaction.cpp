/*
 * Keeps a stack of frames, one for each open transaction; setters write to the top frame and
 * getters search from the innermost outwards. On the main thread, a noted change or a setter that
 * finds the stack empty pushes an implicit frame and posts its commit to the main run loop.
 * Popping a frame marks its completion committed, and the block runs once no animation is pending
 * either. The stack is thread-local, so a begin must be matched by a commit on the same thread.
 */
#include "platform/ui/Transaction.h"

#include <atomic>
#include <optional>

#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Layer.h"

namespace platform::ui {

namespace {

struct Frame {
    bool implicit = false;
    std::optional<double> duration;
    std::optional<std::shared_ptr<const MediaTimingFunction>> timing;
    std::optional<bool> disableActions;
    std::shared_ptr<TransactionCompletion> completion = std::make_shared<TransactionCompletion>();
    std::function<void()> block;
};

struct ThreadState {
    std::vector<Frame> frames;
    std::uint64_t generation = 0;
    bool commitPosted = false;
};

ThreadState& state() {
    thread_local ThreadState s;
    return s;
}

// Shared by all threads, so no two outermost transactions get the same number. It starts at 1
// because 0 means that none is open.
std::atomic<std::uint64_t> nextGeneration{1};

void pushFrame(bool implicit) {
    ThreadState& s = state();
    // Only the outermost frame takes a number; nested frames share it.
    if (s.frames.empty()) s.generation = nextGeneration++;
    Frame frame;
    frame.implicit = implicit;
    s.frames.push_back(std::move(frame));
}

void popFrame() {
    ThreadState& s = state();
    // The frame leaves the stack before its completion is told, so a block that runs here no
    // longer sees this transaction's settings and can open transactions of its own.
    Frame frame = std::move(s.frames.back());
    s.frames.pop_back();
    if (s.frames.empty()) s.generation = 0;
    frame.completion->committed();
}

// The innermost transaction, opening the implicit one on the main thread. Off the main thread,
// settings made outside any begin/commit go to a scratch frame: they could only matter to
// implicit actions, which do not run there.
Frame& topFrame() {
    Transaction::noteChange();
    ThreadState& s = state();
    if (s.frames.empty()) {
        thread_local Frame scratch;
        // Wiped on each call, and outside the stack, so the getters do not see what is written
        // here.
        scratch = Frame{};
        return scratch;
    }
    return s.frames.back();
}

void commitImplicit() {
    ThreadState& s = state();
    // Cleared first, because popFrame may run a block that changes layers, and the implicit frame
    // this opens must be able to post its own commit.
    s.commitPosted = false;
    if (s.frames.size() == 1 && s.frames.front().implicit) popFrame();
}

}  // namespace

void TransactionCompletion::animationEnded() {
    if (pending_ > 0) --pending_;
    runIfDone();
}

void TransactionCompletion::committed() {
    committed_ = true;
    runIfDone();
}

void TransactionCompletion::runIfDone() {
    if (!committed_ || pending_ > 0 || !block_) return;
    // Moved out before the call, so the block runs once even if it leads back here, and a block it
    // sets in turn is not overwritten.
    std::function<void()> block = std::move(block_);
    block_ = nullptr;
    block();
}

void Transaction::begin() { pushFrame(false); }

void Transaction::commit() {
    ThreadState& s = state();
    if (s.frames.empty() || s.frames.back().implicit) {
        foundation::log("Transaction::commit without a matching begin; ignored");
        return;
    }
    popFrame();
}

void Transaction::flush() {
    ThreadState& s = state();
    if (s.frames.size() == 1 && s.frames.front().implicit) popFrame();
}

double Transaction::animationDuration() {
    const auto& frames = state().frames;
    for (auto it = frames.rbegin(); it != frames.rend(); ++it)
        if (it->duration) return *it->duration;
    return 0.25;
}

void Transaction::setAnimationDuration(double duration) { topFrame().duration = duration; }

std::shared_ptr<const MediaTimingFunction> Transaction::animationTimingFunction() {
    const auto& frames = state().frames;
    // The optional tells unset from set to null: an inner frame that sets a null function hides
    // the outer frame's function.
    for (auto it = frames.rbegin(); it != frames.rend(); ++it)
        if (it->timing) return *it->timing;
    return nullptr;
}

void Transaction::setAnimationTimingFunction(std::shared_ptr<const MediaTimingFunction> function) {
    topFrame().timing = std::move(function);
}

bool Transaction::disableActions() {
    const auto& frames = state().frames;
    for (auto it = frames.rbegin(); it != frames.rend(); ++it)
        if (it->disableActions) return *it->disableActions;
    return false;
}

void Transaction::setDisableActions(bool disable) { topFrame().disableActions = disable; }

std::function<void()> Transaction::completionBlock() {
    const auto& frames = state().frames;
    // An empty block counts as unset here, so the search goes on outwards.
    for (auto it = frames.rbegin(); it != frames.rend(); ++it)
        if (it->block) return it->block;
    return nullptr;
}

void Transaction::setCompletionBlock(std::function<void()> block) {
    Frame& frame = topFrame();
    frame.block = block;
    frame.completion->setBlock(std::move(block));
}

void Transaction::lock() { Layer::lockTree(); }

void Transaction::unlock() { Layer::unlockTree(); }

void Transaction::noteChange() {
    if (!dispatch::isMainThread()) return;
    ThreadState& s = state();
    if (!s.frames.empty()) return;
    pushFrame(true);
    // After a flush the earlier posted commit may still be waiting; a new implicit frame then
    // relies on it instead of posting a second.
    if (!s.commitPosted) {
        s.commitPosted = true;
        dispatch::RunLoop::main().post([] { commitImplicit(); });
    }
}

std::uint64_t Transaction::currentGeneration() { return state().generation; }

std::vector<std::shared_ptr<TransactionCompletion>> Transaction::openCompletions() {
    std::vector<std::shared_ptr<TransactionCompletion>> out;
    for (const Frame& frame : state().frames) out.push_back(frame.completion);
    return out;
}

void Transaction::resetForTesting() {
    ThreadState& s = state();
    s.frames.clear();
    s.generation = 0;
    s.commitPosted = false;
}

}  // namespace platform::ui
