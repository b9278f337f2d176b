// SPXPostBrushHistory: one user's two brush histories, in Application Support under
// "snapora/brush_history/<user hash>": the brushes picked most recently (newest first, at most
// 20, "brush_history.dat") and the stamps drawn on the draw-your-own-stamp screen (ids from
// 400001, newest first, at most 100, "brush_stamp_history.dat", each with a PNG image file named
// by its id and a 110-point aspect-fill thumbnail "<id>_s"). Every change is archived at once;
// ids pushed out or removed keep their files until the sweeps delete them. Before setUserHash
// every call does nothing (adding a stamp still uses up an id). An unreadable archive reads as
// an empty list and is overwritten by the next change.
// Threads: one lock guards the lists; used on the main thread, the deleted-stamp sweep on the
// catalogue's clean-up queue. The brush-stamp calls stay virtual for the screens' test doubles.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Object.h"
#include "platform/graphics/Image.h"

class SPXCamBrush;

class SPXPostBrushHistory : public platform::foundation::Object {
public:
    using BrushPtr = std::shared_ptr<SPXCamBrush>;

    static std::shared_ptr<SPXPostBrushHistory> sharedHistory();
    static void resetSharedHistoryForTesting();
    std::string className() const override { return "SPXPostBrushHistory"; }

    // Loads the history of that user hash.
    virtual void setUserHash(const std::string& userHash);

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
    // stampList().count: the brush-made stamps.
    virtual std::size_t stampListCount() const;
    // stampList: the brush-made stamp ids, most recent first.
    virtual std::vector<std::int64_t> stampList() const;
    // Moves a brush stamp to the front of the brush-stamp list.
    virtual void addStampNumber(std::int64_t stampId);
    // Removes one id (its files wait for deletion) and saves.
    virtual void removeStamp(std::int64_t stampId);
    // Removes every id and saves.
    virtual void removeStampHistory();
    // Deletes the image files of stamps that dropped out of the history.
    virtual void removeOldImage();
    // Deletes the files of the stamps the user removed from the history (the catalogue store's
    // background sweep calls it).
    virtual void removeStampsDeletedFromHistory();
    // The small image of a brush stamp; nullptr when there is none.
    virtual std::shared_ptr<platform::graphics::Image> stampThumbnail(std::int64_t stampId) const;
    // The full-size image stored under a brush-stamp id; nullptr when there is none.
    virtual std::shared_ptr<platform::graphics::Image> stampOriginal(std::int64_t stampId) const;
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
