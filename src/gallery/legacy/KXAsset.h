// KXAsset: one photo of the older assets library as the older picker hands it out: the library
// asset, its URL, the album it was picked from and the images set on it. A plain record.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Object.h"
#include "platform/foundation/URL.h"
#include "platform/graphics/Image.h"
#include "platform/photos/AssetsLibraryAsset.h"

class KXAsset : public platform::foundation::Object {
public:
    using ImagePtr = std::shared_ptr<platform::graphics::Image>;

    std::string className() const override { return "KXAsset"; }

    const std::shared_ptr<platform::photos::AssetsLibraryAsset>& originalAsset() const { return originalAsset_; }
    void setOriginalAsset(std::shared_ptr<platform::photos::AssetsLibraryAsset> asset) { originalAsset_ = std::move(asset); }
    const std::optional<platform::foundation::URL>& URL() const { return url_; }
    void setURL(std::optional<platform::foundation::URL> url) { url_ = std::move(url); }
    const std::optional<std::string>& groupPersistID() const { return groupPersistID_; }
    void setGroupPersistID(std::optional<std::string> id) { groupPersistID_ = std::move(id); }
    const ImagePtr& thumbnail() const { return thumbnail_; }
    void setThumbnail(ImagePtr image) { thumbnail_ = std::move(image); }
    const ImagePtr& fullScreenImage() const { return fullScreenImage_; }
    void setFullScreenImage(ImagePtr image) { fullScreenImage_ = std::move(image); }

private:
    std::shared_ptr<platform::photos::AssetsLibraryAsset> originalAsset_;
    std::optional<platform::foundation::URL> url_;
    std::optional<std::string> groupPersistID_;
    ImagePtr thumbnail_;
    ImagePtr fullScreenImage_;
};
