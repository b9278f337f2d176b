// SPXImageFilterHelper: the engine over still photos for the editor: full-size filtering of the
// photo on one queue (newest request wins, progress HUD only for work past 0.5 s), thumbnails of
// every look from one small picture on another, cached by filter id (emptied by a new thumbnail
// source and by every memory warning). Rows are positions in the catalogue's displayed list.
//
// Each job fills its own record from the row, the manual values and a copy of the effect, all
// read on the main thread when the job is queued: the catalogue (its displayed list and its
// looks' patterns) belongs to the main thread, and a job renders the look it was asked for even
// when the order editor changes the list before the job runs. The engine serialises its still
// runs, so both queues share one engine. Public calls, the completions, the HUD and the picker
// updates are on the main thread.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "editkit/SPXImageFilterEffect.h"
#include "filters/FilterFioroParam.h"
#include "filters/SPXFilterHelper.h"
#include "platform/foundation/Cache.h"
#include "platform/foundation/NotificationCenter.h"

class FilterFioro;
class RastelPicture;
class SPXFilterManager;
class SPXFilterManualRecord;
namespace platform::dispatch {
class OperationQueue;
}

class SPXImageFilterHelper : public SPXFilterHelper, public platform::foundation::Object {
public:
    using CGSize = platform::graphics::Size;

    // What the helper asks of the catalogue: the displayed rows (filter id and pattern) and the
    // manual values kept per filter id (brightness, contrast, saturation -100..100; opacity 0-100).
    struct Row {
        int filterID = 0;
        int patternId = 0;
    };
    struct ManualValues {
        float brightness = 0, contrast = 0, saturation = 0;
        int opacity = 100;
    };
    class Catalogue {
    public:
        virtual ~Catalogue() = default;
        virtual int numberOfFilters() const = 0;
        virtual std::optional<Row> filterModelAtIndex(int row) const = 0;
        virtual ManualValues manualValuesForFilterID(int filterId) const = 0;
        // The record the values come from from now on (a catalogue without one ignores it).
        virtual void setManualRecord(const std::shared_ptr<SPXFilterManualRecord>& record) { (void)record; }
    };
    using ImageCompletion = std::function<void(const std::shared_ptr<Image>&)>;
    // The catalogue's displayed list and its manual record (both held weakly). A filter without
    // a kept opacity shows its full look.
    static std::shared_ptr<Catalogue> catalogueWithFilterManager(const std::shared_ptr<SPXFilterManager>& manager,
                                                                 const std::shared_ptr<SPXFilterManualRecord>& record);

    // init / initWithFilterManager:
    explicit SPXImageFilterHelper(std::shared_ptr<Catalogue> catalogue = nullptr);
    ~SPXImageFilterHelper() override;
    // The memory-warning observer (holding the helper weakly); call once after make_shared.
    void initialSettings();

    // ---- Sources ----
    void setOriginalImage(const std::shared_ptr<Image>& image);
    void setResolutionlImage(const std::shared_ptr<Image>& image);
    void clearOriginalHelper();
    // Drops the source once the renders already queued have run (a render queued just before
    // still finds its source); a render queued meanwhile cancels the drop.
    void clearOriginalCache();
    // The filter tool's manual record (held weakly by the catalogue); nil keeps no values.
    void setManualRecord(const std::shared_ptr<SPXFilterManualRecord>& record);
    // The working photo's size in pixels, as the filter tool last reported it.
    CGSize originalImageSize() const;
    void setOriginalImageSize(CGSize size);
    std::shared_ptr<Image> originalImage() const;
    // Resizes to thumbSize at scale min(screen scale, 2), empties the thumbnail cache and makes
    // the thumbnail picture.
    void setThumbnailImage(const std::shared_ptr<Image>& image);
    // thumbSize: 65 x 65 for a square or no image, else the longer side 65 and the shorter
    // scaled plus 1.2.
    void changeImageMode(const std::shared_ptr<Image>& image);
    CGSize thumbSize() const { return thumbSize_; }
    std::shared_ptr<SPXImageFilterEffect> filterEffects() const;
    void setFilterEffects(std::shared_ptr<SPXImageFilterEffect> effects);

    // ---- Values and records ----
    // [brightness, contrast, saturation, opacity] of the row's filter: a missing brightness,
    // contrast or saturation reads 0, a missing opacity 100 (full strength); a missing row all 0.
    std::vector<float> getFilterDetailsForSelectedRow(int row) const;
    // The record of one job.
    _tFiterFioroParam filterParamFor(int patternId, int brightness, int contrast, int saturation, int opacity,
                                     const std::shared_ptr<SPXImageFilterEffect>& effect) const;

