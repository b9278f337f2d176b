#include "foundation/SPXStateManager.h"

#include "foundation/NSDateSPXAdditions.h"
#include "foundation/SPXDamagedFile.h"
#include "platform/foundation/Calendar.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PathUtilities.h"
#include "platform/foundation/PropertyListSerialization.h"
#include "platform/foundation/Sandbox.h"
#include "foundation/NSDateStampDownload.h"

using platform::foundation::Date;
using platform::foundation::Dictionary;
using platform::foundation::Error;
using platform::foundation::FileManager;
using platform::foundation::Locale;
using platform::foundation::PropertyListSerialization;
using platform::foundation::Sandbox;
using platform::foundation::Value;

namespace {

constexpr const char* kFilterStateFile = "filter_state.plist";
constexpr const char* kFrameStateFile = "frame_state.plist";
constexpr const char* kFrameFoldStateFile = "frame_fold_state.plist";
constexpr int kNewMarkDurationDays = 14;

std::mutex gSharedMutex;
std::shared_ptr<SPXStateManager> gShared;

std::string documentsPath(std::string_view fileName) {
    return platform::foundation::stringByAppendingPathComponent(Sandbox::current().documents(), fileName);
}

std::string frameNewMarkKey(std::string_view frameKey) {
    return "newmark_" + std::string(frameKey);
}

// Reads a state file into `out`. A missing file gives an empty state; a file that is not a
// property-list dictionary gives an empty state as well, is kept aside and is named in one log
// line. Answers whether a file was found.
bool readStateFile(const std::string& path, Dictionary& out) {
    out.clear();
    if (!FileManager::defaultManager().fileExistsAtPath(path)) return false;

    Error error;
    auto value = PropertyListSerialization::propertyListWithContentsOfFile(path, &error);
    if (value && value->isDictionary()) {
        out = *value->asDictionary();
        return true;
    }
    // What stood at the name was no file of the app's (a link, FIFO or folder): the read set it
    // aside and the state starts empty, as for a missing file.
    if (!value && error.code == platform::foundation::kFileReadNoSuchFileError) return false;
    const std::string reason = value ? "its top level is not a dictionary" : error.localizedDescription();
    const auto keptAs = SPXDamagedFile::keepAside(path);
    platform::foundation::log("SPXStateManager: " + platform::foundation::lastPathComponent(path) +
                              " cannot be read (" + reason + "); starting empty, " +
                              (keptAs ? "damaged file kept as " + platform::foundation::lastPathComponent(*keptAs)
                                      : std::string("damaged file left in place")));
    return true;
}

}  // namespace

SPXStateManager::SPXStateManager() = default;

std::shared_ptr<SPXStateManager> SPXStateManager::makeShared() {
    std::shared_ptr<SPXStateManager> manager(new SPXStateManager());
    manager->loadFilterState();
    manager->loadFrameState();
    manager->loadFrameFoldState();
    return manager;
}

std::shared_ptr<SPXStateManager> SPXStateManager::sharedInstance() {
    std::lock_guard lock(gSharedMutex);
    if (!gShared) gShared = makeShared();
    return gShared;
}

std::shared_ptr<SPXStateManager> SPXStateManager::allocWithZone(void*) {
    return sharedInstance();
}

std::shared_ptr<SPXStateManager> SPXStateManager::copyWithZone(void*) {
    return std::static_pointer_cast<SPXStateManager>(shared_from_this());
}

void SPXStateManager::resetForTesting() {
    std::lock_guard lock(gSharedMutex);
    gShared.reset();
}

// MARK: - New-mark rule

bool SPXStateManager::checkNewMarkStatus_lastCheckedNewMarkDate(std::optional<Date> newMarkDate,
                                                                std::optional<Date> lastCheckedNewMarkDate) {
    return checkNewMarkStatus_lastCheckedNewMarkDate_isDurationCheck(newMarkDate, lastCheckedNewMarkDate, true);
}

bool SPXStateManager::checkNewMarkStatus_lastCheckedNewMarkDate_isDurationCheck(
    std::optional<Date> newMarkDate, std::optional<Date> lastCheckedNewMarkDate, bool isDurationCheck) {
    // An item without a new-mark date has no mark to show.
    if (!newMarkDate) return false;

    const Date now = Date::now();
    // The mark has not started yet.
    if (now < *newMarkDate) return false;

    // The mark ends 14 days after the last second of its own day.
    if (isDurationCheck) {
        const Date lastSecondOfDay = NSDateStampDownload::calculateTomorrowMidnight(newMarkDate);
        const auto end = NSDateSPXAdditions::sharedCalendar()->dateByAddingUnit(
            platform::foundation::CalendarUnit::Day, kNewMarkDurationDays, lastSecondOfDay);
        if (end && now > *end) return false;
    }

    // Shown unless this very mark was already seen.
    if (!lastCheckedNewMarkDate || *lastCheckedNewMarkDate == Date::distantPast()) return true;
    return *lastCheckedNewMarkDate != *newMarkDate;
}

// MARK: - Filter new marks

bool SPXStateManager::isFilterNewMarkChecked(std::string_view filterKey) const {
    if (filterKey.empty()) return false;
    std::lock_guard lock(mutex_);
    return mFilterStateDict.find(filterKey) != mFilterStateDict.end();
}

