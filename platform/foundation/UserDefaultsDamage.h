// Whether the user defaults started from a damaged preferences file: UserDefaults moves such a
// file aside and starts empty (the app then shows its first-start pages again), and the app tells
// the user why with this.
// Tests: tests/platform/foundation/UserDefaultsTest.cpp
#pragma once

namespace platform::foundation {

// YES when the standard defaults, as read now (the file is read first if it was not yet), came
// from a damaged file; NO after a reset until a damaged file is read again.
bool userDefaultsWereReadFromDamagedFile();

}  // namespace platform::foundation
