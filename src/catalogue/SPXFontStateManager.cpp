/*
 * Keeps font states in memory by id, filling the table from a property list at construction and
 * writing the whole table back when asked. Callers share the state objects, so a change to one is
 * visible to every holder at once but reaches the disk only with the next save. Line heights come
 * from a separate bundled list, with the font itself as fallback.
 */
#include "catalogue/SPXFontStateManager.h"

#include "foundation/SPXStateManager.h"
#include "foundation/UIInterfaceSPXAdditions.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PathUtilities.h"
#include "platform/foundation/PropertyListSerialization.h"
#include "platform/foundation/Sandbox.h"
#include "platform/graphics/Font.h"

using platform::foundation::Array;
using platform::foundation::Dictionary;
using platform::foundation::FileManager;
using platform::foundation::PropertyListSerialization;
using platform::foundation::Value;

namespace {

std::mutex& fontStateManagerLock() {
    static std::mutex mutex;
    return mutex;
}
std::shared_ptr<SPXFontStateManager>& fontStateManagerSlot() {
    static std::shared_ptr<SPXFontStateManager> manager;
    return manager;
}

std::string stateFolderPath() {
    return platform::foundation::stringByAppendingPathComponent(platform::foundation::Sandbox::current().documents(),
                                                                "font_info");
}

}  // namespace

// The constructor runs, file reading included, while this non-recursive mutex is held, so nothing
// it calls may ask for sharedObject() again: that would deadlock.
std::shared_ptr<SPXFontStateManager> SPXFontStateManager::sharedObject() {
    std::lock_guard<std::mutex> guard(fontStateManagerLock());
    if (!fontStateManagerSlot()) fontStateManagerSlot() = std::make_shared<SPXFontStateManager>();
    return fontStateManagerSlot();
}

// Drops only the slot's reference. Holders of the old manager keep it, and the next sharedObject()
// call builds a new one from the file.
void SPXFontStateManager::resetSharedObjectForTesting() {
    std::lock_guard<std::mutex> guard(fontStateManagerLock());
    fontStateManagerSlot().reset();
}

SPXFontStateManager::SPXFontStateManager() {
    loadFontState();
    loadFontHeight();
}

std::string SPXFontStateManager::stateFilePath() {
    return platform::foundation::stringByAppendingPathComponent(stateFolderPath(), "font_state.plist");
}

SPXFontStateManager::StatePtr SPXFontStateManager::fontState(std::int64_t fontId) {
    std::lock_guard<std::mutex> guard(lock_);
    // operator[] inserts an empty pointer for an unknown id, which the next line fills under the
    // same lock, so two threads asking for a new id get the same object.
    auto& state = states_[fontId];
    if (!state) state = std::make_shared<SPXFontState>(fontId);
    return state;
}

void SPXFontStateManager::setFontState(const StatePtr& state) {
    if (!state) return;
    std::lock_guard<std::mutex> guard(lock_);
    // Replaces the table's pointer for that id; whoever holds the former state object goes on
    // changing one that is no longer saved.
    states_[state->fontId()] = state;
}

// Affects the table only; the entry stays in the file until the next save.
void SPXFontStateManager::removeFontState(std::int64_t fontId) {
    std::lock_guard<std::mutex> guard(lock_);
    states_.erase(fontId);
}

// A state without a name never matches. The map is ordered by id, so if 3 and 7 share a name, the
// state of 3 is returned.
SPXFontStateManager::StatePtr SPXFontStateManager::getFontStateFromPostScripName(const std::string& name) {
    std::lock_guard<std::mutex> guard(lock_);
    for (const auto& [id, state] : states_)
        if (state->fontPostscriptName() == name) return state;
    return nullptr;
}

// Merges into the table and does not clear it: an entry replaces the state of the same id, and of
// two entries with one id the later wins. It must not be called with lock_ held, because
// setFontState takes it for each entry.
bool SPXFontStateManager::loadFontState() {
    const std::string path = stateFilePath();
    if (!FileManager::defaultManager().fileExistsAtPath(path)) return false;
    auto root = PropertyListSerialization::dictionaryWithContentsOfFile(path);
    if (!root) {
        platform::foundation::log("SPXFontStateManager: unreadable " + path + " read as no states");
        return true;
    }
    const Value file(std::move(*root));
    if (const auto* fonts = file["fonts"].asArray())
        for (const auto& entry : *fonts)
            if (entry.isDictionary()) setFontState(std::make_shared<SPXFontState>(entry));
    return true;
}

void SPXFontStateManager::saveFontState() { writeFontState(); }

bool SPXFontStateManager::writeFontState() {
    // Held from snapshot to write, so that an older snapshot cannot overwrite a newer one. The
    // order is saveLock_ first, then lock_; taking them the other way round elsewhere could
    // deadlock.
    std::lock_guard<std::mutex> saving(saveLock_);
    platform::foundation::Error error;
    if (!FileManager::defaultManager().createDirectoryAtPath(stateFolderPath(), true, &error)) {
        platform::foundation::log("saveFontState - create dir error = " + error.localizedDescription());
        return false;
    }
    Array fonts;
    {
        // lock_ covers only the copying into dictionaries, so fontState callers do not wait for
        // the disk.
        std::lock_guard<std::mutex> guard(lock_);
        for (const auto& [id, state] : states_) fonts.emplace_back(state->dictionaryFromObject());
    }
    return PropertyListSerialization::writeToFile_atomically(Value(Dictionary{{"fonts", Value(std::move(fonts))}}),
                                                            stateFilePath(), true);
}

// Without the bundled list, or with an unreadable one, the table stays empty and getFontHeight
// measures the fonts; entries that are not numbers are skipped.
void SPXFontStateManager::loadFontHeight() {
    heights_.clear();
    const auto path = platform::foundation::Bundle::mainBundle()->pathForResource("snaporacore.bundle/font/fontname_list", "plist");
    if (!path) return;
    auto list = PropertyListSerialization::dictionaryWithContentsOfFile(*path);
    if (!list) return;
    for (const auto& [name, height] : *list)
        if (height.isNumber()) heights_[name] = height.floatValue();
}

// A listed 30 is returned as it is; a listed 0 counts as unlisted. A downloaded font must be
// registered before this call, or the fallback text font's height is returned in place of its own.
float SPXFontStateManager::getFontHeight(const std::string& fontName) {
    auto listed = heights_.find(fontName);
    if (listed != heights_.end() && listed->second != 0) return listed->second;
    std::shared_ptr<const platform::graphics::Font> font = platform::graphics::Font::fontWithName(fontName, 22);
    if (!font) font = UIFontSPXAdditions::normalTextFontOfSize(22);
    return font->lineHeight();
}

// Each call overwrites the flag with its own answer, so it reflects the latest font checked.
bool SPXFontStateManager::checkNewMarkStatus_lastCheckedNewMarkDate(std::optional<Date> newMarkDate,
                                                                   std::optional<Date> lastCheckedNewMarkDate) {
    isFontExistNew_ = SPXStateManager::checkNewMarkStatus_lastCheckedNewMarkDate(newMarkDate, lastCheckedNewMarkDate);
    return isFontExistNew_;
}
