// The frame catalogue as the content server describes it: frames with their part-image URLs,
// packs, categories in six fixed slots, banners and pack details.
#pragma once

#include <array>
#include <map>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/SPXModel.h"
#include "platform/foundation/Codable.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/Value.h"

namespace platform::graphics {
class Image;
}

namespace platform::foundation {
class DateFormatter;
class Calendar;
struct DateComponents;
}  // namespace platform::foundation
class SPXCamFrameSection;

// How many frames one row of the frame list shows, so how many representatives the catalogue
// asks per pack: N = trunc((width - 23) / 70), at least 1, for the portrait screen width
// (computed once per process). The row's cell lays its thumbnails out from the same numbers.
struct SPXFrameRow {
    static constexpr float kInset = 23;
    static constexpr float kPitch = 70;
    static int capacityForWidth(float screenWidth);
    static int capacity();
};

// What the new-mark check tells its caller: the new packs by category index (on the checking
// thread, check-all only), each category's new packs and the first new pack's picture and
// colours (on the main queue).
class SPXCamFrameListDelegate {
public:
    virtual ~SPXCamFrameListDelegate() = default;
    using SectionList = std::vector<std::shared_ptr<SPXCamFrameSection>>;
    virtual void updateNewmarkFrame(const std::map<std::uint32_t, SectionList>& newMarkList) { (void)newMarkList; }
    virtual void updateNewmarkFrame_categoryIndex(const SectionList& sections, std::int32_t categoryIndex) {
        (void)sections, (void)categoryIndex;
    }
    virtual void updateNewmarkFrame_backgroundColor_endBackgroundColor(const std::optional<std::string>& url,
                                                                       std::uint32_t color, std::uint32_t endColor) {
        (void)url, (void)color, (void)endColor;
    }
};

// Rules shared by these models:
// - URLs are "<resource base>/frame/<pack id>/<frame name>_<part>.png" (banners ".jpg").
// - Colours arrive as "#rrggbb"; a frame's and a pack's colours default to 0xF1F2F2 (start) and
//   0xE1E3E5 (end). Every frame of a pack or pack detail carries the pack's colours, id,
//   download type (always 1 in a detail) and detail flag.
// - Dates are server dates ("yyyy-MM-dd'T'HH:mm:ssZ", Gregorian, "en_US_POSIX"); unreadable
//   dates are nothing (a manual pack then counts as expired and never new).
// - Only categories whose id names a slot are kept: "SHOP" 0, "SPONSOR" 2, "SIMPLE" 3,
//   "PATTERN" 4, "SHAPE" 5 (slot 1 is unused).
// registerClasses() must run before reading an archive. Plain data without locks; the
// catalogue store guards the catalogue it holds. Tests: tests/frames/SPXCamFrameModelsTest.cpp

// Which base images a frame has: 0 one, 1 ("BOTH") original and horizontal, 2 ("SEPARATED")
// original, horizontal and vertical.
enum SPXFrameType : std::int32_t { SPXFrameTypeSingle = 0, SPXFrameTypeBoth = 1, SPXFrameTypeSeparated = 2 };
// The photo shape a base image is chosen for: 0 original (square), 1 vertical, 2 horizontal.
enum SPXFrameImageRatio : std::int32_t { SPXFrameImageRatioOriginal = 0, SPXFrameImageRatioVertical = 1, SPXFrameImageRatioHorizontal = 2 };

// SPXCamFrameSticker: a sticker part and the anchors it is drawn at (0 "LT" ... 8 "CC").
class SPXCamFrameSticker : public SPXModel, public platform::foundation::Codable {
public:
    SPXCamFrameSticker() = default;
    explicit SPXCamFrameSticker(const platform::foundation::Value& dictionary);
    std::string className() const override { return "SPXCamFrameSticker"; }

    std::optional<std::string> name;
    std::optional<std::vector<std::int32_t>> positions;

    std::string archiveClassName() const override { return "SPXCamFrameSticker"; }
    void encodeWithCoder(platform::foundation::Coder& coder) const override;
};

// SPXCamFrameV4: one frame.
class SPXCamFrameV4 : public SPXModel, public platform::foundation::Codable {
public:
    struct StretchMargin {
        float leftMargin = 0, topMargin = 0;
    };
    struct RectMargin {
        float leftMargin = 0, topMargin = 0, rightMargin = 0, bottomMargin = 0;
    };

