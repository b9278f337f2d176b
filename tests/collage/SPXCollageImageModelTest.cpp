// Collage photos: ids from one counter, the shared image, the empty placement record.
#include <gtest/gtest.h>

#include "collage/model/SPXCollageImageModel.h"
#include "editkit/SPXCollageImageMetaData.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Image.h"

namespace {

TEST(SPXCollageImageModelTest, IdsCountUpAndImagesAreShared) {
    // The counter is shared by all models in the process, so without the reset the numbers would
    // depend on which tests ran earlier.
    SPXCollageImageModel::resetModelIdCounterForTesting();
    // Declarators in one declaration are constructed from left to right, which fixes the numbers
    // as a 1, b 2, c 3.
    SPXCollageImageModel a, b, c;
    EXPECT_EQ(a.modelId(), "model_1");
    EXPECT_EQ(b.modelId(), "model_2");
    EXPECT_EQ(c.modelId(), "model_3");
    // Takes the next number from the same counter, so the old id is given up and 4 follows c's 3.
    a.updateModelId();
    EXPECT_EQ(a.modelId(), "model_4");
    EXPECT_NE(a.description().find(" : modelID:model_4"), std::string::npos);

    EXPECT_EQ(b.croppedImage(), nullptr);
    EXPECT_FALSE(b.cropPath().has_value());
    EXPECT_EQ(b.galleryMediaInfo(), nullptr);
    EXPECT_EQ(b.imageShapeMetaInfo(), nullptr);
    EXPECT_FALSE(b.isDisplayImageFliped());

    const auto image = platform::graphics::Image::imageWithCGImage(platform::graphics::Bitmap::createFilled(4, 4, 0xff000000u));
    b.setImageForSave(image);
    // The image set for saving is the very one handed out for editing, and setting null clears
    // both.
    EXPECT_EQ(b.imageForEdit(), image);
    b.setImageForSave(nullptr);
    EXPECT_EQ(b.imageForEdit(), nullptr);
}

TEST(SPXCollageImageModelTest, NewPlacementRecordIsEmptyWithZeroTransforms) {
    const SPXCollageImageMetaData record;
    EXPECT_FALSE(record.modelId || record.frameId || record.frameBGColor);
    EXPECT_EQ(record.layerPosition, (platform::graphics::Point{0, 0}));
    EXPECT_EQ(record.frame, (platform::graphics::Rect{}));
    // An identity matrix would have m11 and m44 at 1. Both are 0 here, so a new record's
    // transforms must be filled in before they are applied.
    EXPECT_FALSE(record.layerTransform.isIdentity());
    EXPECT_EQ(record.layerTransform.m11, 0);
    EXPECT_EQ(record.innerlayerTransformForFree.m44, 0);
    EXPECT_FALSE(record.isInnerImageFliped);
}

}  // namespace
