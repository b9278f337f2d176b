// A folder library for the older picker's tests: photos with EXIF dates in the camera roll and
// in albums, a recording picker delegate, and waits on the main loop.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "gallery/legacy/KXImagePickerController.h"
#include "gallery/legacy/KXImagePickerDelegate.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/photos/PhotoFixtures.h"
#include "platform/photos/PhotoStore.h"
#include "support/Waits.h"

namespace legacytest {

// "yyyy:MM:dd HH:mm:ss" as EXIF writes it.
inline void writePhoto(const std::filesystem::path& relative, const std::string& exifDate, int width = 40, int height = 30) {
    // The path is joined to the store's root, so it must be relative: an absolute path would
    // replace the root in the join. The date goes in as given and is not checked for its form.
    snapora::testing::photos::writeBytes(
        platform::photos::PhotoStore::defaultRoot() / relative,
        snapora::testing::photos::makeJpeg(width, height,
                                           platform::foundation::Dictionary{
                                               {"{Exif}", platform::foundation::Dictionary{{"DateTimeOriginal", exifDate}}}}));
}

// Each callback appends to a public list or bumps a counter and nothing resets them, so a delegate
// shared by two pickers shows their sum.
class RecordingPickerDelegate : public KXImagePickerDelegate {
public:
    void kxImagePickerController_didFinishPickingMediaWithInfos(KXImagePickerController* picker, const Items& infos) override {
        finished.push_back(infos);
        // Pushed together with the infos, so pickers[i] is the sender of finished[i]. The pointer
        // is not owned and must not be followed once its picker is gone.
        pickers.push_back(picker);
    }
    void kxImagePickerController_shareImage(KXImagePickerController*, const std::shared_ptr<platform::graphics::Image>&) override {
        ++shares;
    }
    void kxImagePickerControllerDidCancel(KXImagePickerController*) override { ++cancels; }
    void kxImagePickerControllerDidReachMaxLimit(KXImagePickerController*) override { ++limits; }
    void kxImagePickerController_didClickWithAreaId_action(KXImagePickerController*, const std::string& area,
                                                           const std::string& action) override {
        clicks.push_back(area + "/" + action);
    }
    // Set ratioAnswer before the picker asks: while it is empty, the delegate reports that it does
    // not take the question.
    bool respondsToShouldSelectAssetForRatio() const override { return ratioAnswer.has_value(); }
    std::optional<bool> kxImagePickerController_shouldSelectAssetForRatio(KXImagePickerController*, float ratio) override {
        // The ratio is noted whatever the answer, so even a refused selection leaves its entry.
        ratios.push_back(ratio);
        return ratioAnswer;
    }

    std::vector<Items> finished;
    std::vector<KXImagePickerController*> pickers;
    std::vector<std::string> clicks;
    std::vector<float> ratios;
    std::optional<bool> ratioAnswer;  // none: the ratio question is not taken
    int shares = 0, cancels = 0, limits = 0;
};

// Spins the main loop and passes its result back, so callers can check that instead of asking done
// again.
inline bool runUntil(const std::function<bool()>& done, double seconds = snapora::testing::kHangLimit) {
    return platform::dispatch::RunLoop::main().runUntil(done, seconds);
}

}  // namespace legacytest
