// Feeds arbitrary bytes, as a colour-table file, to the table reader and the curve texture built
// from it: a file shorter than a table gives no table (all-black curves), a longer one is cut to
// its first 768 bytes, and every texel holds the entries the table gives for its column and row.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "filters/FilterFioroColorTableFilter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> file(data, data + size);
    const auto table = FilterFioroColorTableFilter::tableFromFileBytes(file);
    if (size < 768 ? !table.empty() : table.size() != 768) std::abort();
    const auto texels = FilterFioroColorTableFilter::curveTexels(table);
    if (texels.size() != 256u * 256u * 4u) std::abort();
    // A few texels, chosen by the input, against the table.
    for (std::size_t i = 0; i + 1 < size && i < 16; i += 2) {
        const int x = data[i], y = data[i + 1];
        const std::uint8_t* t = &texels[(static_cast<std::size_t>(y) * 256 + x) * 4];
        if (table.empty()) {
            if (t[0] || t[1] || t[2] || t[3]) std::abort();
        } else if (t[0] != table[x * 3] || t[1] != table[y * 3 + 1] || t[2] != table[x * 3 + 2] || t[3] != 1) {
            std::abort();
        }
    }
    return 0;
}
