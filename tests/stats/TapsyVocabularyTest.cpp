#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

struct Vocabulary {
    std::set<std::string> areas;
    std::set<std::string> actions;
};

Vocabulary loadVocabulary() {
    Vocabulary vocabulary;
    std::ifstream in(snapora::testing::fixturePath("stats/click-vocabulary.txt"));
    for (std::string kind, word; in >> kind;) {
        if (kind.front() == '#') {
            std::getline(in, word);
            continue;
        }
        in >> word;
        (kind == "area" ? vocabulary.areas : vocabulary.actions).insert(word);
    }
    return vocabulary;
}

// Every click or launch report written with literal texts anywhere in the app and its tools
// uses an area id and an action the collector knows: a typo (or a "corrected" spelling such as
// "medium" for the collector's "mdeium") would make a report nobody counts.
TEST(TapsyVocabularyTest, CallSitesUseTheCollectorsAreaIdsAndActions) {
    const Vocabulary vocabulary = loadVocabulary();
    ASSERT_EQ(vocabulary.areas.size(), 111u);
    ASSERT_EQ(vocabulary.actions.size(), 412u);

    const fs::path root = snapora::testing::fixturePath("stats").parent_path().parent_path().parent_path();
    const std::regex call(
        R"re(TapsyTracker::did(?:Click|Launch)WithAreaId(?:NoPrefix)?_action(?:_documentId)?\(\s*"([^"]*)"\s*,\s*"([^"]*)")re");
    int callSites = 0;
    for (const char* folder : {"src", "tools"}) {
        for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
            if (!entry.is_regular_file() || entry.path().extension() != ".cpp") continue;
            std::ifstream in(entry.path());
            std::stringstream text;
            text << in.rdbuf();
            const std::string source = text.str();
            for (std::sregex_iterator it(source.begin(), source.end(), call), end; it != end; ++it) {
                ++callSites;
                EXPECT_TRUE(vocabulary.areas.count((*it)[1].str())) << entry.path() << ": area " << (*it)[1];
                EXPECT_TRUE(vocabulary.actions.count((*it)[2].str())) << entry.path() << ": action " << (*it)[2];
            }
        }
    }
    EXPECT_GT(callSites, 0) << "no call site found under " << root;
}

}  // namespace
