/*
 * Renders photos and small previews through one filter engine and keeps the finished previews by
 * filter ID. Two queues, each running one job at a time, carry the background work: a queued
 * filter job for the full picture first waits for the preview queue, and a new render request
 * cancels what its own queue still holds. Look and effects are captured when the job is created,
 * and results return through the main queue. lock_ guards the source pictures, while the effect
 * settings have their own mutex. Previews need setThumbnailImage first; full renders need a source
 * picture.
 */
#include "filters/SPXImageFilterHelper.h"

#include <algorithm>

#include "filters/FilterFioro.h"
#include "filters/SPXFilterManager.h"
#include "filters/SPXFilterManualRecord.h"
#include "filters/SPXFilterModel.h"
#include "foundation/SPXUtility.h"
#include "foundation/UIImageSPXAdditions.h"
#include "gpu/RastelContext.h"
#include "gpu/RastelFramebufferCache.h"
#include "gpu/RastelPicture.h"
#include "platform/dispatch/BlockOperation.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/OperationQueue.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "ui/SPXActivityHUD.h"

namespace {

// A replaceable pair of functions for showing and hiding progress, shared by the whole process. An
// empty function means the standard HUD is used for that half.
struct ProgressPresenter {
    std::mutex mutex;
    std::function<void()> show;
    std::function<void()> dismiss;
};

// Allocated once and deliberately not deleted, so a late call during program exit still finds a
// live mutex and live functions.
ProgressPresenter& presenter() {
    static ProgressPresenter* instance = new ProgressPresenter;
    return *instance;
}

void showProgress() {
    std::function<void()> show;
    {
        // The function is copied under the lock and called after it is released. Calling it inside
        // would deadlock if it set a new presenter, because std::mutex cannot be locked twice by
        // one thread.
        std::lock_guard<std::mutex> lock(presenter().mutex);
        show = presenter().show;
    }
    if (show) show();
    else SPXActivityHUD::showInPhotoImage(nullptr);
}

void dismissProgress() {
    std::function<void()> dismiss;
    {
        std::lock_guard<std::mutex> lock(presenter().mutex);
        dismiss = presenter().dismiss;
    }
    // Each half falls back on its own: with a custom show and an empty dismiss, the HUD's dismiss
    // still runs.
    if (dismiss) dismiss();
    else SPXActivityHUD::dismiss();
}

// Posts even when already on the main thread, so the block runs after the current call has
// returned, and blocks posted from one job keep their order.
void onMain(std::function<void()> block) { platform::dispatch::DispatchQueue::main()->async(std::move(block)); }

// Presents the filter manager and the manual record as one catalogue, owning neither. The manager
// pointer is set once in the constructor; the record can be replaced, which is why only the record
// has a mutex.
class ManagerCatalogue : public SPXImageFilterHelper::Catalogue {
public:
    ManagerCatalogue(std::weak_ptr<SPXFilterManager> manager, std::weak_ptr<SPXFilterManualRecord> record)
        : manager_(std::move(manager)), record_(std::move(record)) {}

    int numberOfFilters() const override {
        auto manager = manager_.lock();
        // A manager that is gone counts as zero filters, so rowAt turns down each row and the
        // render methods end without touching the engine.
        return manager ? manager->numberOfFilters() : 0;
    }
    std::optional<SPXImageFilterHelper::Row> filterModelAtIndex(int row) const override {
        auto manager = manager_.lock();
        auto model = manager ? manager->filterModelAtIndex(row) : nullptr;
        if (!model) return std::nullopt;
        // Copies the two numbers out of the model, so a queued job can use them without reaching
        // back into the manager's list.
        return SPXImageFilterHelper::Row{model->filterID(), model->patternId()};
    }
    void setManualRecord(const std::shared_ptr<SPXFilterManualRecord>& record) override {
        std::lock_guard<std::mutex> lock(mutex_);
        record_ = record;
    }
    SPXImageFilterHelper::ManualValues manualValuesForFilterID(int filterId) const override {
        SPXImageFilterHelper::ManualValues values;
        std::shared_ptr<SPXFilterManualRecord> record;
        {
            // The mutex covers the pointer, not the record's contents. The strong reference taken
            // here keeps the record alive for the reads below even if setManualRecord swaps it
            // meanwhile.
            std::lock_guard<std::mutex> lock(mutex_);
            record = record_.lock();
        }
        // Without a live record the result is whatever a new ManualValues holds; the fallbacks
        // below are reached only with a record.
        if (!record) return values;
        // Looks up without inserting. A filter that has no entry reads 0, meaning no manual change
        // for the three values read this way.
        auto read = [filterId](const std::map<int, float>& dictionary) {
            auto found = dictionary.find(filterId);
            return found == dictionary.end() ? 0.0f : found->second;
        };
        values.brightness = read(record->brightnessDic());
        values.contrast = read(record->contrastDic());
        values.saturation = read(record->saturationDic());
        // A filter without an opacity entry reads full strength, not 0: at 0 a chosen filter
        // would render as no filter at all. The record gives every filter its default when it
        // loads, so only a record that never loaded lacks entries.
        values.opacity = record->opacityForFilterID(filterId).value_or(100);
        return values;
    }

private:
    std::weak_ptr<SPXFilterManager> manager_;
    mutable std::mutex mutex_;
    std::weak_ptr<SPXFilterManualRecord> record_;
};

}  // namespace

