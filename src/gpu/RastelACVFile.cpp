/*
 * Parses a curve file in one forward pass inside the constructor, taking each number through a
 * reader that answers nullopt once the data runs out. Empty data, a missing number or a low curve
 * count ends the constructor early with a log line. Curves gather in a local list and reach the
 * members only after the last one was read whole, so a rejected file leaves none behind.
 */
#include "gpu/RastelACVFile.h"

#include <cstdio>
#include <string>

#include "platform/foundation/Log.h"

namespace {

constexpr int kRequiredCurves = 4;
constexpr float kLevelScale = 0.003921569f;  // 1 / 255 in single precision

// The data as the log shows it: hex bytes in groups of four, between angle brackets.
std::string describe(const platform::foundation::Data& data) {
    // Bytes 01 02 03 04 05 give "<01020304 05>", and empty data gives "<>".
    std::string text = "<";
    char hex[3];
    for (std::size_t i = 0; i < data.size(); ++i) {
        if (i > 0 && i % 4 == 0) text += ' ';
        std::snprintf(hex, sizeof hex, "%02x", data[i]);
        text += hex;
    }
    return text + ">";
}

// Big-endian 16-bit reads that never pass the end of the data.
class BigEndianReader {
public:
    explicit BigEndianReader(const platform::foundation::Data& data) : data_(data) {}

    std::optional<std::uint16_t> readUInt16() {
        // A failed read leaves the offset where it was, so the log can name the byte at which the
        // missing value would start.
        if (offset_ + 2 > data_.size()) return std::nullopt;
        const auto value = static_cast<std::uint16_t>((data_[offset_] << 8) | data_[offset_ + 1]);
        offset_ += 2;
        return value;
    }
    std::optional<std::int16_t> readInt16() {
        auto value = readUInt16();
        if (!value) return std::nullopt;
        return static_cast<std::int16_t>(*value);
    }
    std::size_t offset() const { return offset_; }

private:
    // Held by reference, so the data must outlive the reader.
    const platform::foundation::Data& data_;
    std::size_t offset_ = 0;
};

}  // namespace

RastelACVFile::RastelACVFile(const platform::foundation::Data& data) {
    if (data.empty()) {
        platform::foundation::log("failed to init ACVFile with data:" + describe(data));
        return;
    }
    BigEndianReader reader(data);
    const auto version = reader.readInt16();
    const auto totalCurves = reader.readInt16();
    if (!version || !totalCurves) {
        platform::foundation::log("ACV curve file rejected: " + std::to_string(data.size()) +
                                  " bytes are too few for its header");
        return;
    }
    // Both values are stored before the count check, so a file rejected below still reports them.
    // The count is signed, and a negative one is rejected too.
    version_ = *version;
    totalCurves_ = *totalCurves;
    if (totalCurves_ < kRequiredCurves) {
        platform::foundation::log("ACV curve file rejected: it holds " + std::to_string(totalCurves_) +
                                  " curves, at least 4 are needed");
        return;
    }

    std::vector<Points> curves;
    for (int curve = 0; curve < totalCurves_; ++curve) {
        // A count of 0 gives a curve that is present but has no points.
        const auto pointCount = reader.readUInt16();
        Points points;
        bool complete = pointCount.has_value();
        for (int i = 0; complete && i < *pointCount; ++i) {
            // The output level comes first in the file but second in the point: levels 128 and
            // then 64 become about (0.251, 0.502).
            const auto output = reader.readUInt16();
            const auto input = reader.readUInt16();
            complete = output && input;
            if (complete) points.push_back({*input * kLevelScale, *output * kLevelScale});
        }
        if (!complete) {
            platform::foundation::log("ACV curve file rejected: curve " + std::to_string(curve) +
                                      " is cut off at byte " + std::to_string(reader.offset()) + " of " +
                                      std::to_string(data.size()));
            return;
        }
        curves.push_back(std::move(points));
    }
    rgbCompositeCurvePoints_ = std::move(curves[0]);
    redCurvePoints_ = std::move(curves[1]);
    greenCurvePoints_ = std::move(curves[2]);
    blueCurvePoints_ = std::move(curves[3]);
}
