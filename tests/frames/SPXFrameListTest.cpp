// The frame list: the rows of thumbnails (capacity and gaps on the phone widths, which slots a
// fill shows, the end colour, the download row's button and highlight).
#include <gtest/gtest.h>

#include "foundation/UIColorSPXAdditions.h"
#include "frames/SPXCamFrameModels.h"
#include "frames/SPXFrameTableViewCell.h"
#include "frames/SPXPostRepresentativeFrameCell.h"
#include "net/SPXRemoteDecoPreLoader.h"
#include "net/TQURLImage.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/GradientLayer.h"
#include "platform/ui/Layer.h"
#include "platform/ui/View.h"

using platform::ui::TableViewCellStyle;

namespace {

std::shared_ptr<SPXCamFrameV4> frame(std::optional<std::string> name, std::uint32_t end = 0x112233) {
    auto made = name ? SPXCamFrameV4::withFrameName(*name) : std::make_shared<SPXCamFrameV4>();
    made->backgroundColor = 0x445566;
    made->endBackgroundColor = end;
    return made;
}

// Puts a loaded thumbnail for the frame into the preloader's pool, so rows show it at once.
void poolThumbnail(const SPXCamFrameV4& item) {
    auto url = item.combineVerticalSmallURL();
    ASSERT_TRUE(url);
    auto image = std::make_shared<TQURLImage>(*url, std::nullopt);
    image->setImage(platform::graphics::Image::imageWithCGImage(platform::graphics::Bitmap::createFilled(49, 65, 0xFF00FF00)));
    SPXRemoteDecoPreLoader::sharedPreLoader()->insertToPool_withURL(image, url->absoluteString());
}

std::vector<platform::graphics::Color> gradientOf(const platform::ui::Button& button) {
    for (const auto& layer : button.layer()->sublayers())
        if (auto gradient = std::dynamic_pointer_cast<platform::ui::GradientLayer>(layer)) return gradient->colors();
    return {};
}

}  // namespace

TEST(SPXFrameListTest, RowCapacityAndGapsFollowTheScreenWidth) {
    struct Row {
        float width;
        int n;
        float gap;
    } rows[] = {{320, 4, 26}, {375, 5, 21}, {414, 5, 30.75f}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.width);
        EXPECT_EQ(SPXFrameTableViewCell::maxRepresentativeFramesForWidth(row.width), row.n);
        EXPECT_FLOAT_EQ(SPXFrameTableViewCell::gapForWidth(row.width, row.n), row.gap);
    }
    ASSERT_EQ(SPXFrameTableViewCell::maxRepresentativeFrames(), 4) << "the default device is 320 points wide";

    auto pack = SPXFrameTableViewCell::create(TableViewCellStyle::Default, "pack");
    ASSERT_EQ(pack->buttonArray().size(), 4u);
    EXPECT_FLOAT_EQ(pack->buttonArray()[1]->frame().origin.x, 23 + 49 + 26);
    EXPECT_FLOAT_EQ(pack->buttonArray()[3]->frame().origin.x, 23 + 3 * (49 + 26));
    EXPECT_EQ(pack->buttonArray()[3]->tag(), 4);
    ASSERT_TRUE(pack->coverButton() && pack->fadeImageView());
    pack->setFrame(platform::ui::Rect(0, 0, 320, 95));
    EXPECT_FLOAT_EQ(pack->coverButton()->frame().size.height, 95);
    pack->updateButtonFrameOfRow(0);
    EXPECT_FLOAT_EQ(pack->buttonArray()[2]->frame().origin.y, 15);
    pack->updateButtonFrameOfRow(2);
    EXPECT_FLOAT_EQ(pack->buttonArray()[2]->frame().origin.y, 7.5f);

    auto download = SPXPostRepresentativeFrameCell::create(TableViewCellStyle::Default, "download");
    ASSERT_EQ(download->buttonArray().size(), 4u) << "three thumbnails and the download button";
    EXPECT_EQ(download->buttonArray().back(), download->downloadButton());
    EXPECT_FLOAT_EQ(download->downloadButton()->frame().origin.x, 23 + 3 * (49 + 26));
    EXPECT_FLOAT_EQ(download->downloadButton()->frame().size.width, 65);
    EXPECT_FALSE(download->coverButton());
    EXPECT_FALSE(download->fadeImageView());
}

