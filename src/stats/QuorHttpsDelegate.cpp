/*
 * Lets arriving response data end the receiving thread's run loop, when flagged.
 */
#include "stats/QuorHttpsDelegate.h"

#include "platform/dispatch/RunLoop.h"

void QuorHttpsDelegate::connection_didReceiveData(platform::net::URLConnection&, const platform::foundation::Data&) {
    if (shouldStopRunloop()) platform::dispatch::RunLoop::current().stop();
}
