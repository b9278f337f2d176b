#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// NSArraySPXAdditions: bounds-checked element access and random picks over arrays, used all
// over the app. They work on any vector: an array of Values (platform::foundation::Array),
// where a missing element reads as null, or of shared pointers, where it reads as nullptr.
// Elements are copied out, so a later change to the array never changes an answer.
// Stateless apart from the random source; any thread.
namespace NSArraySPXAdditions {

// The element at the index, or the empty value (null, nullptr) when the index is not below the
// count. Never fails.
template <class T>
T checkObjectAtIndex(const std::vector<T>& array, std::size_t index) {
    return index < array.size() ? array[index] : T{};
}
template <class T>
T checkedObjectAtIndex(const std::vector<T>& array, std::size_t index) {
    return checkObjectAtIndex(array, index);
}

// A uniform random number below `bound` (0 for a bound of 0), from a per-thread generator.
std::uint32_t uniformRandom(std::uint32_t bound);
// A 32-bit random number.
std::uint32_t random32();

// A copy in a random cyclic order: each position but the last is exchanged with a random later
// one, so with two or more elements no element keeps its place (two are always swapped; three
// come out in one of the two rotations).
template <class T>
std::vector<T> shuffle(const std::vector<T>& array) {
    std::vector<T> result = array;
    const std::size_t n = result.size();
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t remaining = n - 1 - i;
        std::size_t j = i + 1 + uniformRandom(static_cast<std::uint32_t>(remaining));
        if (j > n - 1) j = n - 1;
        std::swap(result[i], result[j]);
    }
    return result;
}

// Up to `count` distinct elements picked at random (in the order they were picked). The count
// is clamped to the number of distinct elements, so an array holding equal elements can never
// make the pick loop forever.
template <class T>
std::vector<T> randomSelectionInArrayWithCount(const std::vector<T>& array, std::size_t count) {
    std::size_t distinct = 0;
    for (std::size_t i = 0; i < array.size(); ++i) {
        bool seen = false;
        for (std::size_t j = 0; j < i && !seen; ++j) seen = array[j] == array[i];
        if (!seen) ++distinct;
    }
    const std::size_t wanted = count < distinct ? count : distinct;
    std::vector<T> picked;
    while (picked.size() < wanted) {
        const T& candidate = array[random32() % array.size()];
        bool already = false;
        for (const auto& p : picked) already = already || p == candidate;
        if (!already) picked.push_back(candidate);
    }
    return picked;
}

}  // namespace NSArraySPXAdditions
