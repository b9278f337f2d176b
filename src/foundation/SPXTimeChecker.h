#pragma once

#include <memory>
#include <string>

#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/Value.h"

// SPXTimeChecker: the editor's timing probe. One shared instance; its measuring calls take a key
// and do nothing (the editor calls them between its initial and normal states). The dictionary
// and the date formatter ("yy-MM-dd HH:mm:ss", current locale) are made once and kept unused.
// Thread-safe creation. Tests: tests/foundation/UIInterfaceSPXAdditionsTest.cpp
class SPXTimeChecker {
public:
    static SPXTimeChecker& sharedObject();

    void startCheck(const std::string& key) { (void)key; }
    void elapseCheck(const std::string& key) { (void)key; }
    void endCheck(const std::string& key) { (void)key; }

    platform::foundation::Dictionary& dic() { return dic_; }
    platform::foundation::DateFormatter& dateFormatter() { return *dateFormatter_; }

private:
    SPXTimeChecker();
    platform::foundation::Dictionary dic_;
    std::unique_ptr<platform::foundation::DateFormatter> dateFormatter_;
};
