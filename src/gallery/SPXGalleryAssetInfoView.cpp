/*
 * Shows one photo's details in a sheet that slides up over a dimmed background. The base class
 * builds the panel, stacks rows and animates opening and closing; the derived class fills in size,
 * resolution, dates, album and place. Each row increases the sheet's height, from which show works
 * out the open position, so the rows must be added first. Slow values arrive through callbacks
 * that hold the panel weakly and fill labels already in place. For a photo with a valid location,
 * the geocoder's answer adds a map whose pin draws its own bubble from three image pieces and a
 * label.
 */
#include "gallery/SPXGalleryAssetInfoView.h"

#include <algorithm>
#include <cstdio>

#include "foundation/SPXLocalizedString.h"
#include "foundation/UIColorSPXAdditions.h"
#include "gallery/SPXGalleryDateUtil.h"
#include "gallery/SPXGalleryLocaleManager.h"
#include "gallery/SPXGalleryViewUtil.h"
#include "gallery/SPXSkinManager+Gallery.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/ImageMetadata.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TapGestureRecognizer.h"

using platform::dispatch::DispatchQueue;
using platform::graphics::AffineTransform;
using platform::graphics::Color;
using platform::graphics::EdgeInsets;
using platform::graphics::Font;
using platform::graphics::Point;
using platform::graphics::Rect;
using platform::graphics::Size;
using platform::ui::Label;
using platform::ui::View;

namespace {

constexpr double kSideMargin = 14;
constexpr double kValueWidth = 200;
// Equal to kCloseSide: the hidden button lies at H and the hidden sheet just below it at H + 35.
// Both then travel the same distance and move as one piece. Change the two values together.
constexpr double kSheetHiddenGap = 35;
constexpr double kCloseSide = 35;
constexpr double kSlideDuration = 0.3;
// Made up of 41 points for the title line, kMapHeight (225) for the map, and 15 left below it.
constexpr double kMapRowHeight = 281;
constexpr double kMapHeight = 225;

// If the translation is missing, the key itself is shown, so the row is not blank.
std::string notAvailableText() {
    return SPXGalleryLocaleManager::localizedStringForKey("gallery_not_available").value_or("gallery_not_available");
}

std::shared_ptr<Label> makeLabel(const Rect& frame) { return std::make_shared<Label>(frame); }

}  // namespace

// ---- SPXGalleryBaseInfoView ----

SPXGalleryBaseInfoView::SPXGalleryBaseInfoView(const Rect& frame, std::weak_ptr<SPXGalleryBaseInfoViewDelegate> delegate)
    : View(frame), delegate_(std::move(delegate)) {}

// Must run once the panel is owned by a shared_ptr, because shared_from_this is used below. The
// order of adding matters as well: dimming layer at the back, then the sheet, then the close
// button on top.
void SPXGalleryBaseInfoView::commonInit() {
    const double W = bounds().size.width, H = bounds().size.height;
    setBackgroundColor(Color::clear());
    setAutoresizingMask(platform::ui::kViewAutoresizingFlexibleWidth | platform::ui::kViewAutoresizingFlexibleHeight);

    // The dimming layer, below everything, faded in by show.
    backgroundView_ = std::make_shared<View>(bounds());
    backgroundView_->setBackgroundColor(Color::black().withAlpha(0.5));
    backgroundView_->setAlpha(0);
    backgroundView_->setAutoresizingMask(platform::ui::kViewAutoresizingFlexibleWidth |
                                         platform::ui::kViewAutoresizingFlexibleHeight);
    insertSubview_atIndex(backgroundView_, 0);
    // The panel owns the recognizer and the button, so handlers holding it strongly would form a
    // cycle and keep it alive for good.
    std::weak_ptr<SPXGalleryBaseInfoView> weakSelf = std::static_pointer_cast<SPXGalleryBaseInfoView>(shared_from_this());
    auto tap = std::make_shared<platform::ui::TapGestureRecognizer>(
        weakSelf, "didTapBackground:", [weakSelf](platform::ui::GestureRecognizer& recognizer) {
            if (auto self = weakSelf.lock()) self->didTapBackground(recognizer);
        });
    addGestureRecognizer(tap);

    // The sheet waits below the panel.
    scrollView_ = std::make_shared<platform::ui::ScrollView>(Rect(0, H + kSheetHiddenGap, W, 0));
    scrollView_->setBackgroundColor(Color::whiteColor().withAlpha(0.95));
    // A flexible top margin keeps the distance to the bottom edge fixed, so when the panel changes
    // height the sheet stays attached to the bottom, whether open or hidden.
    scrollView_->setAutoresizingMask(platform::ui::kViewAutoresizingFlexibleWidth |
                                     platform::ui::kViewAutoresizingFlexibleTopMargin);
    addSubview(scrollView_);

    closeButton_ = platform::ui::Button::buttonWithType(platform::ui::ButtonType::Custom);
    closeButton_->setFrame(Rect(W - kCloseSide, H, kCloseSide, kCloseSide));
    closeButton_->setAutoresizingMask(platform::ui::kViewAutoresizingFlexibleLeftMargin |
                                      platform::ui::kViewAutoresizingFlexibleTopMargin);
    SPXSkinManager::setInfoCloseButton(closeButton_);
    closeButton_->addTarget_action_forControlEvents(
        weakSelf, "didSelectCloseButton:",
        [weakSelf](auto&&...) {
            if (auto self = weakSelf.lock()) self->didSelectCloseButton();
        },
        platform::ui::kControlEventTouchUpInside);
    addSubview(closeButton_);
}