// The only way to obtain the class above, which is private to this source. The caller has to keep
// the manager and the record alive, because the catalogue holds both weakly.
std::shared_ptr<SPXImageFilterHelper::Catalogue> SPXImageFilterHelper::catalogueWithFilterManager(
    const std::shared_ptr<SPXFilterManager>& manager, const std::shared_ptr<SPXFilterManualRecord>& record) {
    return std::make_shared<ManagerCatalogue>(manager, record);
}

SPXImageFilterHelper::SPXImageFilterHelper(std::shared_ptr<Catalogue> catalogue)
    : catalogue_(std::move(catalogue)),
      filterFioro_(std::make_shared<FilterFioro>()),
      operationQueue_(std::make_shared<platform::dispatch::OperationQueue>()),
      thumbnailOperationQueue_(std::make_shared<platform::dispatch::OperationQueue>()),
      performanceDeviceType_(static_cast<int>(SPXUtility::getDevicePerformanceType())) {
    // One job at a time is a requirement, not just a load limit: a job may replace the source
    // picture and then render from it, and a second job running beside it could swap the picture
    // in between.
    operationQueue_->setMaxConcurrentOperationCount(1);
    thumbnailOperationQueue_->setMaxConcurrentOperationCount(1);
}

SPXImageFilterHelper::~SPXImageFilterHelper() {
    // The delayed progress call is keyed by this object's address. Left pending, it would stay
    // registered under an address that a later object could reuse.
    platform::dispatch::RunLoop::main().cancelPreviousPerformRequests(this);
    // Cancelling comes first, so that only a job already running is worth waiting for. The wait is
    // limited to 30 seconds for each queue.
    operationQueue_->cancelAllOperations();
    (void)operationQueue_->waitUntilAllOperationsAreFinished(30);
    thumbnailOperationQueue_->cancelAllOperations();
    (void)thumbnailOperationQueue_->waitUntilAllOperationsAreFinished(30);
    // Detach the picture's targets before the purge, which drops only framebuffers that nothing
    // has assigned. The picture is null if no thumbnail source was set.
    if (thumbnailPicture_) thumbnailPicture_->removeAllTargets();
    RastelRunOnProcessingQueueSync([] { RastelContext::sharedFramebufferCache()->purgeAllUnassignedFramebuffers(); });
    filteredThumbs_.removeAllObjects();
}

// Separate from the constructor because shared_from_this needs an existing shared owner; call it
// once the helper is held by a shared_ptr.
void SPXImageFilterHelper::initialSettings() {
    std::weak_ptr<SPXImageFilterHelper> weak = std::static_pointer_cast<SPXImageFilterHelper>(
        std::static_pointer_cast<platform::foundation::Object>(shared_from_this()));
    memoryWarningToken_ = platform::foundation::NotificationCenter::defaultCenter().addObserver(
        platform::ui::kUIApplicationDidReceiveMemoryWarningNotification, nullptr,
        [weak](const platform::foundation::Notification&) {
            // Only finished previews are dropped. The source pictures stay, so the previews can be
            // rendered again. The weak capture keeps the observer from prolonging the helper's
            // life.
            if (auto self = weak.lock()) self->filteredThumbs_.removeAllObjects();
        },
        platform::dispatch::DispatchQueue::main());
}

// ---- Sources ----

void SPXImageFilterHelper::setOriginalImage(const std::shared_ptr<Image>& image) {
    std::lock_guard<std::mutex> lock(lock_);
    originalImage_ = image;
}

