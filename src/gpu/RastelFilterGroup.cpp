/*
 * Lets a graph of filters act as one filter purely by forwarding. Incoming frames, framebuffers,
 * sizes and rotations go to the initial filters, while target changes, the completion block and
 * image capture go to the terminal filter. The forwarding methods take copies of the graph's
 * fields under graphMutex_ and call the members after releasing it. The terminal filter has to be
 * set before targets are added, because output calls made without one do nothing or return null.
 */
#include "gpu/RastelFilterGroup.h"

RastelFilterGroup::RastelFilterGroup() = default;

// The base producer's removal acts on the group's own (empty) list; the group's removal is the
// terminal filter's.
RastelFilterGroup::~RastelFilterGroup() {
    // The terminal filter is shared and can outlive the group, so its links are cut here;
    // otherwise it would go on feeding the targets added through the group.
    if (auto terminal = terminalFilter()) terminal->removeAllTargets();
}

// ---- Building ----

void RastelFilterGroup::addFilter(const std::shared_ptr<RastelOutput>& newFilter) {
    // Null is dropped here because the loops over the members dereference each entry without a
    // test. Adding only stores the member: it links nothing and makes it neither initial nor
    // terminal.
    if (!newFilter) return;
    std::lock_guard lock(graphMutex_);
    filters.push_back(newFilter);
}

std::shared_ptr<RastelOutput> RastelFilterGroup::filterAtIndex(unsigned filterIndex) const {
    std::lock_guard lock(graphMutex_);
    return filterIndex < filters.size() ? filters[filterIndex] : nullptr;
}

unsigned RastelFilterGroup::filterCount() const {
    std::lock_guard lock(graphMutex_);
    return static_cast<unsigned>(filters.size());
}

std::shared_ptr<RastelOutput> RastelFilterGroup::terminalFilter() const {
    // graphMutex_ is not recursive, so this getter must not be called by code already holding it.
    // The returned copy keeps the filter alive while the caller uses it unlocked.
    std::lock_guard lock(graphMutex_);
    return terminalFilter_;
}

void RastelFilterGroup::setTerminalFilter(const std::shared_ptr<RastelOutput>& newTerminalFilter) {
    std::lock_guard lock(graphMutex_);
    // Targets and the completion block live in the terminal filter itself, so they do not move to
    // a new one set here.
    terminalFilter_ = newTerminalFilter;
}

std::vector<std::shared_ptr<RastelInput>> RastelFilterGroup::initialFilters() const {
    std::lock_guard lock(graphMutex_);
    return initialFilters_;
}

void RastelFilterGroup::setInitialFilters(const std::vector<std::shared_ptr<RastelInput>>& newInitialFilters) {
    std::lock_guard lock(graphMutex_);
    // Entries must not be null, since the input-side loops call each one unchecked.
    initialFilters_ = newInitialFilters;
}

std::shared_ptr<RastelInput> RastelFilterGroup::inputFilterToIgnoreForUpdates() const {
    std::lock_guard lock(graphMutex_);
    return inputFilterToIgnoreForUpdates_;
}

void RastelFilterGroup::setInputFilterToIgnoreForUpdates(const std::shared_ptr<RastelInput>& filter) {
    // Passing nullptr makes the frame calls reach every initial filter again.
    std::lock_guard lock(graphMutex_);
    inputFilterToIgnoreForUpdates_ = filter;
}

// ---- Output side ----

void RastelFilterGroup::addTarget_atTextureLocation(const std::shared_ptr<RastelInput>& newTarget,
                                                    int textureLocation) {
    if (auto terminal = terminalFilter()) terminal->addTarget_atTextureLocation(newTarget, textureLocation);
}

void RastelFilterGroup::removeTarget(const std::shared_ptr<RastelInput>& targetToRemove) {
    if (auto terminal = terminalFilter()) terminal->removeTarget(targetToRemove);
}

void RastelFilterGroup::removeAllTargets() {
    if (auto terminal = terminalFilter()) terminal->removeAllTargets();
}

// addTarget routes a target that asks to be ignored here too, so the terminal filter, which
// hands out the frames, is the one that skips it.
void RastelFilterGroup::setTargetToIgnoreForUpdates(const std::shared_ptr<RastelInput>& target) {
    if (auto terminal = terminalFilter()) terminal->setTargetToIgnoreForUpdates(target);
}

