#pragma once

#include <string>
#include <vector>

namespace snapora::app {

// Keeps SIGINT and SIGTERM from interrupting any thread, so that the application's own signal
// thread receives them. Call first in main, before any thread starts (threads inherit it).
void blockTerminationSignals();

// `snapora [--headless] [--url URL [--source-app ID]] [--push-payload JSON] [--script FILE]
// [--trace FILE]`: runs the application (the "AppDelegate" class, or a plain window while none
// is registered) until SIGINT, SIGTERM or a script's "quit". A quit closes the application as
// the phone does (resign active, background, terminate) and answers 0; a usage error, a bad
// script line or a script command that cannot be carried out answers 2 with one line on
// standard error. args are the arguments after the program name.
int runApplication(int argc, char** argv, const std::vector<std::string>& args);

}  // namespace snapora::app