    // ---- Synchronous filtering ----
    // The calls by row position read the catalogue and belong to the main thread; the others, on
    // a look already read, run on any thread.
    std::shared_ptr<Image> applyFilterWithFilterID_patternID_sourceImage(int filterId, int patternId,
                                                                         const std::shared_ptr<Image>& image,
                                                                         int brightness, int contrast, int saturation,
                                                                         int opacity,
                                                                         const std::shared_ptr<SPXImageFilterEffect>& effect);
    std::shared_ptr<Image> applyFilterWithFilterID_patternID_sourceImagePicture(
        int filterId, int patternId, const std::shared_ptr<RastelPicture>& picture, int brightness, int contrast,
        int saturation, int opacity, const std::shared_ptr<SPXImageFilterEffect>& effect);
    std::shared_ptr<Image> applyFilterWithIndex(int row, int brightness, int contrast, int saturation, int opacity,
                                                const std::shared_ptr<SPXImageFilterEffect>& effect);
    std::shared_ptr<Image> applyThumbnailFilterWithIndex(int row, int brightness, int contrast, int saturation,
                                                         int opacity, const std::shared_ptr<SPXImageFilterEffect>& effect);
    // The same for a look already read: queued jobs are handed their look, so the image is made
    // and stored for the look asked for even when the displayed list changes meanwhile.
    std::shared_ptr<Image> applyFilterWithRow(const Row& entry, int brightness, int contrast, int saturation,
                                              int opacity, const std::shared_ptr<SPXImageFilterEffect>& effect);
    std::shared_ptr<Image> applyThumbnailFilterWithRow(const Row& entry, int brightness, int contrast, int saturation,
                                                       int opacity, const std::shared_ptr<SPXImageFilterEffect>& effect);
    // The look at a displayed position (nullopt out of range); main thread.
    std::optional<Row> rowAtIndex(int row) const { return rowAt(row); }
    std::shared_ptr<Image> applyFilterWithBlur_brightness_source(int blurPower, int brightness,
                                                                 const std::shared_ptr<Image>& image);

    // ---- Queued work (results on the main queue) ----
    // Cancels the queued full-size work and queues this request; a nil result or a cancelled
    // request calls no completion, but the HUD and the touch blocking are undone either way. A
    // request that ran and gave no image calls noImage instead (when given).
    void applyFilterWithIndex_completion(int row, int brightness, int contrast, int saturation, int opacity,
                                         ImageCompletion completion, const std::shared_ptr<Image>& image,
                                         bool showProgress, bool ignoreEvent = false,
                                         std::function<void()> noImage = nullptr);
    void applyFilterWithBlur_brightness_completion(int blurPower, int brightness, ImageCompletion completion);
    // Re-filters one picker thumbnail with the row's kept values; the main queue stores it and
    // calls reload with the row.
    void applyThumbnailAtIndex(int row, std::function<void(int row)> reload);

    // ---- Thumbnail cache ----
    std::shared_ptr<Image> thumbnailImageAtFilterIndex(int row, bool forceLoad = false);
    void setThumbnailForFilterIndex(const std::shared_ptr<Image>& image, int row);
    void setThumbnailForFilterID(const std::shared_ptr<Image>& image, int filterId);

    // The resized, unfiltered thumbnail source (nil before one is set).
    std::shared_ptr<Image> thumbnailImage() const;
    // The serial queue of thumbnail work: picker cells queue their renders here, so full-size
    // renders, which wait for it to drain, never run beside them.
    const std::shared_ptr<platform::dispatch::OperationQueue>& thumbnailOperationQueue() const {
        return thumbnailOperationQueue_;
    }

    void cancelAllOpeations();
    bool waitUntilAllOperationsAreFinished(double timeout = 30);
    const std::shared_ptr<FilterFioro>& filterFioro() const { return filterFioro_; }

    // Where the progress HUD goes (tests watch it): shown over the photo, dismissed.
    static void setProgressPresenterForTesting(std::function<void()> show, std::function<void()> dismiss);

private:
    std::optional<Row> rowAt(int row) const;
    void showFilterProgress();

    std::shared_ptr<Catalogue> catalogue_;
    std::shared_ptr<FilterFioro> filterFioro_;
    std::shared_ptr<platform::dispatch::OperationQueue> operationQueue_;
    std::shared_ptr<platform::dispatch::OperationQueue> thumbnailOperationQueue_;
    platform::foundation::Cache<int, Image> filteredThumbs_;
    platform::foundation::ObserverToken memoryWarningToken_;
    mutable std::mutex lock_;  // original, thumbnail and their picture
    mutable std::mutex effectMutex_;
    std::shared_ptr<SPXImageFilterEffect> filterEffects_ = std::make_shared<SPXImageFilterEffect>();
    std::shared_ptr<Image> originalImage_;
    std::shared_ptr<Image> thumbnailImage_;
    std::shared_ptr<RastelPicture> thumbnailPicture_;
    CGSize thumbSize_{65, 65};
    CGSize originalImageSize_{};
    int performanceDeviceType_ = 0;
};
