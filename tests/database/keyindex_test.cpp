// The key index of the big key joins: every key kept across growth, exact matches only.

#include <gtest/gtest.h>

#include <string>

#include "database/keyindex.h"

TEST(KeyIndex, KeepsEveryKeyAcrossGrowth) {
    // Enough keys to grow the table several times; short and long keys; keys that differ
    // only in their last byte or in length, and a key that is a prefix of another.
    qx::db::KeyIndex index;
    EXPECT_EQ(index.find("a"), nullptr);
    const int n = 5000;
    auto key = [](int i) {
        return i % 2 ? "k20\x1f" + std::to_string(i)
                     : "a-long-unit-name\x1f" + std::to_string(i) + "-with-a-long-id";
    };
    for (int i = 0; i < n; ++i) {
        ASSERT_TRUE(index.insert(key(i), i));
        ASSERT_FALSE(index.insert(key(i), -7));  // present: refused, value kept
    }
    EXPECT_EQ(index.size(), std::size_t(n));
    for (int i = 0; i < n; ++i) {
        const std::int64_t* v = index.find(key(i));
        ASSERT_NE(v, nullptr) << i;
        EXPECT_EQ(*v, i);
    }
    EXPECT_EQ(index.find(key(n)), nullptr);
    EXPECT_EQ(index.find(key(n + 1)), nullptr);
    EXPECT_EQ(index.find("k20\x1f"), nullptr);
    EXPECT_EQ(index.find("k2\x1f"
                         "1"),
              nullptr);
    EXPECT_EQ(index.find(key(2).substr(0, key(2).size() - 1)), nullptr);
    *index.find(key(17)) = 99;
    EXPECT_EQ(*index.find(key(17)), 99);
    bool added = true;
    EXPECT_EQ(*index.findOrInsert(key(17), -1, &added), 99);  // present: its own number
    EXPECT_FALSE(added);
    EXPECT_EQ(*index.findOrInsert(key(n), -1, &added), -1);
    EXPECT_TRUE(added);
    EXPECT_EQ(index.size(), std::size_t(n + 1));
    index.clear();
    EXPECT_EQ(index.size(), 0u);
    EXPECT_EQ(index.find(key(1)), nullptr);
}
