// platform::system::Location: a fix (CLLocation) with its coordinate, altitude, accuracies and time.
#pragma once

#include "platform/foundation/Date.h"

namespace platform::system {

// The error domain of the location service and the geocoder (the phone's kCLErrorDomain).
inline constexpr const char* kCLErrorDomain = "kCLErrorDomain";

// A position in degrees (CLLocationCoordinate2D).
struct LocationCoordinate2D {
    double latitude = 0;
    double longitude = 0;
    friend bool operator==(const LocationCoordinate2D&, const LocationCoordinate2D&) = default;
};

// Whether the coordinate lies on the globe (CLLocationCoordinate2DIsValid).
inline bool LocationCoordinate2DIsValid(LocationCoordinate2D coordinate) {
    return coordinate.latitude >= -90 && coordinate.latitude <= 90 && coordinate.longitude >= -180 &&
           coordinate.longitude <= 180;
}

// platform::system::Location: stands in for CLLocation, one fix: where, how high, how exact
// (accuracies in metres; a negative horizontal accuracy marks an invalid fix, a negative
// vertical one an unknown altitude), when, and the course and speed (-1 when unknown).
class Location {
public:
    Location() = default;
    Location(LocationCoordinate2D coordinate, double altitude, double horizontalAccuracy, double verticalAccuracy,
             foundation::Date timestamp, double course = -1, double speed = -1)
        : coordinate_(coordinate), altitude_(altitude), horizontalAccuracy_(horizontalAccuracy),
          verticalAccuracy_(verticalAccuracy), timestamp_(timestamp), course_(course), speed_(speed) {}

    LocationCoordinate2D coordinate() const { return coordinate_; }
    double altitude() const { return altitude_; }
    double horizontalAccuracy() const { return horizontalAccuracy_; }
    double verticalAccuracy() const { return verticalAccuracy_; }
    foundation::Date timestamp() const { return timestamp_; }
    double course() const { return course_; }
    double speed() const { return speed_; }

    // Metres along the earth's surface (great circle on the mean radius).
    double distanceFromLocation(const Location& other) const;

    friend bool operator==(const Location&, const Location&) = default;

private:
    LocationCoordinate2D coordinate_;
    double altitude_ = 0;
    double horizontalAccuracy_ = -1;
    double verticalAccuracy_ = -1;
    foundation::Date timestamp_;
    double course_ = -1;
    double speed_ = -1;
};

}  // namespace platform::system
