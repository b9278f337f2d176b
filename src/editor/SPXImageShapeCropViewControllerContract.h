// SPXImageShapeCropViewController: the shape crop of a photo stamp or of a free collage photo,
// and SPXBorderViewController, the border step it hands a stamp's cut-out to. The stamp menus
// and the collage reach both through this header; the screens themselves live in editor/crop/.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "ui/SPXBaseViewController.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/Path.h"

class SPXBorderViewControllerContract;
class SPXImageShapeCropViewControllerContract;
class SPXImageShapeMetaData;

// The border step's result: the finished stamp (nil when the cut-out had no visible pixel) and
// the scale it is shown at.
class SPXBorderViewControllerDelegate {
public:
    using ImagePtr = std::shared_ptr<platform::graphics::Image>;
    virtual ~SPXBorderViewControllerDelegate() = default;
    virtual void borderViewController_didFinishStampImage_withScale(SPXBorderViewControllerContract* step,
                                                                    const ImagePtr& image, float scale) = 0;
};

// What the border step preselects (the frame and width chosen last time; 0 = none) and where
// the chosen frame is saved at Done.
class SPXBorderViewControllerDataSource {
public:
    virtual ~SPXBorderViewControllerDataSource() = default;
    virtual std::int32_t previousSelectedImageShapeCropFrameIndex() { return 0; }
    virtual float previousSelectedImageShapeCropFrameWidth() { return 0; }
    virtual void borderViewController_willSaveImageShapeCropFrameAtIndex_frameWidth(
        SPXBorderViewControllerContract* step, std::int32_t index, float width) {
        (void)step, (void)index, (void)width;
    }
};

// The stamp menus' side: the shape crop's delegate is also the border step's delegate and data
// source.
class SPXImageShapeCropViewControllerDelegate : public SPXBorderViewControllerDelegate,
                                                public SPXBorderViewControllerDataSource {};

// The collage's side: the cut-out comes straight back with its crop path (in the cut-out's
// pixels) and the state a later re-crop starts from. The screen does not dismiss itself.
class SPXImageShapeCropCollageDelegate {
public:
    using ImagePtr = std::shared_ptr<platform::graphics::Image>;
    virtual ~SPXImageShapeCropCollageDelegate() = default;
    virtual void cropViewControllerDidFinishCropped_withImage_cropPath_saveMetaInfo(
        SPXImageShapeCropViewControllerContract* screen, const ImagePtr& image, const platform::graphics::Path& cropPath,
        const std::shared_ptr<SPXImageShapeMetaData>& metaData) = 0;
};

class SPXBorderViewControllerContract : public SPXBaseViewController {
public:
    std::string className() const override { return "SPXBorderViewController"; }
};

class SPXImageShapeCropViewControllerContract : public SPXBaseViewController {
public:
    using ImagePtr = std::shared_ptr<platform::graphics::Image>;
    std::string className() const override { return "SPXImageShapeCropViewController"; }

    // One delegate at a time: setting either kind forgets the other.
    void setDelegate(const std::shared_ptr<SPXImageShapeCropViewControllerDelegate>& delegate) {
        delegate_ = delegate;
        collageDelegate_.reset();
    }
    void setDelegate(const std::shared_ptr<SPXImageShapeCropCollageDelegate>& delegate) {
        collageDelegate_ = delegate;
        delegate_.reset();
    }
    std::shared_ptr<SPXImageShapeCropViewControllerDelegate> delegate() const { return delegate_.lock(); }
    std::shared_ptr<SPXImageShapeCropCollageDelegate> collageDelegate() const { return collageDelegate_.lock(); }
    // The size of the image being edited (pixels), which limits the cut-out's size.
    virtual void setEditImageSize(platform::graphics::Size size) { editImageSize_ = size; }
    platform::graphics::Size editImageSize() const { return editImageSize_; }
    // The photo to crop (its long side at most 2560 pixels).
    virtual void setOriginalImage(const ImagePtr& image) { originalImage_ = image; }
    const ImagePtr& originalImage() const { return originalImage_; }
    // Set by the live camera's stamp menu; kept for the creator to read, no effect on the screen.
    void setIsLiveStampMode(bool live) { isLiveStampMode_ = live; }
    bool isLiveStampMode() const { return isLiveStampMode_; }
    // A re-crop starts from this state (read when the view loads).
    void setMetaData(const std::shared_ptr<SPXImageShapeMetaData>& metaData) { metaData_ = metaData; }
    const std::shared_ptr<SPXImageShapeMetaData>& metaData() const { return metaData_; }

    using Maker = std::function<std::shared_ptr<SPXImageShapeCropViewControllerContract>()>;
    static Maker& maker() {
        static Maker slot;
        return slot;
    }

protected:
    ImagePtr originalImage_;

private:
    std::weak_ptr<SPXImageShapeCropViewControllerDelegate> delegate_;
    std::weak_ptr<SPXImageShapeCropCollageDelegate> collageDelegate_;
    platform::graphics::Size editImageSize_;
    bool isLiveStampMode_ = false;
    std::shared_ptr<SPXImageShapeMetaData> metaData_;
};
