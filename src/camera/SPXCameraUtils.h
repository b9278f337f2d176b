#pragma once

// SPXCameraUtils: the camera's capture and save size rules. Class-level operations only.
// Main thread, no state.
// Tests: tests/camera/SPXCameraLayoutTest.cpp
class SPXCameraUtils {
public:
    SPXCameraUtils() = delete;

    // YES when the portrait screen's width / height (single precision) is at most 0.5634:
    // every tall phone screen (320 x 568, 375 x 667, 414 x 736), not 320 x 480.
    static bool is9_16RatioSupport();
};
