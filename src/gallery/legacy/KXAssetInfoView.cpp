/*
 * Fills the viewer's info panel for one photo: title, size, resolution, date and album, and below
 * them a location box unless isVomoConfigLoaded() holds. The factory constructs the panel and then
 * builds it in one pass from the asset's representation. For a photo with a valid coordinate a
 * geocoder request goes out, and its answer comes back later through setPlaceMark, which adds the
 * map and the place name. layoutSubviews then fits the box and the scroll content to the map.
 */
#include "gallery/legacy/KXAssetInfoView.h"

#include <algorithm>
#include <cstdio>

#include "gallery/SPXGalleryAssetInfoView.h"
#include "gallery/SPXSkinManager+Gallery.h"
#include "gallery/legacy/KXAsset.h"
#include "gallery/legacy/KXAssetsLibrary.h"
#include "gallery/legacy/KXConfig.h"
#include "gallery/legacy/KXLogger.h"
#include "gallery/legacy/KXPhotoViewController.h"
#include "gallery/legacy/KXUtility.h"
#include "platform/graphics/ImageMetadata.h"
#include "platform/photos/AssetRepresentation.h"
#include "platform/photos/AssetsLibraryAsset.h"

using platform::graphics::Rect;
using platform::foundation::Dictionary;

namespace {

// A missing entry reads as an empty string, so callers have one case to test for absent data.
std::string stringEntry(const Dictionary& dictionary, const char* key) {
    auto it = dictionary.find(key);
    return it == dictionary.end() ? std::string() : it->second.stringValue();
}

}  // namespace

// Building is a separate step because it uses weak_from_this and shared_from_this, which work only
// once make_shared has handed the object to its owner; inside the constructor they would fail.
std::shared_ptr<KXAssetInfoView> KXAssetInfoView::initWithFrame_asset_groupName_delegate(
    const Rect& frame, std::shared_ptr<KXAsset> asset, std::optional<std::string> groupName,
    std::weak_ptr<KXPhotoViewController> delegate) {
    auto panel = std::make_shared<KXAssetInfoView>(frame, std::move(delegate), std::move(asset), std::move(groupName));
    panel->build();
    return panel;
}

KXAssetInfoView::KXAssetInfoView(const Rect& frame, std::weak_ptr<KXPhotoViewController> delegate,
                                 std::shared_ptr<KXAsset> asset, std::optional<std::string> groupName)
    : KXPhotoInfoView(frame, std::move(delegate)), asset_(std::move(asset)), groupName_(std::move(groupName)) {}

KXAssetInfoView::~KXAssetInfoView() {
    // Something else may still hold the map, so its link back to this panel is cut here.
    if (mapView_) mapView_->setDelegate(nullptr);
}

// The viewer is held weakly and may be gone; a break anywhere in the chain from viewer to library,
// config and name falls back to the base class's bundle. text() looks its strings up through this.
std::string KXAssetInfoView::bundleName() const {
    auto viewer = mDelegate_.lock();
    auto library = viewer ? viewer->assetsLibrary() : nullptr;
    auto config = library ? library->pickerConfig() : nullptr;
    if (config && config->bundleName()) return *config->bundleName();
    return KXPhotoInfoView::bundleName();
}

std::string KXAssetInfoView::text(const std::string& key) const {
    return KXUtility::localizedStringForKey_bundleName(key, bundleName());
}

// The order matters: the location row is placed from the frame of the info rows' container, so it
// comes after them.
void KXAssetInfoView::build() {
    initPanel();
    resetTitle();
    addDefaultInfoRows();
    if (!isVomoConfigLoaded()) addLocationRow();
    // Pans on the panel stop here, so that the pages below stay put.
    panGesture_ = std::make_shared<platform::ui::PanGestureRecognizer>(weak_from_this(), "didPanGesture:",
                                                                       [](platform::ui::GestureRecognizer&) {});
    addGestureRecognizer(panGesture_);
}

