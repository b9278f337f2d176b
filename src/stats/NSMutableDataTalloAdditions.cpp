/*
 * Copies the text's bytes unchanged onto the data's end, adding no terminator.
 */
#include "stats/NSMutableDataTalloAdditions.h"

namespace NSMutableDataTalloAdditions {

void appendUTF8String(platform::foundation::Data& data, std::string_view text) {
    data.insert(data.end(), text.begin(), text.end());
}

}  // namespace NSMutableDataTalloAdditions
