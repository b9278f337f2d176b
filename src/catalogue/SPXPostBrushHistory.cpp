#include "catalogue/SPXPostBrushHistory.h"

#include <algorithm>

#include "catalogue/SPXCamBrush.h"
#include "foundation/UIImageSPXAdditions.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PathUtilities.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/Image.h"

using platform::foundation::Array;
using platform::foundation::FileManager;
using platform::foundation::KeyedArchiver;
using platform::foundation::KeyedUnarchiver;
using platform::foundation::UserDefaults;
using platform::foundation::Value;

namespace {

constexpr const char* kStyleArchive = "brush_history.dat";
constexpr const char* kStampArchive = "brush_stamp_history.dat";
constexpr const char* kLastBrushStampIDKey = "kLastBrushStampIDKey";
constexpr std::size_t kMaxStyles = 20;
constexpr std::size_t kMaxStamps = 100;
constexpr float kThumbnailSide = 110;

std::mutex& postBrushHistoryLock() {
    static std::mutex mutex;
    return mutex;
}
std::shared_ptr<SPXPostBrushHistory>& postBrushHistorySlot() {
    static std::shared_ptr<SPXPostBrushHistory> history;
    return history;
}

std::string join(const std::string& folder, const std::string& name) {
    return platform::foundation::stringByAppendingPathComponent(folder, name);
}

Value readArchive(const std::string& path) {
    if (!FileManager::defaultManager().fileExistsAtPath(path)) return Value();
    auto value = KeyedUnarchiver::unarchiveValueWithFile(path);
    if (!value) {
        platform::foundation::log("SPXPostBrushHistory: unreadable " + path + " read as empty");
        return Value();
    }
    return *value;
}

}  // namespace

std::shared_ptr<SPXPostBrushHistory> SPXPostBrushHistory::sharedHistory() {
    std::lock_guard<std::mutex> guard(postBrushHistoryLock());
    if (!postBrushHistorySlot()) postBrushHistorySlot() = std::make_shared<SPXPostBrushHistory>();
    return postBrushHistorySlot();
}

void SPXPostBrushHistory::resetSharedHistoryForTesting() {
    std::lock_guard<std::mutex> guard(postBrushHistoryLock());
    postBrushHistorySlot().reset();
}

void SPXPostBrushHistory::setUserHash(const std::string& userHash) {
    SPXCamBrush::registerClass();
    const std::string folder =
        join(platform::foundation::Sandbox::current().applicationSupport(), "snapora/brush_history/" + userHash);
    FileManager::defaultManager().createDirectoryAtPath(folder, true);
    std::lock_guard<std::mutex> guard(lock_);
    historyDirectory_ = folder;
    styleList_.clear();
    stampList_.clear();
    // The archives are kept in locals: the lists point into them.
    const Value styles = readArchive(join(folder, kStyleArchive));
    const Value stamps = readArchive(join(folder, kStampArchive));
    if (const auto* brushes = styles.asArray()) {
        for (const auto& entry : *brushes) {
            if (auto brush = std::dynamic_pointer_cast<SPXCamBrush>(entry.asObject())) styleList_.push_back(brush);
        }
    }
    if (const auto* ids = stamps.asArray()) {
        for (const auto& id : *ids) {
            if (id.isNumber()) stampList_.push_back(id.integerValue());
        }
    }
    oldStampList_.clear();
    deletedStampList_.clear();
    loaded_ = true;
}

std::string SPXPostBrushHistory::historyDirectory() const {
    std::lock_guard<std::mutex> guard(lock_);
    return historyDirectory_;
}

// ---- Style history ----

void SPXPostBrushHistory::writeStyleArchive() const {
    if (!loaded_) return;
    Array brushes;
    for (const auto& brush : styleList_) brushes.emplace_back(std::static_pointer_cast<platform::foundation::Object>(brush));
    KeyedArchiver::archiveRootObject_toFile(Value(std::move(brushes)), join(historyDirectory_, kStyleArchive));
}

void SPXPostBrushHistory::addBrush(const BrushPtr& brush) {
    std::lock_guard<std::mutex> guard(lock_);
    if (!loaded_ || !brush) return;
    auto same = std::find_if(styleList_.begin(), styleList_.end(),
                             [&](const BrushPtr& listed) { return listed->brushID() == brush->brushID(); });
    if (same != styleList_.end()) styleList_.erase(same);
    if (styleList_.size() >= kMaxStyles) styleList_.pop_back();
    styleList_.insert(styleList_.begin(), brush);
    writeStyleArchive();
}

void SPXPostBrushHistory::removeBrush(const BrushPtr& brush) {
    std::lock_guard<std::mutex> guard(lock_);
    if (!loaded_) return;
    styleList_.erase(std::remove(styleList_.begin(), styleList_.end(), brush), styleList_.end());
    writeStyleArchive();
}

void SPXPostBrushHistory::removeStyleHistory() {
    std::lock_guard<std::mutex> guard(lock_);
    if (!loaded_) return;
    styleList_.clear();
    writeStyleArchive();
}

std::vector<SPXPostBrushHistory::BrushPtr> SPXPostBrushHistory::styleList() const {
    std::lock_guard<std::mutex> guard(lock_);
    return styleList_;
}

// ---- Brush stamps ----