void SPXGalleryBaseInfoView::configLabel(Label& label) {
    label.setFont(Font::systemFontOfSize(13));
    label.setTextColor(UIColorSPXAdditions::colorWithRGB(0x666666));
    label.setBackgroundColor(Color::clear());
    // Titles in the rows get just 100 points of width, so a long translation is shrunk to fit.
    label.setAdjustsFontSizeToFitWidth(true);
}

void SPXGalleryBaseInfoView::configValueLabel(Label& label) {
    label.setFont(Font::systemFontOfSize(13));
    label.setTextColor(UIColorSPXAdditions::colorWithRGB(0x575858));
    label.setBackgroundColor(Color::clear());
    label.setTextAlignment(platform::graphics::TextAlignment::Right);
    // Keeps the value at its distance from the right edge when the row grows wider.
    label.setAutoresizingMask(platform::ui::kViewAutoresizingFlexibleLeftMargin);
}

// Draws a one-point line along the top edge of the view, stretching with its width.
void SPXGalleryBaseInfoView::addBorderInView(View& view) {
    auto stripe = std::make_shared<View>(Rect(0, 0, view.bounds().size.width, 1));
    stripe->setBackgroundColor(UIColorSPXAdditions::colorWithRGB(0xE2E4E6));
    stripe->setAutoresizingMask(platform::ui::kViewAutoresizingFlexibleWidth);
    view.addSubview(stripe);
}

// Appends a row at the next free position and grows the sheet to end at its bottom edge. The type
// says whether the value label must be remembered because its text comes later; other rows get
// their final text here.
void SPXGalleryBaseInfoView::addRowWithTitleText_detailText_withDetailLabelType(const std::string& title,
                                                                                const std::string& detail, int type) {
    const double W = bounds().size.width;
    auto row = std::make_shared<View>(Rect(0, nextRowYPosition(), W, nextRowHeight()));
    row->setAutoresizingMask(platform::ui::kViewAutoresizingFlexibleWidth);
    // rowCount_ is raised further down, so here it still counts the earlier rows, and the first
    // row gets no line above it.
    if (rowCount_ > 0) addBorderInView(*row);
    auto titleLabel = makeLabel(Rect(kSideMargin, 0, 100, nextRowHeight()));
    configLabel(*titleLabel);
    titleLabel->setText(title);
    row->addSubview(titleLabel);
    // With W = 320 the label starts at 320 - 200 - 14 = 106 and ends at 306, leaving the side
    // margin free.
    auto valueLabel = makeLabel(Rect(W - kValueWidth - kSideMargin, 0, kValueWidth, nextRowHeight()));
    configValueLabel(*valueLabel);
    valueLabel->setText(detail);
    row->addSubview(valueLabel);
    // The size and creation date rows start with a loading text; these pointers let the later
    // answers find their labels.
    if (type == kDetailLabelTypeSize) sizeDetailLabel_ = valueLabel;
    if (type == kDetailLabelTypeCreate) createDetailLabel_ = valueLabel;
    scrollView_->addSubview(row);
    rows_.push_back({row, titleLabel, valueLabel});
    ++rowCount_;
    auto frame = scrollView_->frame();
    // show reads this height to find the open position, so the sheet must always reach exactly to
    // the end of the last row added here.
    frame.size.height = row->frame().origin.y + row->frame().size.height;
    scrollView_->setFrame(frame);
}

