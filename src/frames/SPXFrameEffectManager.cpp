/*
 * Holds four edited values per frame name in memory, in the order hue, saturation, transparency,
 * brightness, and keeps them in a property list under Documents. Updates touch memory only and
 * note the name in changed_. Saving rereads the file, lays just the noted names over it and writes
 * the result, so several managers can share one file. Lookups for a frame without stored values
 * fall back on its catalogue transparency.
 */
#include "frames/SPXFrameEffectManager.h"

#include <cmath>

#include "catalogue/SPXCamFrameModels.h"
#include "catalogue/SPXFrameSectionStateManager.h"
#include "catalogue/SPXPostDecoList.h"
#include "filters/SPXImageManualHelper.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PathUtilities.h"
#include "platform/foundation/PropertyListSerialization.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/Value.h"

using platform::foundation::Array;
using platform::foundation::Dictionary;
using platform::foundation::Value;

namespace {

// The folder is created on saving, so before the first save readFile() finds no file and returns
// an empty map.
std::string folderPath() {
    return platform::foundation::stringByAppendingPathComponent(platform::foundation::Sandbox::current().documents(),
                                                                "frame_detail_info");
}

// Four numbers, or nothing.
std::optional<SPXFrameEffectManager::Values> valuesFrom(const Value& value) {
    const Array* array = value.asArray();
    if (!array || array->size() != 4) return std::nullopt;
    SPXFrameEffectManager::Values values{};
    for (std::size_t i = 0; i < 4; ++i) {
        const Value& element = (*array)[i];
        // A property list may hold a whole number as an integer, so both kinds are accepted. One
        // element of another kind rejects the entry, so a half-read set is never used.
        if (!element.isInteger() && !element.isReal()) return std::nullopt;
        values[i] = element.floatValue();
    }
    return values;
}

// Widening a float to double is exact, so storing alone doesn't alter a value.
Value valueOf(const SPXFrameEffectManager::Values& values) {
    Array array;
    for (float v : values) array.push_back(Value(static_cast<double>(v)));
    return Value(std::move(array));
}

// A missing or unreadable file gives an empty map, not an error. A malformed entry is skipped
// while the others are kept, and the next save then writes the file without it.
std::map<std::string, SPXFrameEffectManager::Values> readFile() {
    std::map<std::string, SPXFrameEffectManager::Values> read;
    const auto root = platform::foundation::PropertyListSerialization::dictionaryWithContentsOfFile(SPXFrameEffectManager::effectFilePath());
    if (!root) return read;
    for (const auto& [name, value] : *root)
        if (auto values = valuesFrom(value)) read[name] = *values;
    return read;
}

float catalogueTransparency(const std::optional<std::string>& name) {
    if (!name) return 0;
    auto frame = SPXCamFrameListV4::getFrameWithName(*name);
    return frame ? static_cast<float>(frame->transparency) : 0.0f;
}

}  // namespace

SPXFrameEffectManager::SPXFrameEffectManager() : manualHelper_(std::make_shared<SPXImageManualHelper>()) {
    loadFrameEffectValues();
}

SPXFrameEffectManager::~SPXFrameEffectManager() = default;

std::string SPXFrameEffectManager::effectFilePath() {
    return platform::foundation::stringByAppendingPathComponent(folderPath(), "frame_detail_info.plist");
}

// Transparency runs opposite to alpha: 0 gives 1, 30 gives 0.7, and 45.9 is cut to 45 and gives
// 0.55. Values outside 0 to 100 are not clamped.
float SPXFrameEffectManager::alphaForTransparency(float transparency) {
    return (100.0f - std::trunc(transparency)) / 100.0f;
}

// Replaces everything in memory, so edits not yet saved are lost. The answer is true even when
// there was no file.
bool SPXFrameEffectManager::loadFrameEffectValues() {
    frameEffectValues_ = readFile();
    changed_.clear();
    return true;
}

bool SPXFrameEffectManager::saveFrameEffectValues() {
    // Covers the whole read, merge and write, so that two saves under this lock can't interleave
    // and drop each other's entries.
    std::lock_guard lock(saveLock_);
    platform::foundation::Error error;
    if (!platform::foundation::FileManager::defaultManager().createDirectoryAtPath(folderPath(), true, &error)) {
        platform::foundation::log("saveFrameEffectValues - create dir error = " + error.localizedDescription());
        return false;
    }
    // What another owner saved meanwhile stays; this store's changes go over it.
    auto merged = readFile();
    // With A and B in the file and only B edited here, A is written back as the file has it, even
    // if this manager's copy of A is older.
    for (const auto& name : changed_) {
        const auto found = frameEffectValues_.find(name);
        if (found != frameEffectValues_.end()) merged[name] = found->second;
    }
    Dictionary root;
    for (const auto& [name, values] : merged) root[name] = valueOf(values);
    // An atomic write leaves the old file whole if it fails. changed_ is cleared only after
    // success, so the same names go out with the next save.
    if (!platform::foundation::PropertyListSerialization::writeToFile_atomically(Value(std::move(root)), effectFilePath(), true))
        return false;
    // Takes in names that came from the file but doesn't overwrite values already in memory; those
    // are refreshed by loadFrameEffectValues().
    for (const auto& [name, values] : merged) frameEffectValues_.try_emplace(name, values);
    changed_.clear();
    return true;
}