void SPXImageFilterHelper::setResolutionlImage(const std::shared_ptr<Image>& image) {
    std::lock_guard<std::mutex> lock(lock_);
    // Compares pointers, not pixels: a separate copy of the same picture still replaces the
    // current one.
    if (originalImage_ != image) originalImage_ = image;
}

// With no source picture a later full render returns null, which the queued version reports
// through noImage.
void SPXImageFilterHelper::clearOriginalHelper() { setOriginalImage(nullptr); }

// Clears the source picture only after the jobs already queued have had their chance to use it.
// The waiting happens on a global queue, so the caller is not held up.
void SPXImageFilterHelper::clearOriginalCache() {
    std::weak_ptr<SPXImageFilterHelper> weak = std::static_pointer_cast<SPXImageFilterHelper>(shared_from_this());
    auto queue = operationQueue_;
    platform::dispatch::DispatchQueue::global(platform::dispatch::Priority::High)->async([weak, queue] {
        (void)queue->waitUntilAllOperationsAreFinished(30);
        // Locked after the wait, not before, so waiting up to 30 seconds does not keep the helper
        // alive.
        auto self = weak.lock();
        if (!self) return;
        auto operation = std::make_shared<platform::dispatch::BlockOperation>();
        // The operation owns its block, so capturing it strongly inside that block would form a
        // cycle and neither would be freed. The other queued methods do the same.
        std::weak_ptr<platform::dispatch::BlockOperation> weakOperation = operation;
        operation->addExecutionBlock([weak, weakOperation] {
            auto op = weakOperation.lock();
            // A render request arriving in the meantime cancels this job along with the rest of
            // the queue, and the source picture then stays in place.
            if (op && op->isCancelled()) return;
            if (auto helper = weak.lock()) helper->clearOriginalHelper();
        });
        std::lock_guard<std::mutex> lock(self->lock_);
        queue->addOperation(operation);
    });
}

void SPXImageFilterHelper::setManualRecord(const std::shared_ptr<SPXFilterManualRecord>& record) {
    // Changes where later values are read from. Previews already in the cache are not rendered
    // again by this call.
    if (catalogue_) catalogue_->setManualRecord(record);
}

SPXImageFilterHelper::CGSize SPXImageFilterHelper::originalImageSize() const {
    std::lock_guard<std::mutex> lock(lock_);
    return originalImageSize_;
}

// Kept independently of the picture: setOriginalImage does not update this size.
void SPXImageFilterHelper::setOriginalImageSize(CGSize size) {
    std::lock_guard<std::mutex> lock(lock_);
    originalImageSize_ = size;
}

std::shared_ptr<SPXImageFilterHelper::Image> SPXImageFilterHelper::thumbnailImage() const {
    std::lock_guard<std::mutex> lock(lock_);
    return thumbnailImage_;
}

std::shared_ptr<SPXImageFilterHelper::Image> SPXImageFilterHelper::originalImage() const {
    std::lock_guard<std::mutex> lock(lock_);
    return originalImage_;
}

// Fits the preview into a 65-point box by its longer side. A 4000 x 3000 picture gives 65 wide and
// 3000 / 4000 x 65 + 1.2 = 49.95 high; the same picture upright gives 49.95 x 65.
void SPXImageFilterHelper::changeImageMode(const std::shared_ptr<Image>& image) {
    if (!image) {
        thumbSize_ = {65, 65};
        return;
    }
    const CGSize size = image->size();
    if (size.width > size.height) {
        thumbSize_ = {65, size.height / size.width * 65 + 1.2f};
    } else if (size.width < size.height) {
        thumbSize_ = {size.width / size.height * 65 + 1.2f, 65};
    } else {
        // Also takes a 0 x 0 picture, so neither division above is reached with a zero divisor.
        thumbSize_ = {65, 65};
    }
}

