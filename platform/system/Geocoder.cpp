/*
 * Turns a coordinate into the nearest known city, using a table that is read once per process. A
 * request runs its search on the global queue and answers on the main queue. State records the
 * running request and Request holds its handler; each has its own mutex, and no path holds both at
 * once. Answering and cancelling both go through Request::take, so whichever comes first gets the
 * handler and the other finds nothing to call.
 */
#include "platform/system/Geocoder.h"

#include <cmath>
#include <cstdlib>
#include <sstream>

#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Log.h"

namespace platform::system {

using foundation::Dictionary;
using foundation::Error;

namespace {

constexpr double kEarthRadius = 6371000.0;

// Haversine formula, in metres. Rounding can push the root just above 1 for opposite points, where
// asin would give NaN, hence the min. One degree along a meridian gives about 111,195 m.
double distanceMetres(LocationCoordinate2D a, LocationCoordinate2D b) {
    constexpr double rad = M_PI / 180.0;
    double dLat = (b.latitude - a.latitude) * rad;
    double dLon = (b.longitude - a.longitude) * rad;
    double h = std::sin(dLat / 2) * std::sin(dLat / 2) +
               std::cos(a.latitude * rad) * std::cos(b.latitude * rad) * std::sin(dLon / 2) * std::sin(dLon / 2);
    return 2 * kEarthRadius * std::asin(std::min(1.0, std::sqrt(h)));
}

// The shipped table holds a few hundred cities in under 20 KB; a world table of every town
// would still fit well within this.
constexpr std::size_t kMaxTableBytes = 16u << 20;

std::vector<City> readTable() {
    std::string path;
    // A variable that is set but empty counts as unset and leaves the choice to the bundle.
    if (const char* configured = std::getenv("SNAPORA_WORLD_CITIES"); configured && *configured) {
        path = configured;
    } else if (auto found = foundation::Bundle::mainBundle()->pathForResource("WorldCities", "tsv")) {
        path = *found;
    }
    std::vector<City> cities;
    // The path may come from the environment: read as any file named from outside is (a regular
    // file, opened without waiting, of a bounded size).
    foundation::Error error;
    const auto bytes = path.empty() ? std::nullopt
                                    : foundation::FileManager::defaultManager().contentsOfRegularFileAtPath(path, kMaxTableBytes, &error);
    // An empty path ends here too, with no error text to add. The empty table is a valid result:
    // each lookup then finds no city.
    if (!bytes) {
        foundation::log("Geocoder: the city table cannot be read" +
                        (path.empty() ? std::string() : ": " + error.localizedDescription()));
        return cities;
    }
    int bad = 0;
    cities = Geocoder::citiesFromTable(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), &bad);
    if (bad) foundation::log("Geocoder: " + std::to_string(bad) + " rows of " + path + " cannot be read");
    return cities;
}

}  // namespace

// Parses row by row, so one bad row costs only itself. An empty state still counts as a field:
// name, nothing, "France", "FR", "48.85" and "2.35" make six.
std::vector<City> Geocoder::citiesFromTable(std::string_view text, int* badRows) {
    int bad = 0;
    std::vector<City> cities;
    std::istringstream in{std::string(text)};
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line.front() == '#') continue;
        std::vector<std::string> fields;
        std::stringstream row(line);
        std::string field;
        while (std::getline(row, field, '\t')) fields.push_back(field);
        // Must come before fields[4] and fields[5] are read.
        if (fields.size() != 6) {
            ++bad;
            continue;
        }
        char* end1 = nullptr;
        char* end2 = nullptr;
        // strtod stops at the first character it cannot use, so end points at the terminator only
        // when the whole field was consumed. "48.85x" leaves it at "x" and the row is refused, as
        // it is for a carriage return at the end of the longitude.
        double lat = std::strtod(fields[4].c_str(), &end1);
        double lon = std::strtod(fields[5].c_str(), &end2);
        // The range test also refuses "nan" and "inf", which strtod accepts, so that later
        // distances are computed from finite degrees.
        if (fields[0].empty() || *end1 || *end2 || !LocationCoordinate2DIsValid({lat, lon})) {
            ++bad;
            continue;
        }
        cities.push_back(City{fields[0], fields[1], fields[2], fields[3], {lat, lon}});
    }
    if (badRows) *badRows = bad;
    return cities;
}

// location is kept as given, apart from the city's own coordinate: reverse geocoding passes the
// place that was asked about.
Placemark::Placemark(const City& city, Location location)
    : location_(std::move(location)),
      locality_(city.name),
      administrativeArea_(city.state),
      country_(city.country),
      countryCode_(city.countryCode) {
    address_["City"] = city.name;
    // The key is absent for a city without a state, while administrativeArea_ is then an empty
    // string.
    if (!city.state.empty()) address_["State"] = city.state;
    address_["Country"] = city.country;
    address_["CountryCode"] = city.countryCode;
}

