// The hash core (items under case-insensitive keys, chains, iteration, growth), the named
// tables and the item timers.
#include <windows.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "script/hash_table.h"

namespace {

class HashTableTest : public ::testing::Test {
 protected:
  hash_header header = {};
  void SetUp() override { ASSERT_EQ(hash_table_init(&header, 101), 1); }
  void TearDown() override {
    hash_table_clear(&header, 1);
    hash_tables_free_all();
  }
  static char* text(const char* t) { return _strdup(t); }
};

TEST(HashTableInit, EvenSizesAreMadeOdd) {
  struct size_case {
    int asked;
    int made;
  };
  const std::vector<size_case> cases = {{100, 101}, {101, 101}, {1, 1}, {2, 3}, {0, 1}, {-7, 1}};
  for (const size_case& c : cases) {
    hash_header h = {};
    ASSERT_EQ(hash_table_init(&h, c.asked), 1) << c.asked;
    EXPECT_EQ(h.size, c.made) << c.asked;
    for (int i = 0; i < h.size; i++) EXPECT_EQ(h.buckets[i], nullptr);
    hash_table_clear(&h, 1);
    EXPECT_EQ(h.size, 0);
    EXPECT_EQ(h.buckets, nullptr);
  }
}

TEST(HashTableInit, BucketFoldsTheLowerCasedKey) {
  hash_header h = {};
  ASSERT_EQ(hash_table_init(&h, 100), 1);
  // "a": (0 ^ 97) * 2 = 194; "ab": (194 ^ 98) * 2 = 320; modulo 101.
  EXPECT_EQ(hash_bucket_of("a", &h), 194 % 101);
  EXPECT_EQ(hash_bucket_of("ab", &h), 320 % 101);
  EXPECT_EQ(hash_bucket_of("AB", &h), 320 % 101);
  EXPECT_EQ(hash_bucket_of("", &h), 0);
  hash_table_clear(&h, 1);
  EXPECT_EQ(hash_bucket_of("a", &h), -1);
}

TEST_F(HashTableTest, SetGetDeleteWithoutRegardToCase) {
  char* one = text("one");
  EXPECT_EQ(hash_item_set("Key", one, HASH_TEXT, &header), one);
  struct lookup_case {
    const char* key;
    bool found;
  };
  const std::vector<lookup_case> cases = {
      {"Key", true}, {"key", true}, {"KEY", true}, {"kEy", true}, {"Ke", false}, {"Keys", false},
      {"", false}};
  for (const lookup_case& c : cases) {
    hash_item* item = nullptr;
    void* data = hash_item_get(c.key, &item, &header);
    EXPECT_EQ(data != nullptr, c.found) << c.key;
    EXPECT_EQ(item != nullptr, c.found) << c.key;
    if (item) {
      EXPECT_STREQ(item->key, "Key");
      EXPECT_EQ(item->first, 'k');
      EXPECT_EQ(item->length, HASH_TEXT);
    }
  }
  EXPECT_EQ(hash_table_count(&header), 1);
  EXPECT_EQ(hash_item_delete("KEY", &header), one);
  EXPECT_EQ(hash_item_get("key", nullptr, &header), nullptr);
  EXPECT_EQ(hash_item_delete("key", &header), nullptr);
  EXPECT_EQ(hash_table_count(&header), 0);
  free(one);
}

TEST_F(HashTableTest, SettingAnExistingKeyHandsBackTheOldData) {
  char* one = text("one");
  char* two = text("two");
  ASSERT_EQ(hash_item_set("k", one, HASH_TEXT, &header), one);
  // The old block comes back for the caller to free; the item holds the new one.
  EXPECT_EQ(hash_item_set("K", two, 3, &header), one);
  hash_item* item = nullptr;
  EXPECT_EQ(hash_item_get("k", &item, &header), two);
  EXPECT_EQ(item->length, 3);
  EXPECT_EQ(hash_table_count(&header), 1);
  // Setting the same block again returns it: the caller frees only what differs.
  EXPECT_EQ(hash_item_set("k", two, 3, &header), two);
  free(one);
  free(hash_item_delete("k", &header));
}

TEST_F(HashTableTest, NewItemsGoToTheFrontOfTheirChain) {
  hash_header one_bucket = {};
  ASSERT_EQ(hash_table_init(&one_bucket, 1), 1);
  int values[3] = {1, 2, 3};
  hash_item_set("first", &values[0], 0, &one_bucket);
  hash_item_set("second", &values[1], 0, &one_bucket);
  hash_item_set("third", &values[2], 0, &one_bucket);
  std::vector<std::string> order;
  int bucket = 0;
  for (hash_item* item = hash_table_next(&one_bucket, &bucket, nullptr); item;
       item = hash_table_next(&one_bucket, &bucket, item))
    order.push_back(item->key);
  EXPECT_EQ(order, (std::vector<std::string>{"third", "second", "first"}));
  // Deleting from the middle of a chain keeps the rest.
  EXPECT_EQ(hash_item_delete("second", &one_bucket), &values[1]);
  EXPECT_EQ(hash_item_get("first", nullptr, &one_bucket), &values[0]);
  EXPECT_EQ(hash_item_get("third", nullptr, &one_bucket), &values[2]);
  hash_table_clear(&one_bucket, 1);
}

TEST_F(HashTableTest, IterationVisitsEveryItemOnceAndAllowsDeletingTheCurrent) {
  std::vector<int> values(500);
  for (int i = 0; i < 500; i++) {
    values[i] = i;
    hash_item_set(("item" + std::to_string(i)).c_str(), &values[i], 0, &header);
  }
  std::set<std::string> seen;
  int bucket = 0;
  hash_item* item = hash_table_next(&header, &bucket, nullptr);
  while (item) {
    hash_item* next = hash_table_next(&header, &bucket, item);
    EXPECT_TRUE(seen.insert(item->key).second) << item->key;
    std::string key = item->key;
    hash_item_delete(key.c_str(), &header);
    item = next;
  }
  EXPECT_EQ(seen.size(), 500u);
  EXPECT_EQ(hash_table_count(&header), 0);
}

TEST_F(HashTableTest, ClearKeepsOrFreesTheBuckets) {
  int value = 1;
  hash_item_set("a", &value, 0, &header);
  hash_item_set("b", &value, 0, &header);
  hash_table_clear(&header, 0);
  EXPECT_EQ(header.size, 101);
  EXPECT_EQ(hash_table_count(&header), 0);
  EXPECT_EQ(hash_item_set("a", &value, 0, &header), &value);  // still usable
  hash_table_clear(&header, 1);
  EXPECT_EQ(header.size, 0);
  // An empty header finds nothing and takes nothing, without crashing.
  EXPECT_EQ(hash_item_set("a", &value, 0, &header), nullptr);
  EXPECT_EQ(hash_item_get("a", nullptr, &header), nullptr);
  EXPECT_EQ(hash_item_delete("a", &header), nullptr);
  EXPECT_EQ(hash_table_count(&header), 0);
  int bucket = 0;
  EXPECT_EQ(hash_table_next(&header, &bucket, nullptr), nullptr);
  EXPECT_EQ(hash_table_resize(&header, 11), 0);
}

TEST_F(HashTableTest, ManyItemsSurviveGrowthAndShrinking) {
  const int count = 20000;
  std::vector<int> values(count);
  for (int i = 0; i < count; i++) {
    values[i] = i;
    ASSERT_EQ(hash_item_set(("Nick" + std::to_string(i) + "!").c_str(), &values[i], 0, &header),
              &values[i]);
  }
  for (int size : {40000, 7, 100}) {
    ASSERT_EQ(hash_table_resize(&header, size), 1);
    EXPECT_EQ(header.size, size % 2 ? size : size + 1);
    EXPECT_EQ(hash_table_count(&header), count);
    for (int i = 0; i < count; i += 997)
      EXPECT_EQ(hash_item_get(("NICK" + std::to_string(i) + "!").c_str(), nullptr, &header),
                &values[i]);
  }
}

TEST_F(HashTableTest, NamedTablesAreFoundWithoutRegardToCase) {
  hash_table_rec* a = hash_table_create("Alpha", 100);
  hash_table_rec* b = hash_table_create("beta", 10);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(a->size, 100);
  EXPECT_EQ(a->header.size, 101);
  EXPECT_EQ(hash_tables, a);
  EXPECT_EQ(a->next, b);  // creation order
  EXPECT_EQ(hash_table_find("ALPHA"), a);
  EXPECT_EQ(hash_table_find("gamma"), nullptr);
  EXPECT_EQ(hash_table_create("alpha", 5), nullptr);  // exists
  EXPECT_EQ(hash_table_create("", 5), nullptr);
  EXPECT_EQ(hash_table_create(std::string(HASH_NAME_SIZE, 'x').c_str(), 5), nullptr);
  hash_item_set("item", text("data"), HASH_TEXT, &a->header);
  hash_table_free(a);  // frees the item's data too
  EXPECT_EQ(hash_table_find("alpha"), nullptr);
  EXPECT_EQ(hash_tables, b);
}

TEST_F(HashTableTest, TimedItemsExpireAfterTheirSeconds) {
  hash_table_rec* t = hash_table_create("t", 10);
  ASSERT_NE(t, nullptr);
  hash_item_set("gone", text("x"), HASH_TEXT, &t->header);
  hash_item_set("kept", text("y"), HASH_TEXT, &t->header);
  ASSERT_EQ(hash_item_timer_set("t", "gone", 5), 1);
  ASSERT_EQ(hash_item_timer_set("t", "kept", 5), 1);
  // Added again without a time: the timer goes.
  hash_timers_tick("t", HASH_TIMERS_DROP_ITEM, "KEPT");
  EXPECT_EQ(hash_item_timer_left("t", "kept"), 0);
  for (int second = 1; second <= 4; second++) {
    hash_item_timers_tick();
    EXPECT_NE(hash_item_get("gone", nullptr, &t->header), nullptr) << second;
  }
  EXPECT_EQ(hash_item_timer_left("T", "Gone"), 1);
  hash_item_timers_tick();
  EXPECT_EQ(hash_item_get("gone", nullptr, &t->header), nullptr);
  EXPECT_NE(hash_item_get("kept", nullptr, &t->header), nullptr);
  EXPECT_EQ(hash_item_timers, nullptr);
}

TEST_F(HashTableTest, TimersAreReplacedAndDroppedWithTheirTable) {
  ASSERT_NE(hash_table_create("t", 10), nullptr);
  ASSERT_NE(hash_table_create("u", 10), nullptr);
  hash_item_timer_set("t", "a", 5);
  hash_item_timer_set("t", "A", 9);  // replaces the older timer of the item
  hash_item_timer_set("t", "b", 5);
  hash_item_timer_set("u", "a", 5);
  EXPECT_EQ(line_list_count(hash_item_timers), 3);
  EXPECT_EQ(hash_item_timer_left("t", "a"), 9);
  hash_table_free(hash_table_find("t"));
  EXPECT_EQ(line_list_count(hash_item_timers), 1);
  EXPECT_EQ(hash_item_timer_left("u", "a"), 5);
  // A timer whose table is gone expires without acting.
  hash_table_free(hash_table_find("u"));
  hash_item_timer_set("u", "a", 1);
  hash_item_timers_tick();
  EXPECT_EQ(hash_item_timers, nullptr);
  // Names too long for one timer text are refused rather than cut.
  EXPECT_EQ(hash_item_timer_set("t", std::string(LINE_TEXT_MAX, 'i').c_str(), 5), 0);
  EXPECT_EQ(hash_item_timer_set("", "a", 5), 0);
}

}  // namespace