void SPXImageFilterHelper::setThumbnailImage(const std::shared_ptr<Image>& image) {
    // Has to run before the resize, which reads the thumbSize_ set here.
    changeImageMode(image);
    // Capped at 2 to limit the work for each preview: on a 3x screen a 65-point side becomes 130
    // pixels instead of 195.
    const float scale = std::min(platform::ui::Screen::mainScreen()->scale(), 2.0f);
    auto resized = image ? UIImageSPXAdditions::resize_scale(image, thumbSize_, scale) : nullptr;
    // The cached previews were made from the previous picture and are keyed by filter alone, so
    // they would otherwise be returned for the new one.
    filteredThumbs_.removeAllObjects();
    std::lock_guard<std::mutex> lock(lock_);
    thumbnailImage_ = resized;
    // Built once and shared by the preview renders, which then need no conversion of their own. A
    // null image leaves no picture, and preview rendering returns null.
    thumbnailPicture_ = resized ? RastelPicture::initWithCGImage(resized->uprightBitmap()) : nullptr;
}

std::shared_ptr<SPXImageFilterEffect> SPXImageFilterHelper::filterEffects() const {
    std::lock_guard<std::mutex> lock(effectMutex_);
    // Hands out the shared object itself. Code that queues work takes a copy() of it, so that
    // later edits do not reach the job.
    return filterEffects_;
}

void SPXImageFilterHelper::setFilterEffects(std::shared_ptr<SPXImageFilterEffect> effects) {
    std::lock_guard<std::mutex> lock(effectMutex_);
    // Null resets to default effects instead of being stored, because the render methods call
    // copy() on the result without a check.
    filterEffects_ = effects ? std::move(effects) : std::make_shared<SPXImageFilterEffect>();
}

// ---- Values and records ----

std::optional<SPXImageFilterHelper::Row> SPXImageFilterHelper::rowAt(int row) const {
    // Every lookup by row passes through here. With 20 filters, rows 0 to 19 are accepted, while
    // -1 and 20 give nullopt.
    if (!catalogue_ || row < 0 || row >= catalogue_->numberOfFilters()) return std::nullopt;
    return catalogue_->filterModelAtIndex(row);
}

// The order is fixed as brightness, contrast, saturation, opacity, and callers index it by
// position. An unknown row still yields four entries, so those indexes stay valid.
std::vector<float> SPXImageFilterHelper::getFilterDetailsForSelectedRow(int row) const {
    const auto entry = rowAt(row);
    if (!entry) return {0, 0, 0, 0};
    const ManualValues values = catalogue_->manualValuesForFilterID(entry->filterID);
    return {values.brightness, values.contrast, values.saturation, static_cast<float>(values.opacity)};
}

_tFiterFioroParam SPXImageFilterHelper::filterParamFor(int patternId, int brightness, int contrast, int saturation,
                                                       int opacity,
                                                       const std::shared_ptr<SPXImageFilterEffect>& effect) const {
    _tFiterFioroParam param;
    param.performanceDeviceType = performanceDeviceType_;
    // Stands in for a null effect. It is declared at function level because the reference below
    // may refer to it until the method returns.
    const SPXImageFilterEffect none;
    const SPXImageFilterEffect& e = effect ? *effect : none;
    param.outFocusType = e.outFocusingType;
    // Type 0 uses a centre and a radius, type 1 uses two points, and any other type leaves the
    // focus fields at their initial values. Power is scaled from percent: 50 becomes 0.5.
    if (e.outFocusingType == 0) {
        param.outFocusCenter = e.outFocusingCenter;
        param.outFocusRadius = e.outFocusingRadius;
        param.outFocusPower = e.outFocusingPower / 100.0f;
    } else if (e.outFocusingType == 1) {
        // With fewer than two points the end points keep their initial values, which avoids
        // reading past the vector.
        if (e.outFocusingPoints.size() >= 2) {
            param.outFocusPointA = e.outFocusingPoints[0];
            param.outFocusPointB = e.outFocusingPoints[1];
        }
        param.outFocusPower = e.outFocusingPower / 100.0f;
    }
    param.vignetteType = e.vignettingType;
    // Scaled like the focus power, so 30 becomes 0.3. The manual values and the opacity below are
    // passed on unscaled: an opacity of 100 stays 100.
    param.vignettingPower = e.vignettingPower / 100.0f;
    param.brightness = static_cast<float>(brightness);
    param.contrast = static_cast<float>(contrast);
    param.saturation = static_cast<float>(saturation);
    param.filterPower = static_cast<float>(opacity);
    param.patternId = patternId;
    return param;
}

// ---- Synchronous filtering ----