const std::vector<City>& Geocoder::cities() {
    // The language runs this initialisation once even if several threads arrive together; the
    // others wait for the file to be read. A failed read is kept as well, so it is not tried again
    // in this process.
    static const std::vector<City> table = readTable();
    return table;
}

std::optional<City> Geocoder::nearestCity(LocationCoordinate2D coordinate) {
    if (!LocationCoordinate2DIsValid(coordinate)) return std::nullopt;
    const City* best = nullptr;
    // Starting at the limit makes one comparison do both jobs: with cities 40, 12 and 5 km away,
    // the first is refused, the second taken and the third replaces it. A city at exactly 30,000 m
    // counts, and of two equally near the later row wins.
    double bestDistance = kMaximumDistance;
    for (const City& city : cities()) {
        // A cheap test first: a degree of latitude is about 111 km.
        if (std::abs(city.coordinate.latitude - coordinate.latitude) > 1.0) continue;
        // There is no such shortcut for longitude, whose degrees shrink towards the poles and jump
        // at 180; the formula copes with both.
        double d = distanceMetres(coordinate, city.coordinate);
        if (d <= bestDistance) {
            bestDistance = d;
            best = &city;
        }
    }
    if (!best) return std::nullopt;
    return *best;
}

// One question and its handler. The mutex makes take a single decision between an answer on the
// main queue and a cancel from another thread; the handler is moved out, so it runs after the lock
// is released.
struct Geocoder::Request {
    std::mutex mutex;
    CompletionHandler handler;
    bool answered = false;
    // Answers once; false when it was answered already.
    bool take(CompletionHandler& out) {
        std::lock_guard lock(mutex);
        if (answered) return false;
        answered = true;
        out = std::move(handler);
        return true;
    }
};

// current is set exactly while a request counts as running; mutex guards it.
struct Geocoder::State {
    std::mutex mutex;
    std::shared_ptr<Request> current;
};

Geocoder::Geocoder() : state_(std::make_shared<State>()) {}

void Geocoder::reverseGeocodeLocation_completionHandler(const Location& location, CompletionHandler completionHandler) {
    auto request = std::make_shared<Request>();
    request->handler = std::move(completionHandler);
    {
        std::lock_guard lock(state_->mutex);
        if (state_->current) {
            // The refused request never becomes current, so the running one is undisturbed and
            // cancelGeocode cannot reach this one. Its error is queued rather than called here,
            // where state_->mutex is still held.
            dispatch::DispatchQueue::main()->async([request] {
                CompletionHandler handler;
                if (request->take(handler) && handler) {
                    handler({}, Error(kCLErrorDomain, kCLErrorNetwork,
                                      Dictionary{{foundation::kLocalizedDescriptionKey, "A geocoding request is running."}}));
                }
            });
            return;
        }
        state_->current = request;
    }
    // Captures the shared state rather than this, so the answer still arrives if the geocoder is
    // destroyed first.
    dispatch::DispatchQueue::global()->async([state = state_, request, location] {
        auto city = nearestCity(location.coordinate());
        dispatch::DispatchQueue::main()->async([state, request, location, city] {
            {
                std::lock_guard lock(state->mutex);
                // Cleared only if it is still this request: when A was cancelled and B started,
                // A's late arrival must leave B running. It happens before the handler is called,
                // so the handler can start the next request at once.
                if (state->current == request) state->current.reset();
            }
            CompletionHandler handler;
            // take fails when cancelGeocode came first; an empty handler is used up without a
            // call.
            if (!request->take(handler) || !handler) return;
            if (!city) {
                handler({}, Error(kCLErrorDomain, kCLErrorGeocodeFoundNoResult,
                                  Dictionary{{foundation::kLocalizedDescriptionKey, "No place was found near the location."}}));
                return;
            }
            handler({Placemark(*city, location)}, std::nullopt);
        });
    });
}

void Geocoder::cancelGeocode() {
    std::shared_ptr<Request> request;
    {
        std::lock_guard lock(state_->mutex);
        // Emptying current here lets a new request start right away, though the old search may
        // still be running.
        request = std::move(state_->current);
    }
    // The answer on its way is dropped now; the handler hears of the cancellation instead.
    CompletionHandler handler;
    // Does nothing without a running request, or when the answer has already taken the handler.
    if (!request || !request->take(handler) || !handler) return;
    dispatch::DispatchQueue::main()->async([handler = std::move(handler)] {
        handler({}, Error(kCLErrorDomain, kCLErrorGeocodeCanceled,
                          Dictionary{{foundation::kLocalizedDescriptionKey, "The geocoding request was cancelled."}}));
    });
}

bool Geocoder::isGeocoding() const {
    std::lock_guard lock(state_->mutex);
    return state_->current != nullptr;
}

}  // namespace platform::system
