// Feeds arbitrary bytes as the geocoder's city table (a file the environment may name): rows that
// cannot be read are passed over and counted, and every city kept has a name and a coordinate
// that is one.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/system/Geocoder.h"

using namespace platform::system;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    int bad = -1;
    const auto cities = Geocoder::citiesFromTable(std::string_view(reinterpret_cast<const char*>(data), size), &bad);
    if (bad < 0) std::abort();
    for (const City& city : cities) {
        if (city.name.empty() || !LocationCoordinate2DIsValid(city.coordinate)) std::abort();
    }
    return 0;
}
