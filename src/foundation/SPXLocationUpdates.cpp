/*
 * Forwards start and stop requests to two replaceable callbacks in one process-wide slot, which
 * has no lock, so installing and calling them must stay on one thread.
 */
#include "foundation/SPXLocationUpdates.h"

#include <utility>

namespace {

struct Handlers {
    SPXLocationUpdates::Handler start;
    SPXLocationUpdates::Handler stop;
};

Handlers& handlers() {
    static Handlers shared;
    return shared;
}

}  // namespace

void SPXLocationUpdates::setHandlers(Handler start, Handler stop) {
    handlers().start = std::move(start);
    handlers().stop = std::move(stop);
}

void SPXLocationUpdates::start() {
    if (handlers().start) handlers().start();
}

void SPXLocationUpdates::stop() {
    if (handlers().stop) handlers().stop();
}
