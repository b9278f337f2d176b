#include "catalogue/SPXSectionStateManager.h"

#include "catalogue/SPXDecoClock.h"
#include "catalogue/SPXPostDecoList.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PathUtilities.h"
#include "platform/foundation/PropertyListSerialization.h"
#include "platform/foundation/Sandbox.h"

using platform::foundation::Array;
using platform::foundation::Date;
using platform::foundation::Dictionary;
using platform::foundation::FileManager;
using platform::foundation::Value;

namespace {

std::optional<Date> dateOf(const Value& value) {
    if (const auto* date = value.asDate()) return *date;
    return std::nullopt;
}

int intOr(const Value& value, int fallback) { return value.isNull() ? fallback : static_cast<int>(value.integerValue()); }

std::mutex& sectionStateManagerLock() {
    static std::mutex mutex;
    return mutex;
}
std::shared_ptr<SPXSectionStateManager>& sectionStateManagerSlot() {
    static std::shared_ptr<SPXSectionStateManager> store;
    return store;
}

}  // namespace

// ---- SPXStampSectionState ----

SPXStampSectionState::SPXStampSectionState(std::int64_t sectionId) : sectionId_(sectionId) {}

SPXStampSectionState::SPXStampSectionState(const Value& dictionary) {
    sectionId_ = dictionary["sectionId"].integerValue();
    downloadStatus = static_cast<int>(dictionary["downloadStatus"].integerValue());
    fold = dictionary["foldStatus"].boolValue();
    isExpiredConfirmed = dictionary["expiredConfirmed"].boolValue();
    useValidDate = dateOf(dictionary["useValidDate"]);
    sectionNewMarkDate = dateOf(dictionary["sectionNewMarkDate"]);
    sectionRow = intOr(dictionary["sectionRow"], -1);
    selectedRow = intOr(dictionary["selectedRow"], -1);
    numberOfItems_ = intOr(dictionary["numberOfItems"], -1);
    isMustSeeDone = dictionary["isMustSeeDone"].boolValue();
    isMustReviewDone = dictionary["isMustReviewDone"].boolValue();
}

Dictionary SPXStampSectionState::dictionaryFromObject() const {
    Dictionary dictionary;
    dictionary["sectionId"] = Value(static_cast<long long>(sectionId_));
    dictionary["downloadStatus"] = Value(downloadStatus);
    dictionary["foldStatus"] = Value(fold);
    dictionary["expiredConfirmed"] = Value(isExpiredConfirmed);
    if (useValidDate) dictionary["useValidDate"] = Value(*useValidDate);
    if (sectionNewMarkDate) dictionary["sectionNewMarkDate"] = Value(*sectionNewMarkDate);
    dictionary["sectionRow"] = Value(sectionRow);
    dictionary["selectedRow"] = Value(selectedRow);
    dictionary["numberOfItems"] = Value(numberOfItems_);
    dictionary["isMustSeeDone"] = Value(isMustSeeDone);
    dictionary["isMustReviewDone"] = Value(isMustReviewDone);
    return dictionary;
}

int SPXStampSectionState::numberOfItemsInSection() {
    if (numberOfItems_ != -1 || downloadStatus != SPXSectionDownloadStatusDownloaded) return numberOfItems_;
    auto detail = SPXPostDecoList::sharedObject()->sectionDetailCache().sectionDetailInfo(sectionId_);
    if (!detail) return 0;
    numberOfItems_ = static_cast<int>(detail->stampList.size());
    return numberOfItems_;
}

bool SPXStampSectionState::isWaitingForConfirmation() const {
    if (isExpiredConfirmed) return false;
    return !useValidDate || SPXDecoClock::now() > *useValidDate;
}

// ---- SPXSectionStateManager ----

