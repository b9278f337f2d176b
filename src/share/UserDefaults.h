// UserDefaults: the persisted mirror of the messenger login ("keyAuthVO") that screens read
// without asking the messenger kit. Written by the login session on every login and logout.
#pragma once

class UserDefaults {
public:
    // Writes the flag and synchronises the defaults at once.
    static void setVomoAuthorized(bool authorized);
    // NO when never written.
    static bool isVomoAuthorized();
};