    SPXCamFrameV4() = default;
    explicit SPXCamFrameV4(const platform::foundation::Value& dictionary);
    // initWithFrameName: only the name; everything else zero.
    static std::shared_ptr<SPXCamFrameV4> withFrameName(const std::string& name);
    std::string className() const override { return "SPXCamFrameV4"; }

    std::int64_t sectionId = 0;
    std::optional<std::string> name;
    std::int32_t type = SPXFrameTypeSingle;
    std::int32_t renderingType = 0;  // STRETCH, NINE_PATCH, ATTACH, PATTERN_AND_MASKING, NINE_PATCH_AND_PATTERN
    std::optional<std::vector<std::shared_ptr<SPXCamFrameSticker>>> stickerList;
    StretchMargin stretchMargin;
    RectMargin rectMaskMargin;
    std::int32_t transparency = 0;
    std::uint32_t backgroundColor = 0xF1F2F2;
    std::uint32_t endBackgroundColor = 0xE1E3E5;
    std::int32_t downloadType = 0;
    bool isDetailControlEnabled = false;
    bool isValidationCheck = false;

    // The base image for a ratio (type 0: original; BOTH: original for 0, else horizontal;
    // SEPARATED: vertical for 1, horizontal for 2, else original), and its thumbnail.
    std::optional<platform::foundation::URL> originalURL(int ratio) const;
    std::optional<platform::foundation::URL> thumbnailURL(int ratio) const;
    std::optional<platform::foundation::URL> combineVerticalBigURL() const;
    std::optional<platform::foundation::URL> combineVerticalMediumURL() const;
    std::optional<platform::foundation::URL> combineVerticalSmallURL() const;
    std::optional<platform::foundation::URL> combineHorizontalBigURL() const;
    std::optional<platform::foundation::URL> combineHorizontalSmallURL() const;
    // The base images: 0; then 2 unless type 0; then 1 for SEPARATED.
    std::vector<platform::foundation::URL> originalURLs() const;
    std::vector<platform::foundation::URL> thumbnailURLs() const;
    // The big combined images: horizontal, then vertical.
    std::vector<platform::foundation::URL> combineOriginalURLs() const;
    // The small vertical combined image of a frame of a package pack; nothing otherwise.
    std::vector<platform::foundation::URL> combineThumbnailURLs() const;
    // A 1-point square of the background colour, resizable with 5-point caps; nothing for white.
    std::shared_ptr<platform::graphics::Image> backgroundColorImage() const;
    // The part images besides the base images, for every photo shape: each sticker, then for
    // ATTACH the left, right, bottom and top parts of the original shape (and, unless type 0,
    // bottom and top of the vertical and left and right of the horizontal), then for
    // NINE_PATCH_AND_PATTERN the four pattern parts; and the same as thumbnails.
    std::vector<platform::foundation::URL> frameSupportingOriginalImageUrls() const;
    std::vector<platform::foundation::URL> frameSupportingThumbImageUrls() const;
    // The parts one photo of width x height needs at a ratio: the stickers; for ATTACH left and
    // right (ratio 2, or a wide photo at another ratio but 1) or bottom and top (ratio 1, or a
    // tall photo), at the ratio given, none for a square photo; for NINE_PATCH_AND_PATTERN the
    // four pattern parts.
    std::vector<platform::foundation::URL> frameSupportingOriginalImageUrls_size(int ratio, float width, float height) const;
    std::vector<platform::foundation::URL> frameSupportingThumbImageUrls_size(int ratio, float width, float height) const;
    std::optional<platform::foundation::URL> stickerURL(const std::string& sticker, bool thumbnail) const;
    // side: "left", "right", "top" or "bottom".
    std::optional<platform::foundation::URL> attachURL(std::string_view side, int ratio, bool thumbnail) const;
    std::optional<platform::foundation::URL> patternURL(std::string_view side, bool thumbnail) const;
    // Every cached image of the frame by its type: base thumbnails and originals, then the five
    // combined images (7, 9 or 11 URLs).
    std::vector<platform::foundation::URL> cachedImageURLs() const;

    std::string archiveClassName() const override { return "SPXCamFrameV4"; }
    void encodeWithCoder(platform::foundation::Coder& coder) const override;

private:
    std::optional<platform::foundation::URL> part(std::string_view suffix) const;
    std::optional<platform::foundation::URL> baseURL(int ratio, std::string_view thumb) const;
};

class SPXCamFrameSection;

