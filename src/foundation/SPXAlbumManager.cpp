/*
 * Keeps one shared album manager that hands out an assets library, an image metadata helper, a
 * weakly held delegate and the saving flags. A global mutex guards the creation of the instance,
 * and a second one in each object guards its fields; an accessor holds that lock just for its own
 * read or write. The metadata calls are forwarded to the helper, which may be null. Background
 * notifications arrive through an observer registered after construction.
 */
#include "foundation/SPXAlbumManager.h"

#include "foundation/SPXImageMetadataHelper.h"
#include "platform/photos/AssetsLibrary.h"

namespace {

std::mutex gSharedMutex;
std::shared_ptr<SPXAlbumManager> gShared;

}  // namespace

std::shared_ptr<SPXAlbumManager> SPXAlbumManager::getSharedInstance() {
    // The mutex is not recursive and stays held through construction and registration, so neither
    // step may call getSharedInstance itself.
    std::lock_guard lock(gSharedMutex);
    if (!gShared) {
        gShared = std::shared_ptr<SPXAlbumManager>(new SPXAlbumManager());
        // Registration needs weak_from_this, which is empty until a shared_ptr owns the object, so
        // it cannot move into the constructor.
        gShared->observeBackground();
    }
    return gShared;
}

std::shared_ptr<SPXAlbumManager> SPXAlbumManager::allocWithZone(void*) {
    return getSharedInstance();
}

std::shared_ptr<SPXAlbumManager> SPXAlbumManager::copyWithZone(void*) {
    // A copy is the same object, not a second manager; the zone is ignored.
    return std::static_pointer_cast<SPXAlbumManager>(shared_from_this());
}

void SPXAlbumManager::resetForTesting() {
    std::lock_guard lock(gSharedMutex);
    // Holders of the old manager keep it alive with its state; the next getSharedInstance builds a
    // new one.
    gShared.reset();
}

SPXAlbumManager::SPXAlbumManager()
    : imageMetadataHelper_(std::make_shared<SPXImageMetadataHelper>()),
      assetsLibrary_(std::make_shared<platform::photos::AssetsLibrary>()) {}

SPXAlbumManager::~SPXAlbumManager() = default;

void SPXAlbumManager::observeBackground() {
    std::weak_ptr<platform::foundation::Object> weakSelf = weak_from_this();
    backgroundObserver_ = platform::foundation::NotificationCenter::defaultCenter().addObserver(
        kApplicationDidEnterBackgroundNotification, nullptr, [weakSelf](const platform::foundation::Notification& n) {
            // The strong reference lasts for the call, so the manager cannot be destroyed halfway;
            // a manager already gone is skipped.
            if (auto self = std::static_pointer_cast<SPXAlbumManager>(weakSelf.lock())) self->applicationDidEnterBackground(n);
        });
}

std::shared_ptr<platform::photos::AssetsLibrary> SPXAlbumManager::assetsLibrary() {
    std::lock_guard lock(mutex_);
    // Reached after setAssetsLibrary(nullptr). Creating the library under the lock gives threads
    // that arrive together the same one.
    if (!assetsLibrary_) assetsLibrary_ = std::make_shared<platform::photos::AssetsLibrary>();
    return assetsLibrary_;
}

void SPXAlbumManager::setAssetsLibrary(std::shared_ptr<platform::photos::AssetsLibrary> library) {
    std::lock_guard lock(mutex_);
    assetsLibrary_ = std::move(library);
}

std::shared_ptr<SPXImageMetadataHelper> SPXAlbumManager::imageMetadataHelper() const {
    std::lock_guard lock(mutex_);
    return imageMetadataHelper_;
}

void SPXAlbumManager::setImageMetadataHelper(std::shared_ptr<SPXImageMetadataHelper> helper) {
    std::lock_guard lock(mutex_);
    imageMetadataHelper_ = std::move(helper);
}

std::shared_ptr<SPXAlbumManagerDelegate> SPXAlbumManager::albumManagerDelegate() const {
    std::lock_guard lock(mutex_);
    // Null once the delegate has been destroyed, so callers must check the result.
    return albumManagerDelegate_.lock();
}

void SPXAlbumManager::setAlbumManagerDelegate(const std::shared_ptr<SPXAlbumManagerDelegate>& delegate) {
    std::lock_guard lock(mutex_);
    albumManagerDelegate_ = delegate;
}

bool SPXAlbumManager::isSaving() const {
    std::lock_guard lock(mutex_);
    return isSaving_;
}

void SPXAlbumManager::setIsSaving(bool saving) {
    std::lock_guard lock(mutex_);
    isSaving_ = saving;
}

bool SPXAlbumManager::isStopRequested() const {
    std::lock_guard lock(mutex_);
    return isStopRequested_;
}

void SPXAlbumManager::setIsStopRequested(bool requested) {
    std::lock_guard lock(mutex_);
    isStopRequested_ = requested;
}

unsigned long SPXAlbumManager::bgTaskID() const {
    std::lock_guard lock(mutex_);
    return bgTaskID_;
}

void SPXAlbumManager::promptAssetPermission() {
    // Both blocks are null because the groups are not wanted: on iOS, access to the library is
    // what makes the system ask for permission.
    assetsLibrary()->enumerateGroupsWithTypes_usingBlock_failureBlock(platform::photos::kAssetsGroupAlbum, nullptr,
                                                                      nullptr);
}

void SPXAlbumManager::initializeImageMetadata() {
    // The helper is fetched under the lock but called after its release, so a concurrent
    // setImageMetadataHelper neither waits for the work nor destroys the helper during it.
    if (auto helper = imageMetadataHelper()) helper->initializeImageMetadata();
}

void SPXAlbumManager::extractImageMetadataFromMetadata(const std::optional<Dictionary>& metadata) {
    if (auto helper = imageMetadataHelper()) helper->extractImageMetadataFromMetadata(metadata);
}

SPXAlbumManager::Dictionary SPXAlbumManager::imageMetaDataFromOriginalImageMetaData() {
    auto helper = imageMetadataHelper();
    return helper ? helper->imageMetaDataFromOriginalImageMetaData() : Dictionary{};
}

SPXAlbumManager::Dictionary SPXAlbumManager::extractImageMetadataFromSampleBuffer(
    const std::shared_ptr<const platform::capture::SampleBuffer>& sampleBuffer) {
    auto helper = imageMetadataHelper();
    return helper ? helper->extractImageMetadataFromSampleBuffer(sampleBuffer) : Dictionary{};
}

void SPXAlbumManager::applicationDidEnterBackground(const platform::foundation::Notification&) {
    // Asks the current shared instance, not this object; the two differ when an older manager
    // outlives resetForTesting. The accessors used next lock for themselves, so mutex_ must not be
    // held here.
    auto shared = getSharedInstance();
    if (!shared->isSaving() || shared->bgTaskID() != kInvalidBackgroundTask) return;
    // A background task would begin here when the application object offers them; the
    // platform's application object offers none, so nothing more happens.
}

void SPXAlbumManager::stopBackgroundTask() {
    std::lock_guard lock(mutex_);
    if (bgTaskID_ == kInvalidBackgroundTask) return;
    bgTaskID_ = kInvalidBackgroundTask;
}