// Slides the sheet up until its bottom meets the panel's bottom. With H = 568 and a sheet 300
// high, the sheet goes to y = 268 and the close button to 268 - 35 = 233, resting on the sheet's
// top edge.
void SPXGalleryBaseInfoView::show() {
    const double H = bounds().size.height;
    // Sets the start of the fade; without it a panel shown a second time could begin already
    // dimmed.
    backgroundView_->setAlpha(0);
    auto background = backgroundView_;
    auto sheet = scrollView_;
    auto close = closeButton_;
    View::animateWithDuration_animations(kSlideDuration, [background, sheet, close, H] {
        const double P = sheet->frame().size.height;
        background->setAlpha(1);
        auto frame = sheet->frame();
        frame.origin.y = H - P;
        sheet->setFrame(frame);
        auto closeFrame = close->frame();
        closeFrame.origin.y = H - P - kCloseSide;
        close->setFrame(closeFrame);
    });
}

// Runs the opening movement backwards, for the close button as well as for taps above the sheet.
void SPXGalleryBaseInfoView::didSelectCloseButton() {
    const double H = bounds().size.height;
    backgroundView_->setAlpha(1);
    auto background = backgroundView_;
    auto sheet = scrollView_;
    auto close = closeButton_;
    std::weak_ptr<SPXGalleryBaseInfoView> weakSelf = std::static_pointer_cast<SPXGalleryBaseInfoView>(shared_from_this());
    View::animateWithDuration_animations_completion(
        kSlideDuration,
        [background, sheet, close, H] {
            background->setAlpha(0);
            auto frame = sheet->frame();
            frame.origin.y = H + kSheetHiddenGap;
            sheet->setFrame(frame);
            auto closeFrame = close->frame();
            closeFrame.origin.y = H;
            close->setFrame(closeFrame);
        },
        [weakSelf](bool) {
            auto self = weakSelf.lock();
            if (!self) return;
            // The delegate hears of the closing after the slide has ended, not when the button is
            // pressed. The completion flag is ignored, so an interrupted animation reports the
            // closing too.
            if (auto delegate = self->delegate_.lock()) delegate->photoInfoViewDidClose();
        });
}

// The recognizer covers the whole panel, so taps on the sheet arrive here as well. The point is
// measured in the scroll view: with the sheet unscrolled, a tap 20 points above its top gives y =
// -20 and closes, one 20 points below gives 20 and is ignored.
void SPXGalleryBaseInfoView::didTapBackground(platform::ui::GestureRecognizer& tap) {
    const Point point = tap.locationInView(scrollView_.get());
    if (point.y < 0) didSelectCloseButton();
}

// ---- SPXGalleryAssetInfoView ----

std::shared_ptr<SPXGalleryAssetInfoView> SPXGalleryAssetInfoView::create(
    const Rect& frame, std::weak_ptr<SPXGalleryBaseInfoViewDelegate> delegate, std::shared_ptr<SPXAsset> asset,
    std::optional<std::string> groupName) {
    // build uses shared_from_this through commonInit, so it has to wait until make_shared has
    // returned.
    auto view = std::make_shared<SPXGalleryAssetInfoView>(frame, std::move(delegate), std::move(asset), std::move(groupName));
    view->build();
    return view;
}

SPXGalleryAssetInfoView::SPXGalleryAssetInfoView(const Rect& frame, std::weak_ptr<SPXGalleryBaseInfoViewDelegate> delegate,
                                                 std::shared_ptr<SPXAsset> asset, std::optional<std::string> groupName)
    : SPXGalleryBaseInfoView(frame, std::move(delegate)), asset_(std::move(asset)), groupName_(std::move(groupName)) {}