void SPXPostBrushHistory::writeStampArchive() const {
    if (!loaded_) return;
    Array ids;
    for (auto id : stampList_) ids.emplace_back(static_cast<long long>(id));
    KeyedArchiver::archiveRootObject_toFile(Value(std::move(ids)), join(historyDirectory_, kStampArchive));
}

std::optional<std::int64_t> SPXPostBrushHistory::addStampImage(const std::shared_ptr<platform::graphics::Image>& image) {
    // The id is taken and stored first: it is used up whatever follows.
    auto& defaults = UserDefaults::standardUserDefaults();
    if (!defaults.objectForKey(kLastBrushStampIDKey)) {
        defaults.setInteger(400000, kLastBrushStampIDKey);
        defaults.synchronize();
    }
    const std::int64_t stampId = static_cast<std::int32_t>(defaults.integerForKey(kLastBrushStampIDKey)) + 1;
    defaults.setInteger(stampId, kLastBrushStampIDKey);
    defaults.synchronize();

    std::lock_guard<std::mutex> guard(lock_);
    if (!loaded_ || !image) return std::nullopt;
    auto& files = FileManager::defaultManager();
    const auto png = platform::graphics::imagePNGRepresentation(*image);
    auto thumbnail = UIImageSPXAdditions::resizedImageWithContentMode_bounds_interpolationQuality(
        image, UIImageSPXAdditions::ContentModeScaleAspectFill, {kThumbnailSide, kThumbnailSide},
        platform::graphics::InterpolationQuality::High);
    const auto thumbnailPng = thumbnail ? platform::graphics::imagePNGRepresentation(*thumbnail) : std::nullopt;
    const std::string name = std::to_string(stampId);
    if (!png || !files.writeDataAtomically(join(historyDirectory_, name), *png) || !thumbnailPng ||
        !files.writeDataAtomically(join(historyDirectory_, name + "_s"), *thumbnailPng)) {
        platform::foundation::log("SPXPostBrushHistory: brush stamp " + name + " could not be written");
        return std::nullopt;
    }
    if (stampList_.size() >= kMaxStamps) {
        oldStampList_.push_back(stampList_.back());
        stampList_.pop_back();
    }
    stampList_.insert(stampList_.begin(), stampId);
    writeStampArchive();
    return stampId;
}

std::size_t SPXPostBrushHistory::stampListCount() const {
    std::lock_guard<std::mutex> guard(lock_);
    return stampList_.size();
}

std::vector<std::int64_t> SPXPostBrushHistory::stampList() const {
    std::lock_guard<std::mutex> guard(lock_);
    return stampList_;
}

void SPXPostBrushHistory::addStampNumber(std::int64_t stampId) {
    std::lock_guard<std::mutex> guard(lock_);
    if (!loaded_) return;
    auto same = std::find(stampList_.begin(), stampList_.end(), stampId);
    if (same != stampList_.end()) stampList_.erase(same);
    if (stampList_.size() >= kMaxStamps) {
        // The dropped id's files wait for deletion like any other pushed out.
        oldStampList_.push_back(stampList_.back());
        stampList_.pop_back();
    }
    stampList_.insert(stampList_.begin(), stampId);
    writeStampArchive();
}

void SPXPostBrushHistory::removeStamp(std::int64_t stampId) {
    std::lock_guard<std::mutex> guard(lock_);
    if (!loaded_) return;
    stampList_.erase(std::remove(stampList_.begin(), stampList_.end(), stampId), stampList_.end());
    writeStampArchive();
    deletedStampList_.push_back(stampId);
}

void SPXPostBrushHistory::removeStampHistory() {
    std::lock_guard<std::mutex> guard(lock_);
    if (!loaded_) return;
    deletedStampList_.insert(deletedStampList_.end(), stampList_.begin(), stampList_.end());
    stampList_.clear();
    writeStampArchive();
}

void SPXPostBrushHistory::deleteFiles(std::vector<std::int64_t> ids) const {
    auto& files = FileManager::defaultManager();
    for (auto id : ids) {
        files.removeItemAtPath(join(historyDirectory_, std::to_string(id)));
        files.removeItemAtPath(join(historyDirectory_, std::to_string(id) + "_s"));
    }
}

void SPXPostBrushHistory::removeOldImage() {
    std::lock_guard<std::mutex> guard(lock_);
    deleteFiles(std::move(oldStampList_));
    oldStampList_.clear();
}

void SPXPostBrushHistory::removeStampsDeletedFromHistory() {
    std::lock_guard<std::mutex> guard(lock_);
    if (deletedStampList_.empty()) return;
    deleteFiles(std::move(deletedStampList_));
    deletedStampList_.clear();
}

std::shared_ptr<platform::graphics::Image> SPXPostBrushHistory::stampThumbnail(std::int64_t stampId) const {
    const std::string folder = historyDirectory();
    if (folder.empty()) return nullptr;
    return platform::graphics::Image::imageWithContentsOfFile(join(folder, std::to_string(stampId) + "_s"));
}

std::shared_ptr<platform::graphics::Image> SPXPostBrushHistory::stampOriginal(std::int64_t stampId) const {
    const std::string folder = historyDirectory();
    if (folder.empty()) return nullptr;
    return platform::graphics::Image::imageWithContentsOfFile(join(folder, std::to_string(stampId)));
}