// SPXCamFrameBannerImage: a promotion banner of a pack.
class SPXCamFrameBannerImage : public SPXModel, public platform::foundation::Codable {
public:
    SPXCamFrameBannerImage() = default;
    explicit SPXCamFrameBannerImage(const platform::foundation::Value& dictionary);
    std::string className() const override { return "SPXCamFrameBannerImage"; }

    std::optional<std::string> bannerImageName;
    float rate = 0;
    std::weak_ptr<SPXCamFrameSection> frameSection;

    std::optional<platform::foundation::URL> bannerImageURL() const;
    // "<model>, bannerImage:<name>, ratio:<rate>, sectionId:<pack id>".
    std::string description() const override;
    std::string archiveClassName() const override { return "SPXCamFrameBannerImage"; }
    void encodeWithCoder(platform::foundation::Coder& coder) const override;
};

// SPXCamFrameSection: a pack summary.
class SPXCamFrameSection : public SPXModel, public platform::foundation::Codable {
public:
    using FrameList = std::vector<std::shared_ptr<SPXCamFrameV4>>;
    SPXCamFrameSection() = default;
    static std::shared_ptr<SPXCamFrameSection> make(const platform::foundation::Value& dictionary,
                                                    const platform::foundation::DateFormatter& formatter);
    std::string className() const override { return "SPXCamFrameSection"; }

    std::int64_t sectionId = 0;
    std::optional<std::string> name;
    std::int32_t downloadType = 1;
    std::optional<FrameList> frameList;                       // automatic packs
    std::shared_ptr<SPXCamFrameV4> representativeFrame;
    std::optional<FrameList> representativeFrameList;         // manual packs
    std::optional<FrameList> representativeFrameListForShop;  // manual packs, only when not empty
    std::uint32_t backgroundColor = 0xF1F2F2;
    std::uint32_t endBackgroundColor = 0xE1E3E5;
    std::optional<std::string> homeIconImage;
    std::optional<platform::foundation::Date> downloadableDate;
    std::optional<platform::foundation::Date> newmarkDate;
    std::optional<std::string> saleType;
    std::optional<std::string> sponsorLink;
    std::vector<std::shared_ptr<SPXCamFrameBannerImage>> bannerImages;
    std::optional<std::string> sampleImageName1, sampleImageName2;
    bool isDetailControlEnabled = true;
    bool hideOnList = false;

    std::optional<platform::foundation::URL> imageURL(const std::string& name) const;
    // A manual pack expires after 23:59:59 of its downloadable day (always, without one); an
    // automatic pack never does. The moment is SPXDecoClock's.
    bool isDownloadableDateExpired() const;
    // "<model> - <pack id>".
    std::string description() const override;

    std::string archiveClassName() const override { return "SPXCamFrameSection"; }
    void encodeWithCoder(platform::foundation::Coder& coder) const override;

private:
    void adopt(SPXCamFrameV4& frame) const;
    friend struct SPXCamFrameModelsAccess;
};

// SPXCamFrameCategory: one category with its packs in server order.
class SPXCamFrameCategory : public SPXModel, public platform::foundation::Codable {
public:
    SPXCamFrameCategory() = default;
    SPXCamFrameCategory(const platform::foundation::Value& dictionary, const platform::foundation::DateFormatter& formatter);
    static std::shared_ptr<SPXCamFrameCategory> withID(const std::string& categoryId);
    std::string className() const override { return "SPXCamFrameCategory"; }

    std::optional<std::string> categroyId;
    std::vector<std::shared_ptr<SPXCamFrameSection>> sectionList;
    // Appends a pack; nothing for none.
    void addSection(const std::shared_ptr<SPXCamFrameSection>& section) {
        if (section) sectionList.push_back(section);
    }

    std::string archiveClassName() const override { return "SPXCamFrameCategory"; }
    void encodeWithCoder(platform::foundation::Coder& coder) const override;
};

// SPXCamFrameListV4: the frame catalogue root.
class SPXCamFrameListV4 : public SPXModel, public platform::foundation::Codable {
public:
    static constexpr int kSlotCount = 6;
    SPXCamFrameListV4();  // one empty category per used slot
    explicit SPXCamFrameListV4(const platform::foundation::Value& dictionary);
    std::string className() const override { return "SPXCamFrameListV4"; }