// The order is fixed: commonInit makes the scroll view that the rows go into, and the location row
// starts at the height the default rows have reached.
void SPXGalleryAssetInfoView::build() {
    commonInit();
    addDefaultRows();
    addLocationRow();
    // Swallows drags on the panel so that the viewer's pages stay put.
    panGesture_ = std::make_shared<platform::ui::PanGestureRecognizer>(weak_from_this(), "didPanGesture:",
                                                                       [](platform::ui::GestureRecognizer&) {});
    addGestureRecognizer(panGesture_);
}

// Both limits belong to the smaller unit: 1024 gives "1024 Bytes" and 1048576 gives "1024 KB".
// Kilobytes are cut, not rounded, so 2047 gives "1 KB", while megabytes keep two decimals: 1572864
// gives "1.50 MB".
std::string SPXGalleryAssetInfoView::fileSizeText(std::uint32_t bytes) {
    char text[48];
    if (bytes > 1048576u) {
        const float megabytes = static_cast<float>(bytes) * (1.0f / 1048576.0f);
        std::snprintf(text, sizeof text, "%.2f MB", static_cast<double>(megabytes));
    } else if (bytes <= 1024u) {
        std::snprintf(text, sizeof text, "%ld Bytes", static_cast<long>(bytes));
    } else {
        std::snprintf(text, sizeof text, "%ld KB", static_cast<long>(bytes / 1024u));
    }
    return text;
}

// Prefers the city and falls back to the state, as in "Lyon, France". Without a country the result
// is empty even when a city is known. Entries that are not strings count as missing.
std::string SPXGalleryAssetInfoView::addressText(const platform::foundation::Dictionary& address, const std::string& country) {
    auto text = [&](const char* key) -> std::string {
        auto it = address.find(key);
        return it != address.end() && it->second.isString() ? *it->second.asString() : std::string();
    };
    std::string place = text("City");
    if (place.empty()) place = text("State");
    if (country.empty()) return "";
    // A place known only by its country shows the country alone.
    if (place.empty()) return country;
    return place + ", " + country;
}

// Adds the rows in display order. Slow values get their row at once with a loading text, so
// neither the order of the rows nor the sheet's height depends on when the answers come.
void SPXGalleryAssetInfoView::addDefaultRows() {
    const auto photo = asset_ ? asset_->originalAsset() : nullptr;
    std::weak_ptr<SPXGalleryAssetInfoView> weakSelf = std::static_pointer_cast<SPXGalleryAssetInfoView>(shared_from_this());

    addRowWithTitleText_detailText_withDetailLabelType(SPXLocalizedString("Size"), SPXLocalizedString("webview_loading"),
                                                       kDetailLabelTypeSize);
    if (photo)
        PHAssetSPXAddition::requestFileInfoWithCompletionBlock(*photo, [weakSelf](auto, std::uint32_t size) {
            // Labels may be touched on the main queue only, whatever queue the answer arrives on.
            // The panel is locked there, so an answer for a panel that is already gone is dropped.
            DispatchQueue::main()->async([weakSelf, size] {
                auto self = weakSelf.lock();
                if (!self) return;
                if (auto label = self->sizeDetailLabel()) label->setText(fileSizeText(size));
            });
        });

    char resolution[64];
    // Without a photo this reads "0 x 0". The casts match the %lu conversions.
    std::snprintf(resolution, sizeof resolution, "%lu x %lu", static_cast<unsigned long>(photo ? photo->pixelWidth() : 0),
                  static_cast<unsigned long>(photo ? photo->pixelHeight() : 0));
    addRowWithTitleText_detailText(SPXLocalizedString("Resolution"), resolution);

    addRowWithTitleText_detailText_withDetailLabelType(SPXLocalizedString("creation_date"),
                                                       SPXLocalizedString("webview_loading"), kDetailLabelTypeCreate);
    // Both the metadata answer and the case without a photo end here, so a missing or empty date
    // gives the same not-available text. The date is captured by value because the block runs
    // after the caller has returned.
    auto showTaken = [weakSelf](std::optional<std::string> taken) {
        DispatchQueue::main()->async([weakSelf, taken] {
            auto self = weakSelf.lock();
            if (!self) return;
            if (auto label = self->createDetailLabel())
                label->setText(taken && !taken->empty() ? *taken : notAvailableText());
        });
    };
    if (photo) {
        PHAssetSPXAddition::requestMetadataWithCompletionBlock(
            *photo, [showTaken](std::optional<platform::foundation::Dictionary> properties) {
                // The date sits two levels down: the Exif dictionary, then its DateTimeOriginal
                // string. If either is missing or of another type, taken stays empty and the row
                // says not available.
                std::optional<std::string> taken;
                if (properties)
                    if (auto exif = properties->find(platform::graphics::kImagePropertyExifDictionary);
                        exif != properties->end() && exif->second.isDictionary())
                        if (auto original = exif->second.asDictionary()->find("DateTimeOriginal");
                            original != exif->second.asDictionary()->end() && original->second.isString())
                            taken = SPXGalleryDateUtil::stringWithExifDateTimeOriginal(*original->second.asString());
                showTaken(taken);
            });
    } else {
        showTaken(std::nullopt);
    }

    // The asset holds this date itself, so the row gets its final text at once and needs no label
    // type.
    const auto modified = photo ? photo->modificationDate() : std::nullopt;
    addRowWithTitleText_detailText(SPXLocalizedString("modification_date"),
                                   modified ? SPXGalleryDateUtil::stringWithPhotoInfoDate(*modified) : notAvailableText());

    // A photo opened without a group name gets no album row, and the sheet is shorter by that row.
    if (groupName_) addRowWithTitleText_detailText(SPXLocalizedString("Album"), *groupName_);
}

