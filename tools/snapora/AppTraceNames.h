#pragma once

// The names the process writes into its --trace file for the application's life-cycle events
// its first frame and its idle moments (the launch steps are traced by the application under their own names),
// and the delegate class it runs.
namespace snapora::app {

inline constexpr const char* kAppDelegateClassName = "AppDelegate";

inline constexpr const char* kTraceDidFinishLaunching = "applicationDidFinishLaunching";
inline constexpr const char* kTraceDidBecomeActive = "applicationDidBecomeActive";
inline constexpr const char* kTraceWillResignActive = "applicationWillResignActive";
inline constexpr const char* kTraceDidEnterBackground = "applicationDidEnterBackground";
inline constexpr const char* kTraceWillEnterForeground = "applicationWillEnterForeground";
inline constexpr const char* kTraceWillTerminate = "applicationWillTerminate";
inline constexpr const char* kTraceFirstFrame = "first-frame";
// Written once the screen has stood still for kIdleAfter seconds after a frame or after a mouse
// button press or release, with the outcome "frame N buttons M" (N the last frame's number, M the
// presses and releases the window has taken in so far): a driver outside the process waits for
// it after an input instead of sleeping, and knows its input was taken in when M counts it. A
// screen that keeps moving (the live camera) writes none.
inline constexpr const char* kTraceIdle = "idle";
inline constexpr double kIdleAfter = 0.25;

}  // namespace snapora::app
