// SPXPostBrushHistory: one user's two brush histories, in Application Support under
// "snapora/brush_history/<user hash>": the brushes picked most recently (newest first, at most
// 20, "brush_history.dat") and the stamps drawn on the draw-your-own-stamp screen (ids from
// 400001, newest first, at most 100, "brush_stamp_history.dat", each with a PNG image file named
// by its id and a 110-point aspect-fill thumbnail "<id>_s"). Every change is archived at once;
// ids pushed out or removed keep their files until the sweeps delete them. Before setUserHash
// every call does nothing (adding a stamp still uses up an id). An unreadable archive reads as
// an empty list and is overwritten by the next change.
// Threads: one lock guards the lists; used on the main thread, the deleted-stamp sweep on the
// catalogue's clean-up queue.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "decorations/SPXPostBrushHistoryContract.h"
#include "platform/foundation/Object.h"

class SPXCamBrush;

class SPXPostBrushHistory : public SPXPostBrushHistoryContract, public platform::foundation::Object {
public:
    using BrushPtr = std::shared_ptr<SPXCamBrush>;

    static std::shared_ptr<SPXPostBrushHistory> sharedHistory();
    // Fills the contract slot with the shared history.
    static void registerInstance();
    static void resetSharedHistoryForTesting();
    std::string className() const override { return "SPXPostBrushHistory"; }

    void setUserHash(const std::string& userHash) override;

    // ---- Style history ----
    // First in the list (an entry of the same id moves); at most 20.
    void addBrush(const BrushPtr& brush);
    // Removes that very object (not others of the same id).
    void removeBrush(const BrushPtr& brush);
    void removeStyleHistory();
    std::vector<BrushPtr> styleList() const;

    // ---- Brush stamps ----
    // Stores a new brush stamp with its thumbnail and lists it first; the new id, or nullopt when
    // a file could not be written (the id is used up all the same).
    std::optional<std::int64_t> addStampImage(const std::shared_ptr<platform::graphics::Image>& image);
    std::size_t stampListCount() const override;
    std::vector<std::int64_t> stampList() const override;
    void addStampNumber(std::int64_t stampId) override;
    void removeStamp(std::int64_t stampId) override;
    void removeStampHistory() override;
    void removeOldImage() override;
    void removeStampsDeletedFromHistory() override;
    std::shared_ptr<platform::graphics::Image> stampThumbnail(std::int64_t stampId) const override;
    std::shared_ptr<platform::graphics::Image> stampOriginal(std::int64_t stampId) const override;
    std::string historyDirectory() const;

private:
    void writeStyleArchive() const;
    void writeStampArchive() const;
    void deleteFiles(std::vector<std::int64_t> ids) const;

    mutable std::mutex lock_;
    bool loaded_ = false;
    std::string historyDirectory_;
    std::vector<BrushPtr> styleList_;
    std::vector<std::int64_t> stampList_;
    std::vector<std::int64_t> oldStampList_;
    std::vector<std::int64_t> deletedStampList_;
};