void KXAssetInfoView::resetTitle() {
    auto original = asset_ ? asset_->originalAsset() : nullptr;
    auto representation = original ? original->defaultRepresentation() : nullptr;
    std::string name = representation ? representation->filename() : std::string();
    // No asset, no representation and an empty file name all end here, with the general title.
    if (name.empty()) {
        titleLabel_->setText(text("gallery_image_info"));
        return;
    }
    // Only the last extension goes: "IMG_0001.JPG" becomes "IMG_0001" and "a.b.mov" becomes "a.b".
    // A name whose only dot comes first, such as ".photo", stays whole instead of becoming empty.
    if (const auto dot = name.rfind('.'); dot != std::string::npos && dot > 0) name.erase(dot);
    titleLabel_->setText(name);
}

// The limits belong to the smaller unit: 1024 gives "1024 Bytes", 1025 gives "1 KB" and 1048576
// gives "1024 KB". KB are cut down to whole numbers, so 2047 is still "1 KB", while 1572864 gives
// "1.50 MB".
std::string KXAssetInfoView::fileSizeText(long long bytes) {
    char buffer[48];
    if (bytes <= 1024) {
        std::snprintf(buffer, sizeof buffer, "%lld Bytes", bytes);
    } else if (bytes <= 1048576) {
        std::snprintf(buffer, sizeof buffer, "%lld KB", bytes / 1024);
    } else {
        std::snprintf(buffer, sizeof buffer, "%.2f MB", static_cast<double>(bytes) / 1048576.0);
    }
    return buffer;
}

// Turns "2014:05:06 07:08:09" into "2014/05/06 07:08:09". Only the part before the space is
// changed, so the colons of the time survive. A text without exactly one space gives no value, and
// the caller shows the not-available text.
std::optional<std::string> KXAssetInfoView::dateTextFromExifDate(const std::string& exifDate) {
    if (exifDate.empty()) return std::nullopt;
    const auto space = exifDate.find(' ');
    if (space == std::string::npos || exifDate.find(' ', space + 1) != std::string::npos) return std::nullopt;
    std::string date = exifDate.substr(0, space);
    std::replace(date.begin(), date.end(), ':', '/');
    return date + " " + exifDate.substr(space + 1);
}

// The city wins over the state: City "Kyoto" with country "Japan" gives "Kyoto, Japan". Without a
// country the result is empty, even when a city is known.
std::string KXAssetInfoView::placeText(const Dictionary& address, const std::string& country) {
    if (country.empty()) return "";
    std::string place = stringEntry(address, "City");
    if (place.empty()) place = stringEntry(address, "State");
    // A country known without city or state names the country alone.
    return place.empty() ? country : place + ", " + country;
}

void KXAssetInfoView::addDefaultInfoRows() {
    auto original = asset_ ? asset_->originalAsset() : nullptr;
    auto representation = original ? original->defaultRepresentation() : nullptr;
    const Dictionary metadata = representation ? representation->metadata() : Dictionary();

    // Without a representation the size row still appears, as "0 Bytes".
    addRowWithTitleText_detailText(text("gallery_size"), fileSizeText(representation ? representation->size() : 0));

    const std::string width = stringEntry(metadata, platform::graphics::kImagePropertyPixelWidth);
    const std::string height = stringEntry(metadata, platform::graphics::kImagePropertyPixelHeight);
    // One side alone is no resolution, so either one missing gives the not-available text.
    addRowWithTitleText_detailText(text("gallery_resolution"), width.empty() || height.empty()
                                                                  ? text("gallery_not_available")
                                                                  : width + " x " + height);

    if (!isVomoConfigLoaded()) {
        std::optional<std::string> taken;
        // The Exif entry is read only if it really is a dictionary; a missing date inside it
        // arrives as an empty string, which dateTextFromExifDate turns into no value.
        if (auto exif = metadata.find(platform::graphics::kImagePropertyExifDictionary);
            exif != metadata.end() && exif->second.isDictionary())
            taken = dateTextFromExifDate(stringEntry(*exif->second.asDictionary(), "DateTimeOriginal"));
        const std::string value = taken ? *taken : text("gallery_not_available");
        addRowWithTitleText_detailText(text("info_date"), value);
        KXLogger::log(3, "photo info date: " + value);
    }

    // Left out only when no name was given; an empty name still gets its row.
    if (groupName_) addRowWithTitleText_detailText(text("gallery_storage"), *groupName_);

    // Which row is the last depends on the optional ones above, so its box gets the closing
    // background only now.
    if (rows_.size() >= 2) {
        SPXSkinManager::setGalleryEndImageInfoBoxBottom(rows_.back().box);
    } else if (rows_.size() == 1) {
        SPXSkinManager::setGalleryEndImageInfoBoxSingle(rows_.back().box);
    }
}

