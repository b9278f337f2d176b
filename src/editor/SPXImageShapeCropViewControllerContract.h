// SPXImageShapeCropViewController: the shape crop of a photo stamp, and SPXBorderViewController,
// the border step it hands over to; the photo-stamp road reaches both through this header.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/SPXBaseViewController.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"

class SPXBorderViewControllerContract;

// The border step's results: the chosen frame first, then the finished stamp (nil on failure).
class SPXBorderViewControllerDelegate {
public:
    using ImagePtr = std::shared_ptr<platform::graphics::Image>;
    virtual ~SPXBorderViewControllerDelegate() = default;
    virtual void borderViewController_willSaveImageShapeCropFrameAtIndex_frameWidth(
        SPXBorderViewControllerContract* step, std::int32_t index, float width) = 0;
    virtual void borderViewController_didFinishStampImage_withScale(SPXBorderViewControllerContract* step,
                                                                    const ImagePtr& image, float scale) = 0;
};

// What the border step preselects: the frame and width chosen last time.
class SPXBorderViewControllerDataSource {
public:
    virtual ~SPXBorderViewControllerDataSource() = default;
    virtual std::int32_t previousSelectedImageShapeCropFrameIndex() = 0;
    virtual float previousSelectedImageShapeCropFrameWidth() = 0;
};

// The shape crop's delegate is also the border step's delegate and data source.
class SPXImageShapeCropViewControllerDelegate : public SPXBorderViewControllerDelegate,
                                                public SPXBorderViewControllerDataSource {};

class SPXBorderViewControllerContract : public SPXBaseViewController {
public:
    std::string className() const override { return "SPXBorderViewController"; }
};

class SPXImageShapeCropViewControllerContract : public SPXBaseViewController {
public:
    using ImagePtr = std::shared_ptr<platform::graphics::Image>;
    std::string className() const override { return "SPXImageShapeCropViewController"; }

    void setDelegate(const std::shared_ptr<SPXImageShapeCropViewControllerDelegate>& delegate) { delegate_ = delegate; }
    std::shared_ptr<SPXImageShapeCropViewControllerDelegate> delegate() const { return delegate_.lock(); }
    // The picked photo's pixel size.
    virtual void setEditImageSize(platform::graphics::Size size) { editImageSize_ = size; }
    platform::graphics::Size editImageSize() const { return editImageSize_; }
    // The photo to crop (its long side at most 2560 pixels).
    virtual void setOriginalImage(const ImagePtr& image) { originalImage_ = image; }
    const ImagePtr& originalImage() const { return originalImage_; }

    // init
    using Maker = std::function<std::shared_ptr<SPXImageShapeCropViewControllerContract>()>;
    static Maker& maker() {
        static Maker slot;
        return slot;
    }

private:
    std::weak_ptr<SPXImageShapeCropViewControllerDelegate> delegate_;
    platform::graphics::Size editImageSize_;
    ImagePtr originalImage_;
};