std::shared_ptr<SPXImageFilterHelper::Image> SPXImageFilterHelper::applyFilterWithFilterID_patternID_sourceImage(
    int filterId, int patternId, const std::shared_ptr<Image>& image, int brightness, int contrast, int saturation,
    int opacity, const std::shared_ptr<SPXImageFilterEffect>& effect) {
    const auto param = filterParamFor(patternId, brightness, contrast, saturation, opacity, effect);
    // ID 0 is sent to the engine as 119. The picture variant below makes the same swap, and the
    // two must agree or a preview would differ from the full render. The cache still uses 0 as its
    // key.
    return filterFioro_->applyBaseFioroFilterToImage_filterType_filerParam(image, filterId == 0 ? 119 : filterId, param);
}

std::shared_ptr<SPXImageFilterHelper::Image> SPXImageFilterHelper::applyFilterWithFilterID_patternID_sourceImagePicture(
    int filterId, int patternId, const std::shared_ptr<RastelPicture>& picture, int brightness, int contrast,
    int saturation, int opacity, const std::shared_ptr<SPXImageFilterEffect>& effect) {
    const auto param = filterParamFor(patternId, brightness, contrast, saturation, opacity, effect);
    return filterFioro_->applyBaseFioroFilterToImageWithPicture_filterType_filerParam(picture,
                                                                                     filterId == 0 ? 119 : filterId, param);
}

std::shared_ptr<SPXImageFilterHelper::Image> SPXImageFilterHelper::applyFilterWithIndex(
    int row, int brightness, int contrast, int saturation, int opacity, const std::shared_ptr<SPXImageFilterEffect>& effect) {
    const auto entry = rowAt(row);
    if (!entry) return nullptr;
    return applyFilterWithRow(*entry, brightness, contrast, saturation, opacity, effect);
}

// Takes a look that has already been resolved, so a background job can call it without consulting
// the catalogue.
std::shared_ptr<SPXImageFilterHelper::Image> SPXImageFilterHelper::applyFilterWithRow(
    const Row& entry, int brightness, int contrast, int saturation, int opacity,
    const std::shared_ptr<SPXImageFilterEffect>& effect) {
    // Holds its own reference, so replacing or clearing the source during the render does not
    // release the picture in use.
    auto original = originalImage();
    if (!original) return nullptr;
    return applyFilterWithFilterID_patternID_sourceImage(entry.filterID, entry.patternId, original, brightness, contrast,
                                                         saturation, opacity, effect);
}

std::shared_ptr<SPXImageFilterHelper::Image> SPXImageFilterHelper::applyThumbnailFilterWithIndex(
    int row, int brightness, int contrast, int saturation, int opacity, const std::shared_ptr<SPXImageFilterEffect>& effect) {
    const auto entry = rowAt(row);
    if (!entry) return nullptr;
    return applyThumbnailFilterWithRow(*entry, brightness, contrast, saturation, opacity, effect);
}

std::shared_ptr<SPXImageFilterHelper::Image> SPXImageFilterHelper::applyThumbnailFilterWithRow(
    const Row& entry, int brightness, int contrast, int saturation, int opacity,
    const std::shared_ptr<SPXImageFilterEffect>& effect) {
    std::shared_ptr<RastelPicture> picture;
    {
        // Only the pointer is fetched under the lock. Holding it through the render would block
        // every reader and setter of the source pictures for that long.
        std::lock_guard<std::mutex> lock(lock_);
        picture = thumbnailPicture_;
    }
    if (!picture) return nullptr;
    return applyFilterWithFilterID_patternID_sourceImagePicture(entry.filterID, entry.patternId, picture, brightness,
                                                                contrast, saturation, opacity, effect);
}

std::shared_ptr<SPXImageFilterHelper::Image> SPXImageFilterHelper::applyFilterWithBlur_brightness_source(
    int blurPower, int brightness, const std::shared_ptr<Image>& image) {
    // Uses blur and brightness alone; the catalogue, the kept manual values and the effect
    // settings play no part.
    return filterFioro_->applyBaseFioroFilterToImage_blurPower_brightness(image, static_cast<float>(blurPower),
                                                                         static_cast<float>(brightness));
}

// ---- Queued work ----

void SPXImageFilterHelper::showFilterProgress() { showProgress(); }

