// KXClassRegistry: the older picker's class replacement by name. Each replaceable class keeps a
// table of makers keyed by class name; a maker returns the replaceable base type, so whatever it
// makes is that class or a subclass of it by construction. A class registers its own maker (and
// the host registers its subclasses at start); KXConfig maps a requested name to the host's
// replacement, and a name without a maker for that base resolves to the requested class.
// Thread safety: registration happens at start and in tests; look-ups may come from any thread.
// Tests: tests/gallery/legacy/KXConfigTest.cpp
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>

// The names of every class registered under any base: "does a class of that name exist".
class KXClassNames {
public:
    static bool exists(const std::string& name) {
        std::lock_guard lock(mutex());
        return names().count(name) > 0;
    }
    static void add(const std::string& name) {
        std::lock_guard lock(mutex());
        names().insert(name);
    }

private:
    static std::set<std::string>& names() {
        static std::set<std::string> set;
        return set;
    }
    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
};

template <class Base, class... Args>
class KXClassRegistry {
public:
    using Maker = std::function<std::shared_ptr<Base>(Args...)>;

    static void registerClass(const std::string& name, Maker maker) {
        KXClassNames::add(name);
        std::lock_guard lock(mutex());
        makers()[name] = std::move(maker);
    }
    static bool has(const std::string& name) {
        std::lock_guard lock(mutex());
        return makers().count(name) > 0;
    }
    // Makes the class named, or the fallback class when no maker of this base has that name;
    // nullptr when neither is registered.
    static std::shared_ptr<Base> make(const std::string& name, const std::string& fallback, Args... args) {
        Maker maker;
        {
            std::lock_guard lock(mutex());
            auto it = makers().find(name);
            if (it == makers().end()) it = makers().find(fallback);
            if (it == makers().end()) return nullptr;
            maker = it->second;
        }
        return maker(std::forward<Args>(args)...);
    }

private:
    static std::map<std::string, Maker>& makers() {
        static std::map<std::string, Maker> table;
        return table;
    }
    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
};
