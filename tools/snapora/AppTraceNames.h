#pragma once

// The names the process writes into its --trace file for the application's life-cycle events
// and its first frame (the launch steps are traced by the application under their own names),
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

}  // namespace snapora::app