RastelOutput::FrameProcessingCompletionBlock RastelFilterGroup::frameProcessingCompletionBlock() const {
    auto terminal = terminalFilter();
    return terminal ? terminal->frameProcessingCompletionBlock() : nullptr;
}

void RastelFilterGroup::setFrameProcessingCompletionBlock(FrameProcessingCompletionBlock block) {
    // Without a terminal filter the block is dropped, not kept for one set later.
    if (auto terminal = terminalFilter()) terminal->setFrameProcessingCompletionBlock(std::move(block));
}

void RastelFilterGroup::useNextFrameForImageCapture() {
    if (auto terminal = terminalFilter()) terminal->useNextFrameForImageCapture();
}

std::shared_ptr<const platform::graphics::Bitmap> RastelFilterGroup::newCGImageFromCurrentlyProcessedOutput() {
    auto terminal = terminalFilter();
    return terminal ? terminal->newCGImageFromCurrentlyProcessedOutput() : nullptr;
}

// ---- Every member ----

void RastelFilterGroup::forceProcessingAtSize(CGSize frameSize) {
    std::vector<std::shared_ptr<RastelOutput>> members;
    {
        std::lock_guard lock(graphMutex_);
        // Copying first lets a member call back into the group without locking the mutex twice.
        // Only filters given to addFilter are reached, so a terminal filter that was set but never
        // added keeps its size.
        members = filters;
    }
    for (const auto& member : members) member->forceProcessingAtSize(frameSize);
}

void RastelFilterGroup::forceProcessingAtSizeRespectingAspectRatio(CGSize frameSize) {
    std::vector<std::shared_ptr<RastelOutput>> members;
    {
        std::lock_guard lock(graphMutex_);
        members = filters;
    }
    for (const auto& member : members) member->forceProcessingAtSizeRespectingAspectRatio(frameSize);
}

// ---- Input side ----

void RastelFilterGroup::newFrameReadyAtTime_atIndex(MediaTime frameTime, int textureIndex) {
    const auto ignored = inputFilterToIgnoreForUpdates();
    for (const auto& initial : initialFilters()) {
        // With initial filters A and B and B ignored, only A gets the frame call, though B has
        // been handed the same framebuffer and size.
        if (initial == ignored) continue;
        initial->newFrameReadyAtTime_atIndex(frameTime, textureIndex);
    }
}

void RastelFilterGroup::setInputFramebuffer_atIndex(std::shared_ptr<RastelFramebuffer> newInputFramebuffer,
                                                    int textureIndex) {
    // The pointer is copied on each pass, not moved, because a move would leave the second initial
    // filter with null.
    for (const auto& initial : initialFilters()) initial->setInputFramebuffer_atIndex(newInputFramebuffer, textureIndex);
}

void RastelFilterGroup::setInputSize_atIndex(CGSize newSize, int textureIndex) {
    for (const auto& initial : initialFilters()) initial->setInputSize_atIndex(newSize, textureIndex);
}

void RastelFilterGroup::setInputRotation_atIndex(RastelRotationMode newInputRotation, int textureIndex) {
    for (const auto& initial : initialFilters()) initial->setInputRotation_atIndex(newInputRotation, textureIndex);
}

void RastelFilterGroup::setCurrentlyReceivingMonochromeInput(bool newValue) {
    for (const auto& initial : initialFilters()) initial->setCurrentlyReceivingMonochromeInput(newValue);
}

void RastelFilterGroup::endProcessing() {
    // The flag is set before forwarding, so an end that comes back to the group through its own
    // chain stops here instead of looping. The ignored initial filter is told of the end too.
    if (isEndProcessing) return;
    isEndProcessing = true;
    for (const auto& initial : initialFilters()) initial->endProcessing();
}

bool RastelFilterGroup::wantsMonochromeInput() {
    for (const auto& initial : initialFilters()) {
        // The initial filters share one input, so a single refusal decides for the group: answers
        // of true, false, true return false at the second, and the third is not asked.
        if (!initial->wantsMonochromeInput()) return false;
    }
    return true;
}
