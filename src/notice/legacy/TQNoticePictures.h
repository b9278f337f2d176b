// The older notice module's four event-page pictures, drawn at build time (tools/notice-pictures)
// and compiled in as PNG byte blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace TQNoticePictures {

struct Picture {
    const char* name;
    const std::uint8_t* bytes;
    std::size_t length;
};

const std::vector<Picture>& all();

}  // namespace TQNoticePictures
