/*
 * Creates the shared timing probe on first use and fixes its date formatter's pattern.
 */
#include "foundation/SPXTimeChecker.h"

SPXTimeChecker& SPXTimeChecker::sharedObject() {
    static SPXTimeChecker instance;
    return instance;
}

SPXTimeChecker::SPXTimeChecker() : dateFormatter_(std::make_unique<platform::foundation::DateFormatter>()) {
    dateFormatter_->setDateFormat("yy-MM-dd HH:mm:ss");
}
