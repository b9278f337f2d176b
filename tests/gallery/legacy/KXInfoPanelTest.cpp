// The information panel's texts: file sizes at the unit edges, EXIF dates with and without a
// time, place names from an address.
#include <gtest/gtest.h>

#include "gallery/legacy/KXAssetInfoView.h"

namespace {

TEST(KXAssetInfoViewTest, FileSizeChangesUnitAfterTheEdge) {
    // A unit changes only once its edge is passed, so 1024 stays in bytes and 1025 becomes 1 KB.
    // Kilobytes are whole numbers and megabytes have two decimals: 3670016 / 1048576 = 3.50.
    // Megabytes are the largest unit in these rows, even for 5120.
    const struct {
        long long bytes;
        const char* text;
    } rows[] = {{0, "0 Bytes"},       {1024, "1024 Bytes"},   {1025, "1 KB"},
                {1048576, "1024 KB"}, {1048577, "1.00 MB"},   {3670016, "3.50 MB"},
                {5LL << 30, "5120.00 MB"}};  // beyond 32 bits
    for (const auto& row : rows) EXPECT_EQ(KXAssetInfoView::fileSizeText(row.bytes), row.text) << row.bytes;
}

// Colons become slashes in the date part only. A missing part or an extra one gives no text at
// all, not a partial date.
TEST(KXAssetInfoViewTest, ExifDateNeedsExactlyADateAndATime) {
    const struct {
        const char* exif;
        std::optional<std::string> text;
    } rows[] = {{"2014:05:03 12:34:56", "2014/05/03 12:34:56"},
                {"2014:05:03", std::nullopt},
                {"", std::nullopt},
                {"2014:05:03 12:34:56 extra", std::nullopt}};
    for (const auto& row : rows) EXPECT_EQ(KXAssetInfoView::dateTextFromExifDate(row.exif), row.text) << row.exif;
}

TEST(KXAssetInfoViewTest, PlaceNamesTheCityElseTheStateAndNeedsACountry) {
    using platform::foundation::Dictionary;
    // With both present, the city wins and the state is dropped. An empty country empties the
    // whole text, even when a city is known.
    EXPECT_EQ(KXAssetInfoView::placeText(Dictionary{{"City", "Lyon"}, {"State", "Rhone"}}, "France"), "Lyon, France");
    EXPECT_EQ(KXAssetInfoView::placeText(Dictionary{{"State", "Rhone"}}, "France"), "Rhone, France");
    EXPECT_EQ(KXAssetInfoView::placeText(Dictionary{}, "France"), "France");
    EXPECT_EQ(KXAssetInfoView::placeText(Dictionary{{"City", "Lyon"}}, ""), "");
}

}  // namespace
