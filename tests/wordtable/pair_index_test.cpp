// The pair index: each pair kept once and numbered in the order added, found
// again by its number after the lookup has grown many times, and walked in
// that order.
#include "pair_index.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(PairIndex, KeepsEachPairOnceInTheOrderAdded) {
    wordtable::PairIndex store;
    constexpr int pairs = 50000;
    for (int i = 0; i < pairs; ++i) ASSERT_TRUE(store.add("W" + std::to_string(i), "M" + std::to_string(i % 7)));
    // A word with another meaning, and the texts split elsewhere, are other pairs.
    EXPECT_TRUE(store.add("W1", "M2"));
    EXPECT_TRUE(store.add("W1M", "1"));
    EXPECT_TRUE(store.add("", "W1"));
    for (int i = 0; i < pairs; i += 97) {
        EXPECT_FALSE(store.add("W" + std::to_string(i), "M" + std::to_string(i % 7))) << i;
        EXPECT_TRUE(store.contains("W" + std::to_string(i), "M" + std::to_string(i % 7))) << i;
    }
    EXPECT_FALSE(store.contains("W0", "M1"));
    EXPECT_EQ(store.size(), size_t{pairs + 3});
    // Numbers in the order added, the same for a pair added again.
    EXPECT_EQ(store.find("W0", "M0"), 0);
    EXPECT_EQ(store.find("W49999", "M5"), pairs - 1);
    EXPECT_EQ(store.find("", "W1"), pairs + 2);
    EXPECT_EQ(store.find("W0", "M1"), -1);
    const auto again = store.insert("W777", "M0", wordtable::PairIndex::hash("W777", "M0"));
    EXPECT_FALSE(again.added);
    EXPECT_EQ(again.number, 777u);

    std::vector<std::string> walked;
    store.each([&](const char *word, const char *meaning) { walked.push_back(std::string(word) + "/" + meaning); });
    ASSERT_EQ(walked.size(), store.size());
    EXPECT_EQ(walked.front(), "W0/M0");
    EXPECT_EQ(walked[pairs - 1], "W49999/M5");
    EXPECT_EQ(walked[pairs], "W1/M2");
    EXPECT_EQ(walked.back(), "/W1");
}

TEST(PairIndex, GrowsPastWhatWasReserved) {
    wordtable::PairIndex store;
    store.reserve(100);
    for (int i = 0; i < 1000; ++i) ASSERT_TRUE(store.add(std::to_string(i), "")) << i;
    for (int i = 0; i < 1000; ++i) ASSERT_TRUE(store.contains(std::to_string(i), "")) << i;
    EXPECT_FALSE(store.contains("1000", ""));
    EXPECT_FALSE(store.contains("", "1"));
}

// An import's index takes pairs the same ignoring case (by full case
// folding, composed) as one, through the lookup grown many times; the
// exact index tells them apart. Either keeps the texts first added.
TEST(PairIndex, IgnoringCaseTakesPairsTheSameIgnoringCaseAsOne) {
    wordtable::PairIndex exact, ignoring(wordtable::PairMatch::ignoring_case);
    for (int i = 0; i < 5000; ++i)
        for (wordtable::PairIndex *index : {&exact, &ignoring})
            ASSERT_TRUE(index->add("STRA\xC3\x9F" "E" + std::to_string(i), "STREET"));
    const struct {
        std::string word, meaning;
    } same[] = {{"strasse1", "street"}, {"STRASSE2", "STREET"}, {"Stra\xC3\x9F" "e3", "sTrEeT"},
                {"stra\xE1\xBA\x9E" "e4", "STREET"}};
    for (const auto &pair : same) {
        SCOPED_TRACE(pair.word);
        EXPECT_FALSE(ignoring.add(pair.word, pair.meaning));
        EXPECT_TRUE(exact.add(pair.word, pair.meaning));
    }
    EXPECT_TRUE(ignoring.add("STRASE5", "STREET"));
    EXPECT_EQ(ignoring.find("STRASSE4999", "street"), 4999);
    EXPECT_EQ(ignoring.find("STRASSE4999", "streets"), -1);
    std::vector<std::string> walked;
    ignoring.each([&](const char *word, const char *) { walked.emplace_back(word); });
    ASSERT_EQ(walked.size(), 5001u);
    EXPECT_EQ(walked[1], "STRA\xC3\x9F" "E1");
}

TEST(PairIndex, AnEmptyStoreHoldsNothing) {
    wordtable::PairIndex store;
    EXPECT_FALSE(store.contains("", ""));
    EXPECT_EQ(store.find("", ""), -1);
    int calls = 0;
    store.each([&](const char *, const char *) { ++calls; });
    EXPECT_EQ(calls, 0);
}

}  // namespace
