// KXTakePhotoDataSource: the crop data source for a photo the host has just taken: the asset
// shows the image scaled to at most 1280 pixels on its longer side while the temporary files keep
// it whole; going, it deletes the file as handed in and, unless usingRedesign, the edited file.
// Main thread.
// Tests: tests/gallery/legacy/KXRecordsTest.cpp
#pragma once

#include "gallery/legacy/KXCropPhotoDataSource.h"

class KXTakePhotoDataSource : public KXCropPhotoDataSource {
public:
    explicit KXTakePhotoDataSource(const ImagePtr& image);
    ~KXTakePhotoDataSource() override;

    const std::shared_ptr<KXAsset>& asset() const { return cropAsset_; }
    bool usingRedesign() const { return usingRedesign_; }
    void setUsingRedesign(bool flag) { usingRedesign_ = flag; }

protected:
    ImagePtr displayedImage(const ImagePtr& image) const override;

private:
    bool usingRedesign_ = false;
};
