// platform::ui::Transaction: stands in for the phone's layer transaction (CATransaction): the
// batch in which layer changes are made and their implicit animations configured.
// Reproduced: begin/commit (nested); the implicit transaction that the main thread opens at its
//   first layer change and commits on the main run loop's next turn; flush (commits the implicit
//   transaction now); animationDuration (0.25 s by default), animationTimingFunction,
//   disableActions and completionBlock, each read from the innermost transaction that set it;
//   lock/unlock (the layer-tree lock that renders on other threads take while they copy a tree).
// The completion block runs on the main thread once every animation added while the transaction
// (or one nested in it) was open has ended or been removed, after their delegates; at once at
// commit when there were none.
// Implicit animations only start on the main thread, and not for a layer added to its tree in
// the transaction that is still open (a new layer appears where it is put, as on the phone).
// Tests: tests/platform/ui/AnimationTest.cpp
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/MediaTimingFunction.h"

namespace platform::ui {

// What a transaction's completion block waits for. Shared by the animations added in it.
class TransactionCompletion {
public:
    explicit TransactionCompletion(std::function<void()> block = {}) : block_(std::move(block)) {}
    void setBlock(std::function<void()> block) { block_ = std::move(block); }
    void animationAdded() { ++pending_; }
    // An animation ended or was removed; runs the block when it was the last and the transaction
    // is committed.
    void animationEnded();
    // The transaction was committed; runs the block when nothing is pending.
    void committed();

private:
    void runIfDone();
    std::function<void()> block_;
    int pending_ = 0;
    bool committed_ = false;
};

class Transaction {
public:
    static void begin();
    // Ends the innermost transaction; unbalanced commits are logged and ignored.
    static void commit();
    // Commits the implicit transaction (when it is the only one open).
    static void flush();

    static double animationDuration();
    static void setAnimationDuration(double duration);
    static std::shared_ptr<const MediaTimingFunction> animationTimingFunction();
    static void setAnimationTimingFunction(std::shared_ptr<const MediaTimingFunction> function);
    static bool disableActions();
    static void setDisableActions(bool disable);
    static std::function<void()> completionBlock();
    static void setCompletionBlock(std::function<void()> block);

    // The layer-tree lock (recursive). Hold it around several changes that a render on another
    // thread must see all or none of.
    static void lock();
    static void unlock();

    // ---- Used by layers ----
    // Opens the implicit transaction on the main thread when none is open.
    static void noteChange();
    // Number of the outermost open transaction on this thread (0 when none).
    static std::uint64_t currentGeneration();
    // The completions of every open transaction, for an animation being added.
    static std::vector<std::shared_ptr<TransactionCompletion>> openCompletions();

    // Drops every open transaction of this thread without running completions.
    static void resetForTesting();
};

}  // namespace platform::ui
