// SPXFontState: what this device knows about one downloadable font beyond the catalogue:
// downloaded or downloading, registered with the text system for this run, valid until when,
// expiry confirmed, the new-mark date the user last saw, the PostScript name read from its file
// and its measured line height at 22 points. SPXFontStateManager keeps one per font id.
// Written to the font state file except isDownloading, isRegistered (neither outlives a run)
// and fontHeight, which is written but never read back.
// Plain data: its fields are changed on the main queue and by the download manager's callbacks.
// Tests: tests/decorations/text/SPXFontStateManagerTest.cpp
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/foundation/Date.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

class SPXFontState : public platform::foundation::Object {
public:
    using Date = platform::foundation::Date;
    // The valid date of a download that never expires: 4102412400 seconds after 1970.
    static constexpr Date kUnlimitedDate = Date::withTimeIntervalSince1970(4102412400.0);

    // initWithFontId: nothing known, valid without limit, never checked for a new mark.
    explicit SPXFontState(std::int64_t fontId) : fontId_(fontId) {}
    // initWithDictionary: one entry of the font state file; any non-zero "downloadStatus" reads
    // as downloaded; the height is not read.
    explicit SPXFontState(const platform::foundation::Value& entry);
    std::string className() const override { return "SPXFontState"; }
    platform::foundation::Dictionary dictionaryFromObject() const;

    // YES once the valid date has passed and the user has not yet confirmed the expiry.
    bool isWaitingForConfirmation() const;

    std::int64_t fontId() const { return fontId_; }
    const std::optional<std::string>& fontPostscriptName() const { return fontPostscriptName_; }
    void setFontPostscriptName(std::optional<std::string> name) { fontPostscriptName_ = std::move(name); }
    bool isDownloaded() const { return isDownloaded_; }
    void setIsDownloaded(bool value) { isDownloaded_ = value; }
    bool isDownloading() const { return isDownloading_; }
    void setIsDownloading(bool value) { isDownloading_ = value; }
    bool isRegistered() const { return isRegistered_; }
    void setIsRegistered(bool value) { isRegistered_ = value; }
    bool isExpiredConfirmed() const { return isExpiredConfirmed_; }
    void setIsExpiredConfirmed(bool value) { isExpiredConfirmed_ = value; }
    Date lastCheckedNewMarkDate() const { return lastCheckedNewMarkDate_; }
    void setLastCheckedNewMarkDate(Date date) { lastCheckedNewMarkDate_ = date; }
    Date useValidDate() const { return useValidDate_; }
    void setUseValidDate(Date date) { useValidDate_ = date; }
    float fontHeight() const { return fontHeight_; }
    void setFontHeight(float height) { fontHeight_ = height; }

private:
    std::int64_t fontId_ = 0;
    std::optional<std::string> fontPostscriptName_;
    bool isDownloaded_ = false;
    bool isDownloading_ = false;
    bool isRegistered_ = false;
    bool isExpiredConfirmed_ = false;
    Date lastCheckedNewMarkDate_ = Date::distantPast();
    Date useValidDate_ = kUnlimitedDate;
    float fontHeight_ = 0;
};
