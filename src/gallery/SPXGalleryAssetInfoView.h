// The viewer's photo information sheet.
// SPXGalleryBaseInfoView: a sheet of title and value rows (43 points each, separated by a
// hairline) sliding up from the bottom over a dimmed background, with a close button on its top
// right corner; a tap above the sheet closes it too, a tap on it does nothing. The delegate hears
// photoInfoViewDidClose once the closing slide ends.
// SPXGalleryAssetInfoView: the rows of one photo: file size, resolution, the EXIF date taken,
// the modification date, the album shown from (when there is one) and the location row: a photo
// with a valid location gets a map with a pin whose bubble shows the address the reverse
// geocoder finds ("City, Country", the state in the city's place, the country alone without
// either; a geocoder error: the pin with no address). The sheet is capped at the screen's height
// less 32 points and then scrolls.
// SPXGalleryAddressAnnotationView: the pin with its own bubble (pieces "map_01" to "map_03" of
// the gallery's bundle around the white address text); the map's own callout is emptied.
// Main thread; the file and metadata answers arrive on the library's queue and are moved to the
// main queue before any label is touched.
// Tests: tests/gallery/SPXGalleryAssetInfoViewTest.cpp
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "gallery/SPXAsset.h"
#include "platform/system/Geocoder.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/MapView.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"

class SPXGalleryBaseInfoViewDelegate {
public:
    virtual ~SPXGalleryBaseInfoViewDelegate() = default;
    virtual void photoInfoViewDidClose() {}
};

class SPXGalleryBaseInfoView : public platform::ui::View {
public:
    using Rect = platform::graphics::Rect;
    using LabelPtr = std::shared_ptr<platform::ui::Label>;

    static constexpr double kRowHeight = 43;
    static constexpr int kDetailLabelTypeSize = 100;
    static constexpr int kDetailLabelTypeCreate = 101;

    SPXGalleryBaseInfoView(const Rect& frame, std::weak_ptr<SPXGalleryBaseInfoViewDelegate> delegate);
    std::string className() const override { return "SPXGalleryBaseInfoView"; }

    // Slides the sheet in (0.3 s); the viewer calls it right after adding the panel.
    void show();
    // The close button's action: slides the sheet out, then tells the delegate.
    void didSelectCloseButton();
    // A tap on the panel: closes it when above the sheet.
    void didTapBackground(platform::ui::GestureRecognizer& tap);

    void addRowWithTitleText_detailText_withDetailLabelType(const std::string& title, const std::string& detail, int type);
    void addRowWithTitleText_detailText(const std::string& title, const std::string& detail) {
        addRowWithTitleText_detailText_withDetailLabelType(title, detail, -1);
    }
    std::size_t rowCount() const { return rowCount_; }
    double nextRowYPosition() const { return kRowHeight * static_cast<double>(rowCount_); }
    double nextRowHeight() const { return kRowHeight; }

    const std::shared_ptr<platform::ui::View>& backgroundView() const { return backgroundView_; }
    const std::shared_ptr<platform::ui::ScrollView>& scrollView() const { return scrollView_; }
    const std::shared_ptr<platform::ui::Button>& closeButton() const { return closeButton_; }
    LabelPtr sizeDetailLabel() const { return sizeDetailLabel_.lock(); }
    LabelPtr createDetailLabel() const { return createDetailLabel_.lock(); }
    // The rows added so far, in order (title and value label of each).
    struct Row {
        std::shared_ptr<platform::ui::View> view;
        LabelPtr title, value;
    };
    const std::vector<Row>& rows() const { return rows_; }
    std::shared_ptr<SPXGalleryBaseInfoViewDelegate> delegate() const { return delegate_.lock(); }

    static void addBorderInView(platform::ui::View& view);
    static void configLabel(platform::ui::Label& label);
    static void configValueLabel(platform::ui::Label& label);

protected:
    // setupBackground, setupScrollView, addCloseButton (the panel must be owned).
    void commonInit();

    std::weak_ptr<SPXGalleryBaseInfoViewDelegate> delegate_;
    std::shared_ptr<platform::ui::View> backgroundView_;
    std::shared_ptr<platform::ui::ScrollView> scrollView_;
    std::shared_ptr<platform::ui::Button> closeButton_;
    std::weak_ptr<platform::ui::Label> sizeDetailLabel_;
    std::weak_ptr<platform::ui::Label> createDetailLabel_;
    std::vector<Row> rows_;
    std::size_t rowCount_ = 0;
};