void KXAssetInfoView::addLocationRow() {
    const float width = bounds().size.width - 18;
    const auto container = infoBgImageView_->frame();
    // The box starts 10 points below the info rows; layoutSubviews repeats this sum, so the two
    // must change together.
    const float top = container.origin.y + container.size.height + 10;

    std::optional<platform::system::LocationCoordinate2D> coordinate;
    auto original = asset_ ? asset_->originalAsset() : nullptr;
    double altitude = 0;
    if (original) {
        const auto value = original->valueForProperty(platform::photos::kAssetPropertyLocation);
        if (const auto* place = value.asDictionary()) {
            // 999 lies outside the range of latitude and longitude, so a missing key fails the
            // validity check below. A default of 0 would pass as a real place.
            const platform::system::LocationCoordinate2D read{place->count("latitude") ? place->at("latitude").doubleValue() : 999,
                                                              place->count("longitude") ? place->at("longitude").doubleValue() : 999};
            if (platform::system::LocationCoordinate2DIsValid(read)) coordinate = read;
            if (place->count("altitude")) altitude = place->at("altitude").doubleValue();
        }
    }

    locationBgImageView_ = std::make_shared<platform::ui::ImageView>(Rect(9, top, width, 44));
    locationBgImageView_->setUserInteractionEnabled(true);
    locationBgImageView_->setAutoresizingMask(platform::ui::kViewAutoresizingFlexibleWidth);
    auto title = std::make_shared<platform::ui::Label>(Rect(15, 0, 200, coordinate ? 44 : 45));
    SPXSkinManager::setGalleryEndImageInfoBoxLabel(title);
    title->setText(text("gallery_location_info"));
    locationValueLabel_ = std::make_shared<platform::ui::Label>(Rect(width - 215, 0, 200, 44));
    SPXSkinManager::setGalleryEndImageInfoBoxValueLabel(locationValueLabel_);
    locationValueLabel_->setTextAlignment(platform::graphics::TextAlignment::Right);
    if (coordinate) {
        SPXSkinManager::setGalleryEndImageInfoBoxTop(locationBgImageView_);
        const float scrollHeight = scrollView_->frame().size.height;
        // Until the map arrives the box fills the rest of the scroll view: a height of 460 and a
        // top of 200 give 250. It never gets lower than the 44 points of a plain row.
        locationBgImageView_->setFrame(Rect(9, top, width, std::max(44.0f, scrollHeight - top - 10)));
        auto strip = std::make_shared<platform::ui::ImageView>(Rect(0, 0, width, 45));
        strip->setAutoresizingMask(platform::ui::kViewAutoresizingFlexibleWidth);
        SPXSkinManager::setGalleryEndImageInfoBoxTop(strip);
        locationBgImageView_->addSubview(strip);
    } else {
        SPXSkinManager::setGalleryEndImageInfoBoxSingle(locationBgImageView_);
        locationValueLabel_->setText(text("gallery_not_available"));
    }
    // Added after the strip, so that title and value lie on top of it.
    locationBgImageView_->addSubview(title);
    locationBgImageView_->addSubview(locationValueLabel_);
    scrollView_->addSubview(locationBgImageView_);
    // Asked for last, because setPlaceMark does nothing without the box and writes into the value
    // label.
    if (coordinate)
        reverseGeocodeLocation(platform::system::Location(*coordinate, altitude, 0, -1, platform::foundation::Date()));
}

void KXAssetInfoView::reverseGeocodeLocation(const platform::system::Location& location) {
    if (!geocoder_) geocoder_ = std::make_shared<platform::system::Geocoder>();
    // The answer can come after the panel has closed. The weak pointer keeps the request from
    // holding the panel alive, and a late answer is dropped.
    std::weak_ptr<KXAssetInfoView> weakSelf = std::static_pointer_cast<KXAssetInfoView>(shared_from_this());
    const auto coordinate = location.coordinate();
    geocoder_->reverseGeocodeLocation_completionHandler(
        location, [weakSelf, coordinate](const std::vector<platform::system::Placemark>& placemarks,
                                         const std::optional<platform::foundation::Error>& error) {
            auto self = weakSelf.lock();
            if (!self) return;
            // A failed look-up still puts the photo's bare coordinate on the map. An empty answer
            // without an error adds no map and leaves the value label as it is.
            if (error) {
                self->setPlaceMark(std::make_shared<platform::ui::MapPlacemark>(coordinate));
                return;
            }
            if (placemarks.empty()) return;
            self->setPlaceMark(std::make_shared<platform::ui::MapPlacemark>(placemarks.front()));
        });
}