// Adds the last row, tall enough for a map if the photo has a valid place and a single line
// otherwise. The map itself is not made here: setPlaceMark adds it once the geocoder has answered.
void SPXGalleryAssetInfoView::addLocationRow() {
    const double W = bounds().size.width;
    const double C = W - 2 * kSideMargin;
    // The height the default rows have given the sheet is also the y at which this row begins.
    const double S = scrollView_->frame().size.height;
    const auto photo = asset_ ? asset_->originalAsset() : nullptr;
    const auto place = photo ? photo->location() : std::nullopt;
    // Zero for both is a valid coordinate, so located also asks for place; otherwise a photo
    // without a location would be put at 0, 0.
    const platform::system::LocationCoordinate2D coordinate{place ? place->latitude : 0, place ? place->longitude : 0};
    const bool located = place && platform::system::LocationCoordinate2DIsValid(coordinate);
    const double rowHeight = located ? kMapRowHeight : 41;
    const double labelHeight = located ? 41 : 42;

    locationView_ = std::make_shared<View>(Rect(kSideMargin, S, C, rowHeight));
    locationView_->setAutoresizingMask(platform::ui::kViewAutoresizingFlexibleWidth);
    locationView_->setUserInteractionEnabled(true);
    auto title = makeLabel(Rect(0, 0, 100, labelHeight));
    configLabel(*title);
    title->setText(SPXLocalizedString("location_info"));
    locationView_->addSubview(title);
    locationValueLabel_ = makeLabel(Rect(C - kValueWidth - 15, 0, kValueWidth, labelHeight));
    configValueLabel(*locationValueLabel_);
    // For a located photo the value stays blank until setPlaceMark writes the address.
    locationValueLabel_->setText(located ? "" : notAvailableText());
    locationView_->addSubview(locationValueLabel_);
    // This row is inset by the side margin, unlike the others. Starting at -14 with the full width
    // W lets its line run from edge to edge like theirs.
    auto separator = std::make_shared<View>(Rect(-kSideMargin, 0, W, 1));
    separator->setAutoresizingMask(platform::ui::kViewAutoresizingFlexibleWidth);
    addBorderInView(*separator);
    locationView_->addSubview(separator);
    scrollView_->addSubview(locationView_);
    rows_.push_back({locationView_, title, locationValueLabel_});

    auto frame = scrollView_->frame();
    // Keeps the sheet 32 points shorter than the screen. On a 480-point screen, default rows of
    // 246 and a map row of 281 would need 527, so the sheet stops at 448 and the other 79 are
    // reached by scrolling.
    frame.size.height = std::min<double>(platform::ui::Screen::mainScreen()->bounds().size.height - 32, S + rowHeight);
    scrollView_->setFrame(frame);

    if (located)
        reverseGeocodeLocation(platform::system::Location(coordinate, place->altitude, 0, -1, platform::foundation::Date()));
}