class SPXGalleryAddressAnnotationView : public platform::ui::PinAnnotationView {
public:
    static constexpr const char* kReuseIdentifier = "addressAnnotationViewID";

    // initWithAnnotation:reuseIdentifier: (the bubble is built once the view is owned).
    static std::shared_ptr<SPXGalleryAddressAnnotationView> create(std::shared_ptr<platform::ui::Annotation> annotation,
                                                                   const std::string& reuseIdentifier);
    SPXGalleryAddressAnnotationView(std::shared_ptr<platform::ui::Annotation> annotation, std::string reuseIdentifier);
    std::string className() const override { return "SPXGalleryAddressAnnotationView"; }

    void setAnnotation(std::shared_ptr<platform::ui::Annotation> annotation) override;
    void setSelected_animated(bool selected, bool animated) override;
    void didAddSubview(const std::shared_ptr<platform::ui::View>& subview) override;
    // The address text's bounce: 0.15 s out to 1.1, 0.1 s back to 0.95, 0.075 s to rest.
    void animateCalloutAppearance();

    const std::shared_ptr<platform::ui::Label>& addressLabel() const { return addressLabel_; }
    const std::shared_ptr<platform::ui::ImageView>& leftImageView() const { return leftImageView_; }
    const std::shared_ptr<platform::ui::ImageView>& centerImageView() const { return centerImageView_; }
    const std::shared_ptr<platform::ui::ImageView>& rightImageView() const { return rightImageView_; }

private:
    void commonInit();
    void updateAnnotation();
    void setBubbleHidden(bool hidden);

    std::shared_ptr<platform::ui::Label> addressLabel_;
    std::shared_ptr<platform::ui::ImageView> leftImageView_, centerImageView_, rightImageView_;
};

class SPXGalleryAssetInfoView : public SPXGalleryBaseInfoView, public platform::ui::MapViewDelegate {
public:
    // initWithFrame:delegate:asset:groupName:
    static std::shared_ptr<SPXGalleryAssetInfoView> create(const Rect& frame,
                                                           std::weak_ptr<SPXGalleryBaseInfoViewDelegate> delegate,
                                                           std::shared_ptr<SPXAsset> asset,
                                                           std::optional<std::string> groupName);
    SPXGalleryAssetInfoView(const Rect& frame, std::weak_ptr<SPXGalleryBaseInfoViewDelegate> delegate,
                            std::shared_ptr<SPXAsset> asset, std::optional<std::string> groupName);
    std::string className() const override { return "SPXGalleryAssetInfoView"; }

    void layoutSubviews() override;

    std::shared_ptr<platform::ui::AnnotationView> mapView_viewForAnnotation(
        platform::ui::MapView& mapView, const std::shared_ptr<platform::ui::Annotation>& annotation) override;

    void reverseGeocodeLocation(const platform::system::Location& location);
    void setPlaceMark(const std::shared_ptr<platform::ui::MapPlacemark>& placemark);

    // The size row's text: bytes up to 1024, whole kilobytes up to a mebibyte, else megabytes
    // with two decimals.
    static std::string fileSizeText(std::uint32_t bytes);
    // The location row's text of an address: "City, Country", the state in the city's place,
    // the country alone without either, "" without a country.
    static std::string addressText(const platform::foundation::Dictionary& address, const std::string& country);

    const std::shared_ptr<SPXAsset>& asset() const { return asset_; }
    const std::optional<std::string>& groupName() const { return groupName_; }
    const std::shared_ptr<platform::ui::View>& locationView() const { return locationView_; }
    const std::shared_ptr<platform::ui::Label>& locationValueLabel() const { return locationValueLabel_; }
    std::shared_ptr<platform::ui::MapView> mapView() const { return mapView_.lock(); }
    const std::shared_ptr<platform::ui::PanGestureRecognizer>& panGesture() const { return panGesture_; }

private:
    void build();
    void addDefaultRows();
    void addLocationRow();

    std::shared_ptr<SPXAsset> asset_;
    std::optional<std::string> groupName_;
    std::shared_ptr<platform::ui::View> locationView_;
    std::shared_ptr<platform::ui::Label> locationValueLabel_;
    std::weak_ptr<platform::ui::MapView> mapView_;
    std::shared_ptr<platform::ui::PanGestureRecognizer> panGesture_;
    std::shared_ptr<platform::system::Geocoder> geocoder_;
};