std::shared_ptr<SPXSectionStateManager> SPXSectionStateManager::sharedObject() {
    std::lock_guard<std::mutex> guard(sectionStateManagerLock());
    if (!sectionStateManagerSlot()) sectionStateManagerSlot() = std::make_shared<SPXSectionStateManager>();
    return sectionStateManagerSlot();
}

void SPXSectionStateManager::resetSharedObjectForTesting() {
    std::lock_guard<std::mutex> guard(sectionStateManagerLock());
    sectionStateManagerSlot().reset();
}

SPXSectionStateManager::SPXSectionStateManager() { loadStampSectionState(); }

std::string SPXSectionStateManager::stateFolderPath() {
    return platform::foundation::stringByAppendingPathComponent(platform::foundation::Sandbox::current().documents(),
                                                                "stamp_section_info");
}

std::string SPXSectionStateManager::stateFilePath() {
    return platform::foundation::stringByAppendingPathComponent(stateFolderPath(), "section_state.plist");
}

bool SPXSectionStateManager::loadStampSectionState() {
    std::string path = stateFilePath();
    auto& files = FileManager::defaultManager();
    if (!files.fileExistsAtPath(path)) {
        const auto country = platform::foundation::Locale::currentLocale().countryCode().value_or("");
        path = platform::foundation::stringByAppendingPathComponent(stateFolderPath(), "section_state_" + country + ".plist");
        if (!files.fileExistsAtPath(path)) return false;
    }
    auto data = platform::foundation::PropertyListSerialization::dictionaryWithContentsOfFile(path);
    if (!data) {
        platform::foundation::log("SPXSectionStateManager: unreadable pack states in " + path + " read as none");
        return true;
    }
    decodeStampSectionStateData(Value(*data));
    return true;
}

void SPXSectionStateManager::decodeStampSectionStateData(const Value& data) {
    if (const auto* sections = data["sections"].asArray())
        for (const auto& entry : *sections)
            if (entry.isDictionary()) setSectionStateInfo(std::make_shared<SPXStampSectionState>(entry));
}

bool SPXSectionStateManager::writeStampSectionState() {
    std::lock_guard<std::mutex> saving(saveLock_);
    platform::foundation::Error error;
    if (!FileManager::defaultManager().createDirectoryAtPath(stateFolderPath(), true, &error)) {
        platform::foundation::log("saveStampSectionState - create dir error = " + error.localizedDescription());
        return false;
    }
    std::lock_guard<std::mutex> guard(arrayLock_);
    Array sections;
    for (const auto& [id, state] : stampSectionStateData_) sections.push_back(Value(state->dictionaryFromObject()));
    Dictionary root;
    root["sections"] = Value(std::move(sections));
    return platform::foundation::PropertyListSerialization::writeToFile_atomically(Value(std::move(root)), stateFilePath(),
                                                                                   true);
}

SPXSectionStateManager::StatePtr SPXSectionStateManager::sectionStateInfo(std::int64_t sectionId) {
    std::lock_guard<std::mutex> guard(arrayLock_);
    auto& state = stampSectionStateData_[sectionId];
    if (!state) state = std::make_shared<SPXStampSectionState>(sectionId);
    return state;
}

void SPXSectionStateManager::setSectionStateInfo(const StatePtr& state) {
    if (!state) return;
    std::lock_guard<std::mutex> guard(arrayLock_);
    stampSectionStateData_[state->sectionId()] = state;
}

void SPXSectionStateManager::removeSectionStateInfo(std::int64_t sectionId) {
    std::lock_guard<std::mutex> guard(arrayLock_);
    stampSectionStateData_.erase(sectionId);
}

std::size_t SPXSectionStateManager::count() const {
    std::lock_guard<std::mutex> guard(arrayLock_);
    return stampSectionStateData_.size();
}

void SPXSectionStateManager::sectionStateInfo_setSectionNewMarkDate(std::int64_t sectionId, const Date& date) {
    sectionStateInfo(sectionId)->sectionNewMarkDate = date;
}
