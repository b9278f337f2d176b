// Linked into the libFuzzer executables only: the readers log one line for every input they
// reject, which at thousands of inputs a second would fill the disk with the run's output and
// slow the run down. The corpus replays keep the lines, one per file.
#include <string_view>

#include "platform/foundation/Log.h"

namespace {
const bool quiet = [] {
    platform::foundation::setLogSinkForTesting([](std::string_view) {});
    return true;
}();
}  // namespace
