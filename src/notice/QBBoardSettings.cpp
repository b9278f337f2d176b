/*
 * Holds the process-wide board settings in one state object behind one mutex. Every accessor locks
 * it for its whole body and hands out copies, so callers never keep a reference into the shared
 * state. Two separate calls are not atomic together: another thread may write between them.
 */
#include "notice/QBBoardSettings.h"

#include <map>
#include <mutex>

namespace {

struct State {
    std::optional<std::string> fmt;
    std::optional<std::string> documentId;
    std::uint32_t newCountCacheInterval = 60;
    std::map<std::string, QBBoardConfig> configs;
};

// Guards gState. It is not recursive, so a method here must not call another one while holding it.
std::mutex gMutex;
State gState;

}  // namespace

std::optional<std::string> QBBoardSettings::fmt() {
    std::lock_guard lock(gMutex);
    return gState.fmt;
}

void QBBoardSettings::setFmt(std::optional<std::string> fmt) {
    std::lock_guard lock(gMutex);
    gState.fmt = std::move(fmt);
}

std::optional<std::string> QBBoardSettings::documentId() {
    std::lock_guard lock(gMutex);
    return gState.documentId;
}

void QBBoardSettings::setDocumentId(std::optional<std::string> documentId) {
    std::lock_guard lock(gMutex);
    gState.documentId = std::move(documentId);
}

std::uint32_t QBBoardSettings::documentNewCountCacheInterval() {
    std::lock_guard lock(gMutex);
    return gState.newCountCacheInterval;
}

void QBBoardSettings::setDocumentNewCountCacheInterval(std::uint32_t minutes) {
    std::lock_guard lock(gMutex);
    // Keeps the interval at one minute or more: 0 becomes 1, and 5 stays 5.
    gState.newCountCacheInterval = minutes == 0 ? 1 : minutes;
}

void QBBoardSettings::setBoardConfig_forCategory(const QBBoardConfig& config, const std::string& category) {
    std::lock_guard lock(gMutex);
    // Replaces an earlier configuration of the same category as a whole.
    gState.configs[category] = config;
}

QBBoardConfig QBBoardSettings::boardConfigForCategory(const std::optional<std::string>& category) {
    std::lock_guard lock(gMutex);
    if (category) {
        if (auto found = gState.configs.find(*category); found != gState.configs.end()) return found->second;
    }
    // The fallback carries the category "default", not the one asked for, and is not stored in the
    // map.
    return QBBoardConfig(std::string("default"), 20, false, 3, false);
}

void QBBoardSettings::resetForTesting() {
    std::lock_guard lock(gMutex);
    // Restores the 60-minute interval as well as clearing the texts and configurations.
    gState = State();
}
