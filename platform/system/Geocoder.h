// platform::system::Geocoder and Placemark: stand in for CLGeocoder's reverse geocoding and
// CLPlacemark, answered from a bundled table of world cities (resources/WorldCities.tsv, written
// from public coordinates, CC0) instead of a server.
// Reproduced: reverseGeocodeLocation_completionHandler answers once, on the main queue, with one
//   placemark for the nearest city within kMaximumDistance (locality = City, administrative
//   area = State, country, ISO country code, the address dictionary "City", "State", "Country",
//   "CountryCode"), or no placemark and the error kCLErrorDomain / kCLErrorGeocodeFoundNoResult
//   when no city is that near (or the coordinate is invalid, or the table cannot be read);
//   cancelGeocode drops an answer not yet given (the handler then gets kCLErrorGeocodeCanceled);
//   one request at a time per geocoder (a second one while the first runs fails with
//   kCLErrorNetwork, as the phone's does).
// Tests: tests/platform/system/GeocoderTest.cpp
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Error.h"
#include "platform/foundation/Value.h"
#include "platform/system/Location.h"

namespace platform::system {

inline constexpr long kCLErrorNetwork = 2;
inline constexpr long kCLErrorGeocodeFoundNoResult = 8;
inline constexpr long kCLErrorGeocodeCanceled = 10;

// One row of the city table.
struct City {
    std::string name;
    std::string state;  // may be empty
    std::string country;
    std::string countryCode;
    LocationCoordinate2D coordinate;
};

class Placemark {
public:
    Placemark(const City& city, Location location);

    const Location& location() const { return location_; }
    const std::string& name() const { return locality_; }
    const std::string& locality() const { return locality_; }
    const std::string& administrativeArea() const { return administrativeArea_; }
    const std::string& country() const { return country_; }
    const std::string& ISOcountryCode() const { return countryCode_; }
    // "City", "State" (when the city has one), "Country", "CountryCode".
    const foundation::Dictionary& addressDictionary() const { return address_; }

private:
    Location location_;
    std::string locality_;
    std::string administrativeArea_;
    std::string country_;
    std::string countryCode_;
    foundation::Dictionary address_;
};

class Geocoder {
public:
    Geocoder();
    static constexpr double kMaximumDistance = 30000;  // metres

    using CompletionHandler =
        std::function<void(const std::vector<Placemark>& placemarks, const std::optional<foundation::Error>& error)>;

    void reverseGeocodeLocation_completionHandler(const Location& location, CompletionHandler completionHandler);
    void cancelGeocode();
    bool isGeocoding() const;

    // The nearest city within kMaximumDistance, answered at once (the photo library's moments
    // use it for their place names); nullopt when none is that near.
    static std::optional<City> nearestCity(LocationCoordinate2D coordinate);
    // The table (read once): SNAPORA_WORLD_CITIES when set, else the main bundle's
    // "WorldCities.tsv"; rows that cannot be read are passed over (logged once).
    static const std::vector<City>& cities();
    // The cities of a table's text: tab-separated rows of name, state, country, country code,
    // latitude and longitude; '#' starts a comment line. Rows that cannot be read are passed over
    // and counted in badRows.
    static std::vector<City> citiesFromTable(std::string_view text, int* badRows = nullptr);

private:
private:
    struct Request;
    struct State;
    // Shared with the answers on their way, which may outlive the geocoder.
    std::shared_ptr<State> state_;
};

}  // namespace platform::system