// The content size comes from the bottom of the location row, not from the sheet's frame, so a
// sheet cut to the screen height still scrolls to its end. Before addLocationRow has run there is
// nothing to measure.
void SPXGalleryAssetInfoView::layoutSubviews() {
    SPXGalleryBaseInfoView::layoutSubviews();
    if (locationView_) {
        const auto frame = locationView_->frame();
        scrollView_->setContentSize(Size(bounds().size.width, frame.origin.y + frame.size.height));
    }
}

void SPXGalleryAssetInfoView::reverseGeocodeLocation(const platform::system::Location& location) {
    // Kept in a member so that the geocoder outlives this call while its request is running.
    if (!geocoder_) geocoder_ = std::make_shared<platform::system::Geocoder>();
    std::weak_ptr<SPXGalleryAssetInfoView> weakSelf = std::static_pointer_cast<SPXGalleryAssetInfoView>(shared_from_this());
    // Copied for the error branch, which has no placemark to take a coordinate from.
    const auto coordinate = location.coordinate();
    geocoder_->reverseGeocodeLocation_completionHandler(
        location, [weakSelf, coordinate](const std::vector<platform::system::Placemark>& placemarks,
                                         const std::optional<platform::foundation::Error>& error) {
            auto self = weakSelf.lock();
            if (!self) return;
            if (error) {
                // No address: still the map and the pin at the photo's place.
                self->setPlaceMark(std::make_shared<platform::ui::MapPlacemark>(coordinate));
                return;
            }
            if (placemarks.empty()) return;
            self->setPlaceMark(std::make_shared<platform::ui::MapPlacemark>(placemarks.front()));
        });
}

// Puts the place into the location row: the map, the address text and a selected pin. The map is
// made on the first call and reused while it lives; mapView_ is weak, since the row holds the map
// as its subview.
void SPXGalleryAssetInfoView::setPlaceMark(const std::shared_ptr<platform::ui::MapPlacemark>& placemark) {
    if (!placemark) return;
    auto map = mapView_.lock();
    if (!map) {
        // Lies under the 41-point title line, one point in from each side: a row 292 wide gets a
        // map 290 wide.
        map = std::make_shared<platform::ui::MapView>(Rect(1, 41, locationView_->frame().size.width - 2, kMapHeight));
        map->setAutoresizingMask(platform::ui::kViewAutoresizingFlexibleWidth);
        map->setDelegate(std::dynamic_pointer_cast<platform::ui::MapViewDelegate>(shared_from_this()));
        locationView_->addSubview(map);
        mapView_ = map;
        setNeedsLayout();
    }
    // A tenth of a degree in both directions, which is about 11 km from north to south.
    const double span = static_cast<double>(0.1f);
    map->setRegion(platform::ui::CoordinateRegionMake(placemark->coordinate(), {span, span}));
    map->setCenterCoordinate_animated(placemark->coordinate(), true);

    locationValueLabel_->setText(addressText(placemark->addressDictionary(), placemark->country()));
    locationValueLabel_->setAdjustsFontSizeToFitWidth(true);
    auto frame = locationValueLabel_->frame();
    // The 28 is twice the side margin, so the label ends at the row's right edge. With W = 320 it
    // starts at 92 and ends at 292 in the row, which is 306 in the sheet, in line with the values
    // above.
    frame.origin.x = bounds().size.width - frame.size.width - 28;
    locationValueLabel_->setFrame(frame);

    map->addAnnotation(placemark);
    // Selecting the pin opens its bubble without a tap.
    for (const auto& annotation : map->annotations()) map->selectAnnotation_animated(annotation, false);
}

// Answers nullptr for annotations other than placemarks, which leaves their look to the map.
std::shared_ptr<platform::ui::AnnotationView> SPXGalleryAssetInfoView::mapView_viewForAnnotation(
    platform::ui::MapView& mapView, const std::shared_ptr<platform::ui::Annotation>& annotation) {
    if (!std::dynamic_pointer_cast<platform::ui::MapPlacemark>(annotation)) return nullptr;
    auto view = mapView.dequeueReusableAnnotationViewWithIdentifier(SPXGalleryAddressAnnotationView::kReuseIdentifier);
    if (!view) view = SPXGalleryAddressAnnotationView::create(annotation, SPXGalleryAddressAnnotationView::kReuseIdentifier);
    // A dequeued view may still carry an earlier annotation; setting it here renews the bubble's
    // text and size.
    view->setAnnotation(annotation);
    view->setCanShowCallout(true);
    return view;
}