// Call on the main thread. If the job runs through uncancelled, either completion or noImage is
// called there, depending on whether a picture was produced; a cancelled job calls neither.
void SPXImageFilterHelper::applyFilterWithIndex_completion(int row, int brightness, int contrast, int saturation,
                                                           int opacity, ImageCompletion completion,
                                                           const std::shared_ptr<Image>& image, bool showProgress,
                                                           bool ignoreEvent, std::function<void()> noImage) {
    const auto effect = filterEffects()->copy();
    // The look is read here, on the main thread: the catalogue's list is the main thread's, and
    // the job renders the look that was asked for even when the order editor changes the list
    // before the job runs.
    const auto entry = rowAt(row);
    // Drops earlier requests so that the newest choice is rendered next. A job already running
    // continues to its end, and its result is discarded by the cancelled test below.
    operationQueue_->cancelAllOperations();
    std::weak_ptr<SPXImageFilterHelper> weak = std::static_pointer_cast<SPXImageFilterHelper>(
        std::static_pointer_cast<platform::foundation::Object>(shared_from_this()));
    auto operation = std::make_shared<platform::dispatch::BlockOperation>();
    std::weak_ptr<platform::dispatch::BlockOperation> weakOperation = operation;
    // Used only as the key for delayed calls and not dereferenced, so the main-thread blocks may
    // still use it after the helper is gone.
    const void* target = this;
    // Members are reached through self. Naming one directly would make the capture take a raw
    // this, which does not keep the helper alive.
    operation->addExecutionBlock([=] {
        auto self = weak.lock();
        if (!self) return;
        (void)self->thumbnailOperationQueue_->waitUntilAllOperationsAreFinished(30);
        // Comes after the early return above, so each begin is matched by the end posted at the
        // bottom of the job.
        if (ignoreEvent) onMain([] { platform::ui::Application::sharedApplication().beginIgnoringInteractionEvents(); });
        if (showProgress) {
            // Shows progress only for slow work. A render of 0.2 seconds ends before the
            // half-second delay and shows nothing. The earlier timer is cancelled first, or two
            // quick requests would leave two pending.
            onMain([weak, target] {
                auto& loop = platform::dispatch::RunLoop::main();
                loop.cancelPreviousPerformRequests(target, "showFilterProgress");
                dismissProgress();
                loop.performAfterDelay(target, "showFilterProgress", [weak] {
                    if (auto helper = weak.lock()) helper->showFilterProgress();
                }, 0.5);
            });
        }
        // Replaced inside the job, not at the call, so the change takes its turn among the
        // renders. The picture remains the source for later requests, even if this render gives
        // nothing.
        if (image) self->setOriginalImage(image);
        const auto result =
            entry ? self->applyFilterWithRow(*entry, brightness, contrast, saturation, opacity, effect) : nullptr;
        auto op = weakOperation.lock();
        // Read after the render, so a cancel that arrived while it was running counts too.
        const bool cancelled = !op || op->isCancelled();
        onMain([=] {
            if (result && !cancelled && completion) completion(result);
            if (!result && !cancelled && noImage) noImage();
            // Runs for cancelled jobs as well; otherwise progress would stay up and interaction
            // would stay blocked. The timer must be cancelled too, or it could fire after the work
            // is over.
            if (showProgress) {
                platform::dispatch::RunLoop::main().cancelPreviousPerformRequests(target, "showFilterProgress");
                dismissProgress();
            }
            if (ignoreEvent) platform::ui::Application::sharedApplication().endIgnoringInteractionEvents();
        });
    });
    operationQueue_->addOperation(operation);
}

// Reports success only: when there is no result, or the job was cancelled, the completion is not
// called.
void SPXImageFilterHelper::applyFilterWithBlur_brightness_completion(int blurPower, int brightness,
                                                                     ImageCompletion completion) {
    operationQueue_->cancelAllOperations();
    std::weak_ptr<SPXImageFilterHelper> weak = std::static_pointer_cast<SPXImageFilterHelper>(
        std::static_pointer_cast<platform::foundation::Object>(shared_from_this()));
    auto operation = std::make_shared<platform::dispatch::BlockOperation>();
    std::weak_ptr<platform::dispatch::BlockOperation> weakOperation = operation;
    operation->addExecutionBlock([=] {
        auto self = weak.lock();
        if (!self) return;
        // The source picture is read when the job runs, so a picture set after the request but
        // before the job starts is the one used.
        auto result = self->applyFilterWithBlur_brightness_source(blurPower, brightness, self->originalImage());
        auto op = weakOperation.lock();
        if (result && op && !op->isCancelled() && completion) onMain([=] { completion(result); });
    });
    operationQueue_->addOperation(operation);
}

