#include "platform/graphics/ThaiWords.h"

#include <cstdlib>
#include <mutex>
#include <string>

#include <datrie/trie.h>

#include "platform/foundation/Log.h"

namespace platform::graphics::ThaiWords {

namespace {

// The longest dictionary word looked for; the dictionary's longest words are shorter.
constexpr std::size_t kLongestWord = 40;

// libthai's dictionary, read once; null when it cannot be read. Reading a trie changes nothing
// in it, so threads share it without a lock.
Trie* dictionary() {
    static Trie* trie = nullptr;
    static std::once_flag opened;
    std::call_once(opened, [] {
        const char* folder = std::getenv("LIBTHAI_DICTDIR");
        std::string path = std::string(folder && *folder ? folder : "/usr/share/libthai") + "/thbrk.tri";
        trie = trie_new_from_file(path.c_str());
        if (!trie) foundation::log("Thai words: no dictionary at " + path + "; long Thai words break between letters");
    });
    return trie;
}

}  // namespace

bool isThaiLetter(char32_t c) { return c >= 0x0E01 && c <= 0x0E4E && c != 0x0E3F; }

std::vector<std::size_t> innerBreaks(std::u32string_view word) {
    std::vector<std::size_t> breaks;
    Trie* trie = dictionary();
    const std::size_t n = word.size();
    if (!trie || n < 2) return breaks;
    // isWord[i * (n + 1) + j]: the characters from i up to j form a dictionary word.
    std::vector<bool> isWord((n + 1) * (n + 1), false);
    TrieState* state = trie_root(trie);
    for (std::size_t i = 0; i < n; ++i) {
        trie_state_rewind(state);
        for (std::size_t j = i; j < n && j - i < kLongestWord; ++j) {
            if (!trie_state_walk(state, static_cast<AlphaChar>(word[j]))) break;
            if (trie_state_is_terminal(state)) isWord[i * (n + 1) + j + 1] = true;
        }
    }
    trie_state_free(state);
    // The fewest words the rest of the word from each position is made of, and of those ways the
    // one whose longest word is longest: a compound is cut into its parts, not its parts into
    // smaller words ("ราย" + "ละเอียด", not "รายละ" + "เอียด").
    struct Way {
        std::size_t words = 0;    // 0: the rest cannot be made of words
        std::size_t longest = 0;
        std::size_t next = 0;     // where the first word of the way ends
    };
    auto better = [](const Way& a, const Way& b) {
        if (!b.words) return a.words != 0;
        return a.words && (a.words < b.words || (a.words == b.words && a.longest > b.longest));
    };
    std::vector<Way> rest(n + 1);
    for (std::size_t i = n; i-- > 0;) {
        for (std::size_t j = i + 1; j <= n; ++j) {
            if (!isWord[i * (n + 1) + j] || (j < n && !rest[j].words)) continue;
            // The whole word is one way of the whole word, but not a cut: at 0 a way has two words.
            if (i == 0 && j == n) continue;
            Way way{j == n ? 1 : rest[j].words + 1, std::max(j - i, j == n ? 0 : rest[j].longest), j};
            if (better(way, rest[i])) rest[i] = way;
        }
    }
    if (!rest[0].words) return breaks;
    for (std::size_t at = rest[0].next; at < n; at = rest[at].next) breaks.push_back(at);
    return breaks;
}

}  // namespace platform::graphics::ThaiWords