// ---- SPXGalleryAddressAnnotationView ----

std::shared_ptr<SPXGalleryAddressAnnotationView> SPXGalleryAddressAnnotationView::create(
    std::shared_ptr<platform::ui::Annotation> annotation, const std::string& reuseIdentifier) {
    // commonInit makes the label and pieces that updateAnnotation fills and places, so the two
    // cannot change places.
    auto view = std::make_shared<SPXGalleryAddressAnnotationView>(std::move(annotation), reuseIdentifier);
    view->commonInit();
    view->updateAnnotation();
    return view;
}

SPXGalleryAddressAnnotationView::SPXGalleryAddressAnnotationView(std::shared_ptr<platform::ui::Annotation> annotation,
                                                                 std::string reuseIdentifier)
    : PinAnnotationView(std::move(annotation), std::move(reuseIdentifier)) {}

void SPXGalleryAddressAnnotationView::commonInit() {
    // Stretchable as with a left and top cap: the one column after the left cap and the one row
    // after the top cap stretch, everything else keeps its size (the rounded ends, the pointer).
    auto piece = [](const char* name, float left) {
        auto view = std::make_shared<platform::ui::ImageView>(Rect());
        // A missing image leaves an empty image view rather than a null pointer, so placing and
        // hiding the pieces needs no checks.
        if (auto image = SPXGalleryViewUtil::imageNamed(name)) {
            const auto size = image->size();
            const float top = 27;
            // For an image 40 x 70 with a left cap of 15, the right cap is 40 - 15 - 1 = 24 and
            // the bottom cap 70 - 27 - 1 = 42. The max keeps the caps from going negative on
            // smaller images.
            view->setImage(image->resizableImageWithCapInsets(
                EdgeInsets{top, left, std::max(0.0f, static_cast<float>(size.height) - top - 1),
                           std::max(0.0f, static_cast<float>(size.width) - left - 1)},
                platform::graphics::ImageResizingMode::Stretch));
        }
        return view;
    };
    leftImageView_ = piece("map_01", 15);
    centerImageView_ = piece("map_02", 15);
    rightImageView_ = piece("map_03", 1);
    addSubview(leftImageView_);
    addSubview(centerImageView_);
    addSubview(rightImageView_);
    // Added after the pieces so that the text lies on top of them.
    addressLabel_ = std::make_shared<Label>(Rect());
    addSubview(addressLabel_);
}

void SPXGalleryAddressAnnotationView::setAnnotation(std::shared_ptr<platform::ui::Annotation> annotation) {
    PinAnnotationView::setAnnotation(std::move(annotation));
    // The label does not exist before commonInit; create calls updateAnnotation itself once it
    // does.
    if (addressLabel_) updateAnnotation();
}

void SPXGalleryAddressAnnotationView::updateAnnotation() {
    addressLabel_->setBackgroundColor(Color::clear());
    addressLabel_->setNumberOfLines(0);
    addressLabel_->setTextColor(Color::whiteColor());
    addressLabel_->setShadowColor(Color::black());
    addressLabel_->setShadowOffset(Size(0, -1));
    addressLabel_->setFont(Font::boldSystemFontOfSize(13));
    addressLabel_->setText(annotation() ? annotation()->title() : "");
    // Gives the text 240 points to wrap in; sizeToFit then shrinks the label to what the text
    // uses. Starting again from this frame keeps a reused view from wrapping at its former width.
    addressLabel_->setFrame(Rect(0, 0, 240, 320));
    addressLabel_->sizeToFit();
    const double w = addressLabel_->frame().size.width, h = addressLabel_->frame().size.height;
    // Centres the bubble above the pin view with 16 points around the text. For a 100 x 20 label
    // and frame x = 0, the label is at (-50, -36) and the bubble runs from -66 to 66 across and
    // from -52 to 0 down.
    addressLabel_->setFrame(Rect(-w / 2 - frame().origin.x, -h - 16, w, h));
    const double x0 = addressLabel_->frame().origin.x - 16, y0 = addressLabel_->frame().origin.y - 16;
    const double T = w + 32;
    // The side pieces share what the 30-point centre leaves. With T = 132 they are 51 wide each,
    // meeting the centre at -15 and 15. As T / 2 - 15 equals w / 2 + 1, their width stays positive
    // even for empty text.
    leftImageView_->setFrame(Rect(x0, y0, T / 2 - 15, h + 32));
    centerImageView_->setFrame(Rect(x0 + T / 2 - 15, y0, 30, h + 32));
    rightImageView_->setFrame(Rect(x0 + T / 2 + 15, y0, T / 2 - 15, h + 32));
}

