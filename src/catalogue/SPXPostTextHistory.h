// SPXPostTextHistory: per user, the fonts used lately (at most 10, newest first, with a map from
// each shown name to its English name, font id and file URL) and the text stamps made (at most
// 100 ids from 600001 up, each with its text, font and size and a thumbnail whose shorter side
// is 110 pixels). One shared object for the process.
// Files, in Application Support/snapora/text_history/<user hash>: "text_history.dat",
// "text_map_history.dat", "text_stamp_new_history.dat", "text_stamp_meta_history.dat" (keyed
// archives rewritten after every change; an unreadable one reads as empty and is replaced at the
// next change) and "<id>_s" (PNG thumbnail, no extension).
// Ids that leave the stamp list keep their thumbnails until removeOldImage (pushed out at the
// limit) or removeStampsDeletedFromHistory (removed by the user) runs; those queues live in
// memory only.
// Nothing is recorded before setUserHash. Threads: the main thread, except
// removeStampsDeletedFromHistory on the catalogue store's background clean-up; one lock guards
// every list and queue.
// Tests: tests/decorations/text/SPXPostTextHistoryTest.cpp
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"
#include "platform/graphics/Image.h"

class SPXPostTextHistory {
public:
    using ImagePtr = std::shared_ptr<platform::graphics::Image>;
    using Value = platform::foundation::Value;
    static constexpr std::size_t kMaxFontHistory = 10;
    static constexpr std::size_t kMaxStampHistory = 100;
    static constexpr const char* kLastTextStampIDKey = "kLastTextStampIDKey";

    static std::shared_ptr<SPXPostTextHistory> sharedHistory();
    static void resetSharedHistoryForTesting();

    SPXPostTextHistory() = default;
    virtual ~SPXPostTextHistory() = default;
    // Loads the history of that user hash (virtual for the launch's test double).
    virtual void setUserHash(const std::string& userHash);
    std::string historyDirectory() const;

    // ---- Used fonts ----
    // Puts name first (callers remove an earlier entry first) and records its English name,
    // font id (-1: none) and file URL in the map.
    void addFont_englishFont_fontId_fontURL(const std::string& name, const std::string& englishName,
                                            std::int64_t fontId, const std::optional<std::string>& fontURL);
    void removeFont(const std::string& name);
    // Removes every shown name whose English name is englishName.
    void removeFontWithEnglishName(const std::string& englishName);
    void removeFontHistory();
    void saveFontMapHistory();
    std::vector<std::string> fontList() const;
    platform::foundation::Dictionary fontMapList() const;
    // Edits the map in place (under the lock), then writes it.
    void updateFontMapList(const std::function<void(platform::foundation::Dictionary&)>& change);

    // ---- Made text stamps ----
    // Takes the next id, writes the thumbnail and lists the stamp; nullopt when the thumbnail
    // could not be written (the id is used up all the same).
    std::optional<std::int64_t> addStampImage_fontText_fontName_fontId_fontURL_fontSize(
        const ImagePtr& image, const std::string& text, const std::string& fontName, std::int64_t fontId,
        const std::optional<std::string>& fontURL, float fontSize);
    // Moves a listed id to the front; both stamp archives are rewritten in any case.
    void updateStampHistory(std::int64_t stampId);
    void removeStamp(std::int64_t stampId);
    // Removes every made stamp in that font.
    void removeFontStamp(const std::string& fontName);
    void removeStampHistory();
    void saveStampMetaHistory();
    std::vector<std::int64_t> stampList() const;
    // The description of a listed id ("FontText", "FontName", "FontSize", "FontId", "FontURL").
    std::optional<Value> stampMetaInfo(std::int64_t stampId) const;
    // Edits the descriptions in place (under the lock), then writes them.
    void updateStampMetaList(const std::function<void(platform::foundation::Array&)>& change);
    ImagePtr stampThumbnail(std::int64_t stampId) const;

    void removeOldImage();
    void removeStampsDeletedFromHistory();
    // Pending deletions, for tests.
    std::vector<std::int64_t> oldStampListForTesting() const;

private:
    void writeFontArchives() const;
    void writeStampArchives() const;
    std::string thumbnailPath(std::int64_t stampId) const;
    void removeStampLocked(std::int64_t stampId);
    void removeFontLocked(const std::string& name);

    mutable std::recursive_mutex lock_;
    bool loaded_ = false;
    std::string historyDirectory_;
    std::vector<std::string> fontList_;
    platform::foundation::Dictionary fontMapList_;
    std::vector<std::int64_t> stampList_;
    platform::foundation::Array stampMetaList_;
    std::vector<std::int64_t> oldStampList_;
    std::vector<std::int64_t> historyDeletedStamps_;
};
