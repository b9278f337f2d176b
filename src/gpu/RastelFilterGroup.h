#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "gpu/RastelInput.h"
#include "gpu/RastelOutput.h"

// RastelFilterGroup: a small graph of filters that stands in a chain as one filter. It draws
// nothing itself: what arrives at its input goes to its initial filters, and what a caller asks of
// its output goes to its terminal filter, whose targets are the group's targets (the group's own
// target list and output framebuffer stay empty).
//
// A subclass builds its graph in init(): it creates the members, adds each with addFilter, links
// them with addTarget, sets initialFilters to the first stages and terminalFilter to the last one,
// then sets its own parameters. Members are kept for the life of the group; destroying the group
// removes every target of its terminal filter.
//
// Framebuffer locks: the group never locks or unlocks; each initial filter locks what it is handed
// and unlocks it after drawing, so a framebuffer reaching two initial filters is locked twice.
//
// Threads: input calls arrive on the processing queue; the building calls may come from any thread
// (the graph is normally complete before frames flow).
class RastelFilterGroup : public RastelOutput, public RastelInput {
public:
    using CGSize = platform::graphics::Size;
    using MediaTime = platform::gl::MediaTime;

    RastelFilterGroup();
    ~RastelFilterGroup() override;

    // ---- Building ----
    // Appends a member (a producer that is also a consumer); no duplicate test.
    void addFilter(const std::shared_ptr<RastelOutput>& newFilter);
    // The member at index, or nullptr past the end.
    std::shared_ptr<RastelOutput> filterAtIndex(unsigned filterIndex) const;
    unsigned filterCount() const;

    std::shared_ptr<RastelOutput> terminalFilter() const;
    void setTerminalFilter(const std::shared_ptr<RastelOutput>& newTerminalFilter);
    std::vector<std::shared_ptr<RastelInput>> initialFilters() const;
    void setInitialFilters(const std::vector<std::shared_ptr<RastelInput>>& newInitialFilters);
    // An initial filter that receives framebuffers, sizes and rotations but no frame calls.
    std::shared_ptr<RastelInput> inputFilterToIgnoreForUpdates() const;
    void setInputFilterToIgnoreForUpdates(const std::shared_ptr<RastelInput>& filter);

    // ---- Output side: forwarded to the terminal filter ----
    void addTarget_atTextureLocation(const std::shared_ptr<RastelInput>& newTarget, int textureLocation) override;
    void removeTarget(const std::shared_ptr<RastelInput>& targetToRemove) override;
    void removeAllTargets() override;
    void setTargetToIgnoreForUpdates(const std::shared_ptr<RastelInput>& target) override;
    FrameProcessingCompletionBlock frameProcessingCompletionBlock() const override;
    void setFrameProcessingCompletionBlock(FrameProcessingCompletionBlock block) override;
    void useNextFrameForImageCapture() override;
    std::shared_ptr<const platform::graphics::Bitmap> newCGImageFromCurrentlyProcessedOutput() override;

    // ---- Over every member, in the order added ----
    void forceProcessingAtSize(CGSize frameSize) override;
    void forceProcessingAtSizeRespectingAspectRatio(CGSize frameSize) override;

    // ---- Input side: forwarded to the initial filters, in list order ----
    void newFrameReadyAtTime_atIndex(MediaTime frameTime, int textureIndex) override;
    void setInputFramebuffer_atIndex(std::shared_ptr<RastelFramebuffer> newInputFramebuffer, int textureIndex) override;
    int nextAvailableTextureIndex() override { return 0; }
    void setInputSize_atIndex(CGSize newSize, int textureIndex) override;
    void setInputRotation_atIndex(RastelRotationMode newInputRotation, int textureIndex) override;
    CGSize maximumOutputSize() override { return CGSize::zero(); }
    // The first call only passes the end on.
    void endProcessing() override;
    bool shouldIgnoreUpdatesToThisTarget() override { return RastelOutput::shouldIgnoreUpdatesToThisTarget(); }
    bool enabled() override { return RastelOutput::enabled(); }
    // YES when every initial filter answers YES (YES for none).
    bool wantsMonochromeInput() override;
    void setCurrentlyReceivingMonochromeInput(bool newValue) override;

protected:
    std::vector<std::shared_ptr<RastelOutput>> filters;
    bool isEndProcessing = false;

private:
    // Guards the graph's fields; calls into members are made on copies, outside the lock.
    mutable std::mutex graphMutex_;
    std::shared_ptr<RastelOutput> terminalFilter_;
    std::vector<std::shared_ptr<RastelInput>> initialFilters_;
    std::shared_ptr<RastelInput> inputFilterToIgnoreForUpdates_;
};
