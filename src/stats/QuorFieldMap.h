#pragma once

#include <cstddef>
#include <initializer_list>
#include <iosfwd>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// QuorFieldMap: the named fields of a log event, text keys to byte values (bytes are held in
// std::string, as Thrift's C++ binary type holds them). Entries keep the order in which they
// were first written: writing a key again replaces its value in place, so an event's fields
// travel in the order the log client wrote them ("Platform", "DeviceModel", ... "logLevel").
// A log event holds a dozen fields, so lookups are linear. Also the C++ type of the service's
// map field (see thrift/quor2.thrift), hence the container-style members.
class QuorFieldMap {
public:
    using value_type = std::pair<std::string, std::string>;
    using const_iterator = std::vector<value_type>::const_iterator;
    using iterator = std::vector<value_type>::iterator;

    QuorFieldMap() = default;
    QuorFieldMap(std::initializer_list<value_type> entries);

    // The value of key, appended empty when absent.
    std::string& operator[](const std::string& key);
    // Writes key: replaces the value in place, or appends the entry.
    void set(std::string_view key, std::string_view value);
    // The value, or nullptr when absent.
    const std::string* find(std::string_view key) const;
    bool contains(std::string_view key) const { return find(key) != nullptr; }
    // Removes the entry; a missing key changes nothing.
    void erase(std::string_view key);
    std::vector<std::string> keys() const;

    void clear() { entries_.clear(); }
    void reserve(std::size_t count) { entries_.reserve(count); }
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }
    iterator begin() { return entries_.begin(); }
    iterator end() { return entries_.end(); }

    // Equal when they hold the same entries, whatever their order.
    friend bool operator==(const QuorFieldMap& a, const QuorFieldMap& b);

private:
    std::vector<value_type> entries_;
};

// The text form Thrift's generated printers use.
std::string to_string(const QuorFieldMap& map);
std::ostream& operator<<(std::ostream& out, const QuorFieldMap& map);
