// KXAsset: one photo or movie of the older assets library as the older picker shows and hands
// it out: the library asset, the album it was loaded through, images made on first read (the
// square thumbnail, the aspect-ratio viewer thumbnail with the viewer size, the screen-sized
// image), the selection mark and the edit state (filter index, quarter turns read modulo 4).
// Two records are the same pick when their URLs and album ids are equal.
// Main thread, except setFullScreenImageWithAssetLibrary (the viewer's loading queue).
// Tests: tests/gallery/legacy/KXRecordsTest.cpp
// Left out: the download-progress delegate of records that fetch their picture; no record here
// downloads, so nothing would ever send it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Date.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/URL.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"
#include "platform/photos/AssetsLibraryAsset.h"

class KXAssetsLibrary;

class KXAsset : public platform::foundation::Object {
public:
    using ImagePtr = std::shared_ptr<platform::graphics::Image>;

    std::string className() const override { return "KXAsset"; }

    void setALAsset_groupPersistID(std::shared_ptr<platform::photos::AssetsLibraryAsset> asset,
                                   std::optional<std::string> groupPersistID);

    // Square thumbnail, made from the library asset on first read.
    ImagePtr thumbnail() const;
    void setThumbnail(ImagePtr image) { thumbnail_ = std::move(image); }
    // Aspect-ratio thumbnail for the viewer; fills width and height.
    ImagePtr thumbnailForEnd();
    void setThumbnailForEnd(ImagePtr image) { thumbnailForEnd_ = std::move(image); }
    // The stored URL, else the library asset's (none for a missing or broken asset).
    std::optional<platform::foundation::URL> URL() const;
    void setURL(std::optional<platform::foundation::URL> url) { url_ = std::move(url); }
    std::optional<platform::foundation::Date> savedDate() const;
    void setSavedDate(std::optional<platform::foundation::Date> date) { savedDate_ = date; }
    bool isOriginalAssetBroken() const;
    bool isEdited() const { return filterIndex_ != 0 || rotateCount() != 0; }
    // YES for a record of exactly this class.
    bool isAssetsLibraryAsset() const { return className() == "KXAsset"; }
    // A size in pixels scaled to touch the viewer box (long screen side by long side less 50).
    static platform::graphics::Size fullScreenSizeForSize(platform::graphics::Size size);
    // Loads the screen-sized image when none is held; NO when there is no usable image.
    bool setFullScreenImageWithAssetLibrary(KXAssetsLibrary* library);

    bool selected() const { return selected_; }
    void setSelected(bool flag) { selected_ = flag; }
    bool isValidPlayTime() const { return isValidPlayTime_; }
    void setIsValidPlayTime(bool flag) { isValidPlayTime_ = flag; }
    const std::optional<std::string>& groupPersistID() const { return groupPersistID_; }
    void setGroupPersistID(std::optional<std::string> id) { groupPersistID_ = std::move(id); }
    float width() const { return width_; }
    void setWidth(float width) { width_ = width; }
    float height() const { return height_; }
    void setHeight(float height) { height_ = height; }
    // The library asset and the screen-sized image are also written by the viewer's preload
    // thread (a look-up that finds the photo gone, a finished load), so both are read and
    // written whole, atomically; readers work on the copy they got.
    std::shared_ptr<platform::photos::AssetsLibraryAsset> originalAsset() const { return std::atomic_load(&originalAsset_); }
    void setOriginalAsset(std::shared_ptr<platform::photos::AssetsLibraryAsset> asset) { std::atomic_store(&originalAsset_, std::move(asset)); }
    ImagePtr fullScreenImage() const { return std::atomic_load(&fullScreenImage_); }
    void setFullScreenImage(ImagePtr image) { std::atomic_store(&fullScreenImage_, std::move(image)); }
    std::uint32_t filterIndex() const { return filterIndex_; }
    void setFilterIndex(std::uint32_t index) { filterIndex_ = index; }
    std::uint32_t rotateCount() const { return rotateCount_ % 4; }
    void setRotateCount(std::uint32_t count) { rotateCount_ = count; }

private:
    bool selected_ = false;
    bool isValidPlayTime_ = false;
    mutable ImagePtr thumbnail_;
    ImagePtr thumbnailForEnd_;
    mutable std::optional<platform::foundation::Date> savedDate_;
    mutable std::optional<platform::foundation::URL> url_;
    std::optional<std::string> groupPersistID_;
    float width_ = 0;
    float height_ = 0;
    std::shared_ptr<platform::photos::AssetsLibraryAsset> originalAsset_;
    ImagePtr fullScreenImage_;
    std::uint32_t filterIndex_ = 0;
    std::uint32_t rotateCount_ = 0;
};