TEST(SPXFrameListTest, RowShowsItsFramesUpToTheFirstWithoutAName) {
    auto pack = SPXFrameTableViewCell::create(TableViewCellStyle::Default, "pack");
    const auto a = frame("rowA"), b = frame("rowB"), c = frame("rowC");
    for (const auto& item : {a, b, c}) poolThumbnail(*item);

    // Three frames in a row of four: the fourth slot shows nothing and holds no frame.
    pack->updateCellWithFrameArray_endBackgroundColor({a, b, c}, 0xAABBCC);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const auto& button = pack->buttonArray()[static_cast<std::size_t>(i)];
        EXPECT_TRUE(button->imageForState(platform::ui::kControlStateNormal)) << "pooled thumbnails show at once";
        EXPECT_FLOAT_EQ(button->layer()->opacity(), 1);
        EXPECT_EQ(gradientOf(*button), (std::vector<platform::graphics::Color>{UIColorSPXAdditions::colorWithRGB(0x445566),
                                                                                  UIColorSPXAdditions::colorWithRGB(0xAABBCC)}));
    }
    EXPECT_EQ(pack->frameFromButton(*pack->buttonArray()[1]), b);
    EXPECT_FALSE(pack->frameFromButton(*pack->buttonArray()[3]));
    EXPECT_FALSE(pack->buttonArray()[3]->imageForState(platform::ui::kControlStateNormal));
    EXPECT_EQ(a->endBackgroundColor, 0xAABBCCu) << "the pack's end colour is written into its frames";

    // 0xFFFFFFFF keeps each frame's own end colour and leaves the frames as they are.
    auto own = frame("rowOwn", 0x010203);
    poolThumbnail(*own);
    pack->prepareForReuse();
    EXPECT_FLOAT_EQ(pack->buttonArray()[0]->layer()->opacity(), 0) << "reuse clears the thumbnails";
    EXPECT_FALSE(pack->buttonArray()[0]->imageForState(platform::ui::kControlStateNormal));
    pack->updateCellWithFrameArray_endBackgroundColor({own}, SPXFrameTableViewCell::kKeepEndColor);
    EXPECT_EQ(gradientOf(*pack->buttonArray()[0]).back(), UIColorSPXAdditions::colorWithRGB(0x010203));
    EXPECT_EQ(own->endBackgroundColor, 0x010203u);

    // A frame without a name stops the row: the frame after it is not shown.
    pack->prepareForReuse();
    pack->updateCellWithFrameArray_endBackgroundColor({a, frame(std::nullopt), c}, 0xAABBCC);
    EXPECT_TRUE(pack->buttonArray()[0]->imageForState(platform::ui::kControlStateNormal));
    EXPECT_FALSE(pack->buttonArray()[2]->imageForState(platform::ui::kControlStateNormal));
}

TEST(SPXFrameListTest, DownloadRowShowsItsButtonWithTheFirstThumbnailAndGreysWhilePressed) {
    auto download = SPXPostRepresentativeFrameCell::create(TableViewCellStyle::Default, "download");
    download->updateCellWithFrameArray({});
    EXPECT_TRUE(download->downloadButton()->isHidden()) << "no thumbnail, no download button";
    const auto rep = frame("repShown", 0x0A0B0C);
    poolThumbnail(*rep);
    download->updateCellWithFrameArray({rep});
    EXPECT_FALSE(download->downloadButton()->isHidden());
    EXPECT_EQ(gradientOf(*download->buttonArray()[0]).back(), UIColorSPXAdditions::colorWithRGB(0x0A0B0C));
    EXPECT_FALSE(download->frameFromButton(*download->downloadButton())) << "the download button has no frame";

    // A touch on any button greys the whole row; a drag out restores the colour it had.
    const auto before = UIColorSPXAdditions::colorWithRGB(0x123456);
    download->cellBackgroundView()->setBackgroundColor(before);
    download->buttonArray()[1]->sendActionsForControlEvents(platform::ui::kControlEventTouchDown);
    EXPECT_EQ(download->cellBackgroundView()->backgroundColor(), UIColorSPXAdditions::colorWithRGB(0xDFDFDF));
    download->downloadButton()->sendActionsForControlEvents(platform::ui::kControlEventTouchDragOutside);
    EXPECT_EQ(download->cellBackgroundView()->backgroundColor(), before);
}