SPXFrameEffectManager::Values SPXFrameEffectManager::effectAtName(const std::optional<std::string>& name) const {
    if (name)
        if (const auto found = frameEffectValues_.find(*name); found != frameEffectValues_.end()) return found->second;
    return Values{0, 0, catalogueTransparency(name), 0};
}

float SPXFrameEffectManager::transparencyAtName(const std::optional<std::string>& name) const {
    if (name)
        if (const auto found = frameEffectValues_.find(*name); found != frameEffectValues_.end()) return found->second[kTransparency];
    return catalogueTransparency(name);
}

// Reaches the file only at the next save, and only because the name is noted in changed_.
void SPXFrameEffectManager::updateEffectAtName_withValues(const std::string& name, const Values& values) {
    frameEffectValues_[name] = values;
    changed_.insert(name);
}

// Empties memory but not the file. With nothing noted as changed, a later save writes the file's
// entries back and brings them into memory again.
void SPXFrameEffectManager::reset() {
    frameEffectValues_.clear();
    changed_.clear();
}

// Compares whole parts with zero, not with the frame's defaults: 0.9 counts as nothing, while a
// stored {0, 0, 30, 0} counts as an effect even if 30 is the frame's own transparency.
bool SPXFrameEffectManager::hasEffect(const std::optional<std::string>& name) const {
    if (!name) return false;
    const auto found = frameEffectValues_.find(*name);
    if (found == frameEffectValues_.end()) return false;
    for (float v : found->second)
        if (std::trunc(v) != 0) return true;
    return false;
}

// Applies the three colour values only; transparency is left to whoever draws the picture. A frame
// without stored values goes through the helper with zeros. The manager's one helper is reused, so
// each call replaces its original picture.
SPXFrameEffectManager::ImagePtr SPXFrameEffectManager::applyEffect_atName(const ImagePtr& image,
                                                                          const std::optional<std::string>& name) {
    Values values{0, 0, 0, 0};
    if (name)
        if (const auto found = frameEffectValues_.find(*name); found != frameEffectValues_.end()) values = found->second;
    manualHelper_->setOriginalImage(image);
    return manualHelper_->applyBrightness_hue_saturation(static_cast<std::int32_t>(values[kBrightness]),
                                                         static_cast<std::int32_t>(values[kHue]),
                                                         static_cast<std::int32_t>(values[kSaturation]));
}

// Puts the frames of one pack back to their defaults. Where the frame list comes from depends on
// downloadType: 0 uses the pack's own list at once, 1 the detail info, and others the pack's list,
// the last two only for a downloaded pack.
void SPXFrameEffectManager::removeSection_section(int, std::int64_t sectionId) {
    if (sectionId == -1 || sectionId == -2) return;
    auto store = SPXPostDecoList::sharedObject();
    auto states = SPXFrameSectionStateManager::sharedObject();
    bool changed = false;
    for (const auto& category : store->frameCategoryArray()) {
        if (!category) continue;
        for (const auto& section : category->sectionList) {
            if (!section || section->sectionId != sectionId) continue;
            SPXCamFrameSection::FrameList frames;
            if (section->downloadType == 0) {
                if (section->frameList) frames = *section->frameList;
            } else {
                auto state = states->sectionStateInfo(section->sectionId);
                // Such a pack is skipped unless its state still says downloaded, so this must be
                // called before that state is cleared.
                if (!state || state->downloadStatus != SPXSectionDownloadStatusDownloaded || state->isWaitingForConfirmation()) continue;
                if (section->downloadType == 1) {
                    if (auto detail = store->frameSectionDetailInfo(section->sectionId)) frames = detail->frameList;
                } else if (section->frameList) {
                    frames = *section->frameList;
                }
            }
            for (const auto& frame : frames) {
                // Frames without a stored entry already fall back on the catalogue and need none
                // written.
                if (!frame || !frame->name || !frameEffectValues_.count(*frame->name)) continue;
                // The defaults are written over the entry instead of erasing it. A save merges
                // over the file, so an erased name would survive there and come back into memory.
                updateEffectAtName_withValues(*frame->name, Values{0, 0, static_cast<float>(frame->transparency), 0});
                changed = true;
            }
        }
    }
    // One write covers all the frames, and none happens when no frame had stored values.
    if (changed) saveFrameEffectValues();
}