void SPXStateManager::setFilterNewMarkChecked_newMark(std::string_view filterKey, bool newMark) {
    if (filterKey.empty()) return;
    std::lock_guard lock(mutex_);
    mFilterStateDict.insert_or_assign(std::string(filterKey), Value(newMark));
}

bool SPXStateManager::saveFilterState() {
    return saveDictionary(&SPXStateManager::mFilterStateDict, kFilterStateFile);
}

// MARK: - Frame new marks

std::optional<Date> SPXStateManager::getFrameNewMarkCheckedDate(std::string_view frameKey) const {
    if (frameKey.empty()) return std::nullopt;
    std::string text;
    {
        std::lock_guard lock(mutex_);
        auto found = mFrameStateDict.find(frameNewMarkKey(frameKey));
        if (found == mFrameStateDict.end() || !found->second.isString()) return std::nullopt;
        text = *found->second.asString();
    }
    return NSDateSPXAdditions::sharedDateFormatter()->dateFromString(text);
}

void SPXStateManager::setFrameNewMarkCheckedDate_newMarkDate(std::string_view frameKey,
                                                             std::optional<Date> newMarkDate) {
    if (frameKey.empty() || !newMarkDate) return;
    std::string text = NSDateSPXAdditions::sharedDateFormatter()->stringFromDate(*newMarkDate);
    std::lock_guard lock(mutex_);
    mFrameStateDict.insert_or_assign(frameNewMarkKey(frameKey), Value(std::move(text)));
}

// MARK: - Frame folding

bool SPXStateManager::isFrameFolded(std::string_view frameKey) {
    if (frameKey.empty()) return false;
    std::lock_guard lock(mutex_);
    auto found = mFrameFoldStateDict.find(frameKey);
    if (found != mFrameFoldStateDict.end()) return found->second.boolValue();
    // A section seen for the first time starts folded, and stays so until changed.
    mFrameFoldStateDict.insert_or_assign(std::string(frameKey), Value(true));
    return true;
}

void SPXStateManager::setFrameFoldState_fold(std::string_view frameKey, bool fold) {
    if (frameKey.empty()) return;
    std::lock_guard lock(mutex_);
    mFrameFoldStateDict.insert_or_assign(std::string(frameKey), Value(fold));
}

void SPXStateManager::resetFrameFoldState() {
    std::lock_guard lock(mutex_);
    mFrameFoldStateDict.clear();
}

// MARK: - Saving

bool SPXStateManager::saveFrameState() {
    const bool newMarksSaved = saveFrameNewMarkState();
    const bool foldsSaved = saveFrameFoldState();
    return newMarksSaved && foldsSaved;
}

bool SPXStateManager::saveFrameNewMarkState() {
    return saveDictionary(&SPXStateManager::mFrameStateDict, kFrameStateFile);
}

bool SPXStateManager::saveFrameFoldState() {
    return saveDictionary(&SPXStateManager::mFrameFoldStateDict, kFrameFoldStateFile);
}

bool SPXStateManager::saveDictionary(Dictionary SPXStateManager::*member, std::string_view fileName) {
    // The lock is held for the whole write, so two saves of the same file never interleave
    // and the later one always leaves the newer state on disk.
    std::lock_guard lock(mutex_);
    const std::string path = documentsPath(fileName);
    Error error;
    if (PropertyListSerialization::writeToFile_atomically(Value(this->*member), path, true,
                                                          platform::foundation::PropertyListFormat::XML, &error))
        return true;
    platform::foundation::log("SPXStateManager: cannot write " + std::string(fileName) + ": " +
                              error.localizedDescription());
    return false;
}

// MARK: - Loading

bool SPXStateManager::loadFilterState() {
    Dictionary state;
    const bool found = readStateFile(documentsPath(kFilterStateFile), state);
    std::lock_guard lock(mutex_);
    mFilterStateDict = std::move(state);
    return found;
}

bool SPXStateManager::loadFrameState() {
    Dictionary state;
    const bool found = readStateFile(documentsPath(kFrameStateFile), state);
    std::lock_guard lock(mutex_);
    mFrameStateDict = std::move(state);
    return found;
}

bool SPXStateManager::loadFrameFoldState() {
    // The per-country file seeds the fold state until the first save writes the common one.
    std::string path = documentsPath(kFrameFoldStateFile);
    if (!FileManager::defaultManager().fileExistsAtPath(path)) {
        if (auto country = Locale::currentLocale().countryCode())
            path = documentsPath("frame_fold_state_" + *country + ".plist");
    }
    Dictionary state;
    const bool found = readStateFile(path, state);
    std::lock_guard lock(mutex_);
    mFrameFoldStateDict = std::move(state);
    return found;
}

// MARK: - Editor modes

std::int32_t SPXStateManager::imageEditMode() const {
    std::lock_guard lock(mutex_);
    return mImageEditMode;
}

void SPXStateManager::setImageEditMode(std::int32_t mode) {
    std::lock_guard lock(mutex_);
    mImageEditMode = mode;
}

std::int32_t SPXStateManager::launchMode() const {
    std::lock_guard lock(mutex_);
    return mLaunchMode;
}

void SPXStateManager::setLaunchMode(std::int32_t mode) {
    std::lock_guard lock(mutex_);
    mLaunchMode = mode;
}