// The first placemark creates the map; a later one moves the same map and adds its pin to those
// already there.
void KXAssetInfoView::setPlaceMark(const std::shared_ptr<platform::ui::MapPlacemark>& placemark) {
    if (!placemark || !locationBgImageView_) return;
    if (!mapView_) {
        // The map starts under the 45 point strip, inset 1.5 points at each side. A box 302 wide
        // gives a map of 299 by 225; a box 200 wide gives a square of 197.
        const float boxWidth = locationBgImageView_->frame().size.width;
        mapView_ = std::make_shared<platform::ui::MapView>(
            Rect(1.5f, 45, boxWidth - 3, std::min(boxWidth - 3, 225.0f)));
        mapView_->setAutoresizingMask(platform::ui::kViewAutoresizingFlexibleWidth);
        mapView_->setDelegate(std::static_pointer_cast<KXAssetInfoView>(shared_from_this()));
        locationBgImageView_->addSubview(mapView_);
        // Without a new layout pass the box and the scroll content would keep the height they had
        // before the map.
        setNeedsLayout();
    }
    // The span is in degrees; 0.1 of latitude is about 11 kilometres.
    mapView_->setRegion(platform::ui::CoordinateRegionMake(placemark->coordinate(), {0.1, 0.1}));
    mapView_->setCenterCoordinate_animated(placemark->coordinate(), true);
    locationValueLabel_->setText(placeText(placemark->addressDictionary(), placemark->country()));
    locationValueLabel_->setAdjustsFontSizeToFitWidth(true);
    mapView_->addAnnotation(placemark);
    // Selecting opens the callout without a tap, which needs the pin added first and callouts
    // allowed in mapView_viewForAnnotation.
    for (const auto& annotation : mapView_->annotations()) mapView_->selectAnnotation_animated(annotation, false);
}

std::shared_ptr<platform::ui::AnnotationView> KXAssetInfoView::mapView_viewForAnnotation(
    platform::ui::MapView& mapView, const std::shared_ptr<platform::ui::Annotation>& annotation) {
    // Null leaves annotations of other kinds to the map's own default view.
    if (!std::dynamic_pointer_cast<platform::ui::MapPlacemark>(annotation)) return nullptr;
    auto view = mapView.dequeueReusableAnnotationViewWithIdentifier(SPXGalleryAddressAnnotationView::kReuseIdentifier);
    if (!view) view = SPXGalleryAddressAnnotationView::create(annotation, SPXGalleryAddressAnnotationView::kReuseIdentifier);
    // A dequeued view may still carry the annotation of its last use, so it is set in either case.
    view->setAnnotation(annotation);
    view->setCanShowCallout(true);
    return view;
}

void KXAssetInfoView::layoutSubviews() {
    // The base layout runs first, so that the container frame read below is the current one.
    KXPhotoInfoView::layoutSubviews();
    if (!locationBgImageView_) return;
    auto box = locationBgImageView_->frame();
    const auto container = infoBgImageView_->frame();
    box.origin.y = container.origin.y + container.size.height + 10;
    // With the map at 45 and 225 high the box becomes 270.5 points; without a map the height from
    // addLocationRow stays.
    if (mapView_) box.size.height = mapView_->frame().origin.y + mapView_->frame().size.height + 0.5f;
    locationBgImageView_->setFrame(box);
    // The content ends at the bottom of the box: one starting at 202 and 270.5 high gives 472.5,
    // so the whole map can be scrolled into view.
    scrollView_->setContentSize({bounds().size.width, box.origin.y + box.size.height});
    KXLogger::log(3, "info panel content height " + std::to_string(static_cast<int>(box.origin.y + box.size.height)));
}
