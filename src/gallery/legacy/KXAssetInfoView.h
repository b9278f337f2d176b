// KXAssetInfoView: the information panel filled for one photo of the older picker: its title is
// the file name without extension, its rows the file size, the resolution, the EXIF shooting
// date (not with the messenger skin) and the album; below them the location box: with a valid
// place a map (drawn offline as a projected grid, no tiles) with a pin whose bubble names the
// place the geocoder finds ("City, Country", the state in the city's place; an empty name when
// the place has no country; the bare pin after a geocoding error), otherwise the not-available
// text. Pans on the panel stop there. The map's pin is the gallery's address pin.
// Main thread; a geocoder answer after the panel went is dropped.
// Tests: tests/gallery/legacy/KXInfoPanelTest.cpp, KXScreensTest.cpp
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "gallery/legacy/KXPhotoInfoView.h"
#include "platform/system/Geocoder.h"
#include "platform/ui/MapView.h"
#include "platform/ui/PanGestureRecognizer.h"

class KXAsset;

class KXAssetInfoView : public KXPhotoInfoView, public platform::ui::MapViewDelegate {
public:
    static std::shared_ptr<KXAssetInfoView> initWithFrame_asset_groupName_delegate(
        const platform::graphics::Rect& frame, std::shared_ptr<KXAsset> asset, std::optional<std::string> groupName,
        std::weak_ptr<KXPhotoViewController> delegate);
    KXAssetInfoView(const platform::graphics::Rect& frame, std::weak_ptr<KXPhotoViewController> delegate,
                    std::shared_ptr<KXAsset> asset, std::optional<std::string> groupName);
    ~KXAssetInfoView() override;
    std::string className() const override { return "KXAssetInfoView"; }

    // The picker configuration's bundle.
    std::string bundleName() const override;
    void layoutSubviews() override;

    void reverseGeocodeLocation(const platform::system::Location& location);
    void setPlaceMark(const std::shared_ptr<platform::ui::MapPlacemark>& placemark);
    std::shared_ptr<platform::ui::AnnotationView> mapView_viewForAnnotation(
        platform::ui::MapView& mapView, const std::shared_ptr<platform::ui::Annotation>& annotation) override;

    // b <= 1024: "b Bytes"; up to 1048576: whole kilobytes "k KB"; above: "m.mm MB".
    static std::string fileSizeText(long long bytes);
    // "2014:05:03 12:34:56" reads "2014/05/03 12:34:56"; nullopt unless the text splits at " "
    // into exactly a date and a time.
    static std::optional<std::string> dateTextFromExifDate(const std::string& exifDate);
    // "City, Country" (the state when there is no city), "" without a country.
    static std::string placeText(const platform::foundation::Dictionary& address, const std::string& country);

    const std::shared_ptr<KXAsset>& asset() const { return asset_; }
    const std::shared_ptr<platform::ui::ImageView>& locationBgImageView() const { return locationBgImageView_; }
    const std::shared_ptr<platform::ui::Label>& locationValueLabel() const { return locationValueLabel_; }
    const std::shared_ptr<platform::ui::MapView>& mapView() const { return mapView_; }

private:
    void build();
    void resetTitle();
    void addDefaultInfoRows();
    void addLocationRow();
    std::string text(const std::string& key) const;

    std::shared_ptr<KXAsset> asset_;
    std::optional<std::string> groupName_;
    std::shared_ptr<platform::ui::PanGestureRecognizer> panGesture_;
    std::shared_ptr<platform::ui::MapView> mapView_;
    std::shared_ptr<platform::ui::Label> locationValueLabel_;
    std::shared_ptr<platform::ui::ImageView> locationBgImageView_;
    std::shared_ptr<platform::system::Geocoder> geocoder_;
};
