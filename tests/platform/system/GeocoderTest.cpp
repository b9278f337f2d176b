/*
 * Turns coordinates into the nearest known city and checks the address or the error that comes
 * back. A request returns before its answer, which arrives through the main run loop, so the tests
 * turn that loop until a Result is marked done or a time limit passes. Overlapping and cancelled
 * requests and the reading of the city table are covered as well.
 */
#include "platform/system/Geocoder.h"

#include <gtest/gtest.h>

#include "platform/dispatch/RunLoop.h"
#include "support/Waits.h"

namespace {

using namespace platform::system;
using platform::dispatch::RunLoop;

struct Result {
    bool done = false;
    bool onMain = false;
    std::vector<Placemark> placemarks;
    std::optional<platform::foundation::Error> error;
};

Result geocode(Geocoder& geocoder, LocationCoordinate2D at) {
    // Shared with the handler: if the wait below times out, a late answer still writes to live
    // memory and not to a finished stack frame.
    auto result = std::make_shared<Result>();
    geocoder.reverseGeocodeLocation_completionHandler(Location(at, 0, 5, 5, {}), [result](const auto& p, const auto& e) {
        result->done = true;
        result->onMain = platform::dispatch::isMainThread();
        result->placemarks = p;
        result->error = e;
    });
    // A timeout is not reported here; it leaves done false, which the callers assert on first.
    RunLoop::main().runUntil([&] { return result->done; }, snapora::testing::kHangLimit);
    return *result;
}

TEST(GeocoderTest, TheNearestCityWithin30KilometresGivesTheAddress) {
    struct Case {
        const char* name;
        LocationCoordinate2D at;
        const char* city;
        const char* state;
        const char* country;
    };
    const Case hits[] = {
        {"Shinjuku", {35.6938, 139.7034}, "Tokyo", "Tokyo", "Japan"},
        {"between Osaka and Kobe, nearer Kobe", {34.70, 135.25}, "Kobe", "Hyogo", "Japan"},
        {"Sydney harbour, south and east", {-33.8568, 151.2153}, "Sydney", "New South Wales", "Australia"},
        {"Hyde Park, west of Greenwich", {51.5073, -0.1657}, "London", "England", "United Kingdom"},
        {"Singapore, no state", {1.29, 103.85}, "Singapore", "", "Singapore"},
    };
    Geocoder geocoder;
    for (const Case& c : hits) {
        SCOPED_TRACE(c.name);
        Result r = geocode(geocoder, c.at);
        ASSERT_TRUE(r.done);
        EXPECT_TRUE(r.onMain);
        EXPECT_FALSE(r.error);
        ASSERT_EQ(r.placemarks.size(), 1u);
        const Placemark& p = r.placemarks[0];
        EXPECT_EQ(p.locality(), c.city);
        EXPECT_EQ(p.administrativeArea(), c.state);
        EXPECT_EQ(p.country(), c.country);
        EXPECT_EQ(p.addressDictionary().at("City").stringValue(), c.city);
        // A missing state is left out of the dictionary, not stored as an empty string: Singapore
        // has no State key, while administrativeArea answers with an empty string.
        EXPECT_EQ(p.addressDictionary().count("State"), std::string(c.state).empty() ? 0u : 1u);
        // The placemark carries the coordinate that was asked for, not the position of the city.
        EXPECT_EQ(p.location().coordinate(), c.at);
    }
}

TEST(GeocoderTest, NoCityNearOrABadCoordinateIsTheErrorPath) {
    // Two points in open ocean, one about 160 km east of Tokyo, and a latitude beyond the limit of
    // 90 degrees. An invalid coordinate ends in the same error as a place with no city near.
    const LocationCoordinate2D misses[] = {{0, -140}, {-60, 0}, {35.6895, 141.5}, {91, 0}};
    Geocoder geocoder;
    for (auto at : misses) {
        Result r = geocode(geocoder, at);
        ASSERT_TRUE(r.done);
        EXPECT_TRUE(r.placemarks.empty());
        ASSERT_TRUE(r.error);
        EXPECT_EQ(r.error->domain, kCLErrorDomain);
        EXPECT_EQ(r.error->code, kCLErrorGeocodeFoundNoResult);
    }
    // 25 km north of Sapporo is within reach, 35 km is not (the next city is farther still).
    auto near = Geocoder::nearestCity({43.0618 + 0.225, 141.3545});
    // A degree of latitude is about 111 km, so 0.225 degrees is 25 km and 0.315 is 35 km, one on
    // either side of the 30 km limit.
    ASSERT_TRUE(near);
    EXPECT_EQ(near->name, "Sapporo");
    EXPECT_FALSE(Geocoder::nearestCity({43.0618 + 0.315, 141.3545}));
}

TEST(GeocoderTest, ACancelledOrSecondRequestAnswersWithItsError) {
    Geocoder geocoder;
    auto first = std::make_shared<Result>();
    auto second = std::make_shared<Result>();
    auto keep = [](std::shared_ptr<Result> r) {
        return [r](const auto& p, const auto& e) {
            r->done = true;
            r->placemarks = p;
            r->error = e;
        };
    };
    geocoder.reverseGeocodeLocation_completionHandler(Location({35.69, 139.69}, 0, 5, 5, {}), keep(first));
    EXPECT_TRUE(geocoder.isGeocoding());
    // The first request is still under way, so this one is refused with the network error and does
    // not replace it.
    geocoder.reverseGeocodeLocation_completionHandler(Location({34.69, 135.50}, 0, 5, 5, {}), keep(second));
    // Ends the first request, whose handler is still called, with the cancelled error.
    geocoder.cancelGeocode();
    EXPECT_FALSE(geocoder.isGeocoding());
    RunLoop::main().runUntil([&] { return first->done && second->done; }, snapora::testing::kHangLimit);
    // Leaves time for a late result of the cancelled request, which would overwrite the error kept
    // in first.
    RunLoop::main().runFor(0.05);
    ASSERT_TRUE(first->error && second->error);
    EXPECT_EQ(first->error->code, kCLErrorGeocodeCanceled);
    EXPECT_EQ(second->error->code, kCLErrorNetwork);
    EXPECT_TRUE(first->placemarks.empty());
}

}  // namespace

// A table's rows: good ones are kept, comments skipped, and rows with the wrong field count, an
// empty name or a coordinate that is no coordinate are counted and passed over.
TEST(GeocoderTest, ATablesUnreadableRowsArePassedOverAndCounted) {
    // Starts at a value no count can have, so a counter left unwritten would show.
    int bad = -1;
    const auto cities = Geocoder::citiesFromTable("# name\tstate\tcountry\tcode\tlat\tlon\n"
                                                  "Lyon\t\tFrance\tFR\t45.76\t4.84\n"
                                                  "Nowhere\t\tX\tXX\t91\t0\n"
                                                  "\t\tFrance\tFR\t45\t4\n"
                                                  "Short\tFR\n"
                                                  "Paris\tIDF\tFrance\tFR\t48.85\t2.35x\n"
                                                  "Oslo\t\tNorway\tNO\t59.91\t10.75",
                                                  &bad);
    // Lyon's empty state is allowed, and Oslo is read although its row has no line end.
    ASSERT_EQ(cities.size(), 2u);
    EXPECT_EQ(cities[0].name, "Lyon");
    EXPECT_EQ(cities[1].countryCode, "NO");
    // The four are Nowhere with latitude 91, the row without a name, Short with two fields, and
    // Paris, whose longitude has a stray letter after the number.
    EXPECT_EQ(bad, 4);
}