void SPXGalleryAddressAnnotationView::setBubbleHidden(bool hidden) {
    addressLabel_->setHidden(hidden);
    leftImageView_->setHidden(hidden);
    centerImageView_->setHidden(hidden);
    rightImageView_->setHidden(hidden);
}

// Opening is always animated and closing is immediate; the animated flag is passed on to the base
// class alone.
void SPXGalleryAddressAnnotationView::setSelected_animated(bool selected, bool animated) {
    PinAnnotationView::setSelected_animated(selected, animated);
    if (selected) {
        animateCalloutAppearance();
    } else {
        setBubbleHidden(true);
    }
}

// Watches for the map's callout, recognised by its class name, and acts for placemark pins only.
// Other subviews, the bubble's own pieces among them, are left as they are.
void SPXGalleryAddressAnnotationView::didAddSubview(const std::shared_ptr<View>& subview) {
    PinAnnotationView::didAddSubview(subview);
    if (!std::dynamic_pointer_cast<platform::ui::MapPlacemark>(annotation()) || !subview ||
        subview->className() != "UICalloutView")
        return;
    // The pin's own bubble is the only one drawn: the map's callout is emptied.
    const auto children = subview->subviews();
    // children is a copy of the list, so removing views from the callout does not disturb the
    // loop.
    for (const auto& child : children)
        if (std::dynamic_pointer_cast<platform::ui::ImageView>(child) || std::dynamic_pointer_cast<Label>(child))
            child->removeFromSuperview();
}

// Pops the text up in three steps: to 1.1 times its size in 0.15 s, down to 0.95 in 0.1 s, then to
// normal in 0.075 s. Only the label is scaled; the three pieces simply become visible. The blocks
// capture the views themselves, so they do not depend on this object staying alive.
void SPXGalleryAddressAnnotationView::animateCalloutAppearance() {
    auto label = addressLabel_;
    auto left = leftImageView_, centre = centerImageView_, right = rightImageView_;
    // Starts tiny and 50 points higher. The scale is just above zero because a scale of zero has
    // no inverse.
    label->setTransform(AffineTransform::makeScale(0.001, 0.001).concat(AffineTransform::makeTranslation(0, -50)));
    View::animateWithDuration_delay_options_animations_completion(
        0.15, 0, platform::ui::kViewAnimationOptionCurveEaseOut,
        [label, left, centre, right] {
            label->setTransform(AffineTransform::makeScale(1.1, 1.1).concat(AffineTransform::makeTranslation(0, 2)));
            for (const auto& view : {std::static_pointer_cast<View>(label), std::static_pointer_cast<View>(left),
                                     std::static_pointer_cast<View>(centre), std::static_pointer_cast<View>(right)})
                view->setHidden(false);
        },
        [label](bool) {
            // Each step starts in the completion of the one before, so their transforms do not
            // overwrite each other.
            View::animateWithDuration_animations_completion(
                0.1,
                [label] {
                    label->setTransform(
                        AffineTransform::makeScale(0.95, 0.95).concat(AffineTransform::makeTranslation(0, -2)));
                },
                [label](bool) {
                    // Ending at identity matters beyond the look: updateAnnotation sets the
                    // label's frame, and UIKit defines a frame only while the transform is
                    // identity.
                    View::animateWithDuration_animations(0.075,
                                                         [label] { label->setTransform(AffineTransform::identity()); });
                });
        });
}
