// SPXPostFrameHistory: the frames the user applied most recently, newest first, at most 20, one
// entry per frame name, kept in Application Support/snapora/frame_history/<user hash>/
// frame_history.dat (a keyed archive rewritten after every change; an unreadable one reads as
// empty). Frames of a removed pack leave with removeFrameWithSectionId; frames a new catalogue
// no longer offers (neither listed nor in a cached pack detail) leave at validation.
// One shared instance; a lock guards the list; changes on the main thread.
// Tests: tests/frames/SPXPostFrameHistoryTest.cpp
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class SPXCamFrameV4;
class SPXCamFrameListV4;
class SPXPostDecoList;

class SPXPostFrameHistory {
public:
    using FramePtr = std::shared_ptr<SPXCamFrameV4>;
    static constexpr std::size_t kMaxFrameHistory = 20;

    static std::shared_ptr<SPXPostFrameHistory> sharedHistory();
    static void resetSharedHistoryForTesting();

    SPXPostFrameHistory() = default;
    virtual ~SPXPostFrameHistory() = default;
    // Loads the history of that user hash (virtual for the launch's test double).
    virtual void setUserHash(const std::string& userHash);
    bool hasHistory() const;
    // Puts the frame first (an entry of the same name leaves; the 20th goes when full).
    void addFrame(const FramePtr& frame);
    // Removes that object.
    void removeFrame(const FramePtr& frame);
    // Drops the used frames of a pack whose data the catalogue store removed.
    void removeFrameWithSectionId(std::int64_t sectionId);
    void removeFrameHistory();
    // Removes, under the list's lock, every frame for which `shouldRemove` answers YES, then
    // saves once; answers how many left.
    std::size_t removeFramesWhere(const std::function<bool(const SPXCamFrameV4&)>& shouldRemove);
    // Drops frames whose name neither the new catalogue (automatic packs' frames, packages'
    // representative frames) nor a cached detail of a pack of `store`'s catalogue knows.
    void validationCheckWithNewList(const SPXCamFrameListV4& list, SPXPostDecoList& store);

    std::vector<FramePtr> frameHistoryList() const;  // a copy
    std::string frameArchiveFile() const;

private:
    void save() const;

    mutable std::mutex arrayLock_;
    std::mutex validationMonitor_;
    bool loaded_ = false;
    std::string frameArchiveFile_;
    std::vector<FramePtr> frameHistoryList_;
};