    // The slot of an id, -1 when none.
    static int categoryIndexFromId(std::string_view categoryId);
    // The slot of an id, 0 ("SHOP") when none.
    static int getFrameCategoryIndex(std::string_view categoryId);
    // The first usable frame of that name in the catalogue store's catalogue: automatic packs'
    // frames, and downloaded manual packs' detail frames unless the pack awaits expiry
    // confirmation; representative frames are not searched. Walks a copy of the category list.
    static std::shared_ptr<SPXCamFrameV4> getFrameWithName(const std::string& name);
    // New packs: a new-mark date that has come, at most the given components (14 days) past the
    // end of its day, not seen since that date, neither downloaded nor hidden. The catalogue-wide
    // check answers 1 (SHOP has one), 2 (another category has one) or 0; without checkAll it
    // stops at the first category with news. Packs are listed for the delegate only.
    static int hasUpdatedFrameWithDelegate_checkAll(std::weak_ptr<SPXCamFrameListDelegate> delegate, bool checkAll);
    static int hasUpdatedFrame() { return hasUpdatedFrameWithDelegate_checkAll({}, false); }
    static bool hasUpdatedFrameWithDelegate_frameCategory_newMarkFrameList_calendar_dateComponents(
        std::weak_ptr<SPXCamFrameListDelegate> delegate, const SPXCamFrameCategory& category,
        std::map<std::uint32_t, std::vector<std::shared_ptr<SPXCamFrameSection>>>* newMarkList,
        const platform::foundation::Calendar& calendar, const platform::foundation::DateComponents& components);
    static bool hasUpdatedFrame(const SPXCamFrameCategory& category);
    // The same check of the category at position 0 of the catalogue store's list (SHOP) alone.
    static bool hasUpdatedShopFrame();
    // Replaces every held category whose id equals a new category with packs; YES when any was.
    bool updateCategory(const SPXCamFrameListV4& other);
    const std::vector<std::shared_ptr<SPXCamFrameCategory>>& categoryList() const { return categoryList_; }
    // Replaces the categories; each takes the slot of its id.
    void setCategoryList(std::vector<std::shared_ptr<SPXCamFrameCategory>> categories);
    std::shared_ptr<SPXCamFrameCategory> categoryInSlot(int slot) const;

    std::string archiveClassName() const override { return "SPXCamFrameListV4"; }
    void encodeWithCoder(platform::foundation::Coder& coder) const override;

private:
    explicit SPXCamFrameListV4(std::nullptr_t) {}
    friend struct SPXCamFrameModelsAccess;
    std::vector<std::shared_ptr<SPXCamFrameCategory>> categoryList_;
    std::array<std::shared_ptr<SPXCamFrameCategory>, kSlotCount> slots_{};
};

class SPXAppADInfo;

// SPXCamFrameSectionDetail: a pack's detail; its frames all have download type 1.
class SPXCamFrameSectionDetail : public SPXModel, public platform::foundation::Codable {
public:
    SPXCamFrameSectionDetail() = default;
    explicit SPXCamFrameSectionDetail(const platform::foundation::Value& dictionary);
    std::string className() const override { return "SPXCamFrameSectionDetail"; }

    std::int64_t sectionId = 0;
    std::optional<std::string> name, author, copyright, frameDescription, representativeImageURL;
    std::vector<std::shared_ptr<SPXCamFrameV4>> frameList;
    std::optional<platform::foundation::Date> downloadableDate;
    std::uint32_t availableDays = 0;
    std::int32_t version = 1;
    std::int32_t downloadType = 1;
    std::uint32_t backgroundColor = 0xF1F2F2;
    std::uint32_t endBackgroundColor = 0xE1E3E5;
    std::int32_t fileSize = 0;
    std::optional<std::string> saleType, appDescription, mustURL, sponsorLink, sampleImageType;
    bool isDetailControlEnabled = true;
    platform::foundation::Array sampleImageList;
    std::shared_ptr<SPXAppADInfo> appAdvertisementInfo;  // "APP_ADVERTISEMENT" packs only

    // <base>/frame/<id>/<id>_<version>.zip
    std::optional<platform::foundation::URL> frameZIPURL() const;

    std::string archiveClassName() const override { return "SPXCamFrameSectionDetail"; }
    void encodeWithCoder(platform::foundation::Coder& coder) const override;
};

namespace SPXCamFrameModels {
// Frames per shop row, floor((W - 110) / 65) + 1 for the screen width W in points (the frame
// list's row capacity is SPXFrameTableViewCell::maxRepresentativeFrames).
int maxRepresentativeFramesForShop();
// Registers every frame catalogue class with the keyed unarchiver (idempotent, thread-safe).
void registerClasses();
}  // namespace SPXCamFrameModels