void SPXImageFilterHelper::applyThumbnailAtIndex(int row, std::function<void(int row)> reload) {
    const auto effect = filterEffects()->copy();
    // Runs before the row is checked, so even a request for an unknown row cancels waiting
    // previews. Asking for rows 3, 4 and 5 in quick succession may leave only row 5 rendered.
    thumbnailOperationQueue_->cancelAllOperations();
    // The look and its kept values are read here, on the main thread (see above).
    const auto entry = rowAt(row);
    if (!entry) return;
    const auto values = getFilterDetailsForSelectedRow(row);
    std::weak_ptr<SPXImageFilterHelper> weak = std::static_pointer_cast<SPXImageFilterHelper>(
        std::static_pointer_cast<platform::foundation::Object>(shared_from_this()));
    auto operation = std::make_shared<platform::dispatch::BlockOperation>();
    std::weak_ptr<platform::dispatch::BlockOperation> weakOperation = operation;
    operation->addExecutionBlock([=] {
        auto self = weak.lock();
        if (!self) return;
        // The casts cut off fractions, so 12.7 becomes 12. The indexes follow the order set by
        // getFilterDetailsForSelectedRow.
        auto result = self->applyThumbnailFilterWithRow(*entry, static_cast<int>(values[0]), static_cast<int>(values[1]),
                                                        static_cast<int>(values[2]), static_cast<int>(values[3]), effect);
        auto op = weakOperation.lock();
        if (!result || !op || op->isCancelled()) return;
        // Handed over without waiting: the main thread may itself wait for the filter queue.
        onMain([weak, result, row, reload, filterId = entry->filterID] {
            auto helper = weak.lock();
            if (!helper) return;
            // Stored under the filter ID captured with the request, because the row may name
            // another filter by now. It is stored before reload is called, so the reload can find
            // it in the cache.
            helper->setThumbnailForFilterID(result, filterId);
            if (reload) reload(row);
        });
    });
    thumbnailOperationQueue_->addOperation(operation);
}

// ---- Thumbnail cache ----

std::shared_ptr<SPXImageFilterHelper::Image> SPXImageFilterHelper::thumbnailImageAtFilterIndex(int row, bool forceLoad) {
    const auto entry = rowAt(row);
    if (!entry) return nullptr;
    if (auto cached = filteredThumbs_.objectForKey(entry->filterID)) return cached;
    // Without forceLoad this is only a cache lookup, and null means the preview has not been made
    // yet.
    if (!forceLoad) return nullptr;
    const auto values = getFilterDetailsForSelectedRow(row);
    // Renders on the calling thread and does not store the result; a caller that wants to keep it
    // has to pass it to one of the setters below.
    return applyThumbnailFilterWithIndex(row, static_cast<int>(values[0]), static_cast<int>(values[1]),
                                         static_cast<int>(values[2]), static_cast<int>(values[3]), filterEffects()->copy());
}

void SPXImageFilterHelper::setThumbnailForFilterIndex(const std::shared_ptr<Image>& image, int row) {
    // The row is resolved now, not when the picture was rendered. If the order may have changed in
    // between, use the filter ID version.
    const auto entry = rowAt(row);
    if (image && entry) filteredThumbs_.setObject_forKey(image, entry->filterID);
}

void SPXImageFilterHelper::setThumbnailForFilterID(const std::shared_ptr<Image>& image, int filterId) {
    // A null picture is ignored, so a failed render leaves an existing preview in place.
    if (image) filteredThumbs_.setObject_forKey(image, filterId);
}

// Cancels without waiting. A running job finishes its render, and its result is then dropped.
void SPXImageFilterHelper::cancelAllOpeations() {
    operationQueue_->cancelAllOperations();
    thumbnailOperationQueue_->cancelAllOperations();
}

bool SPXImageFilterHelper::waitUntilAllOperationsAreFinished(double timeout) {
    // Waits for the full-picture queue only. Results are posted to the main queue, so a completion
    // may still be pending when this returns, above all if the main thread is the one waiting.
    return operationQueue_->waitUntilAllOperationsAreFinished(timeout);
}

// Affects every helper in the process. Passing two empty functions restores the standard HUD; both
// are replaced under one lock, so a reader sees no half-changed function.
void SPXImageFilterHelper::setProgressPresenterForTesting(std::function<void()> show, std::function<void()> dismiss) {
    std::lock_guard<std::mutex> lock(presenter().mutex);
    presenter().show = std::move(show);
    presenter().dismiss = std::move(dismiss);
}
