// The hash core (items under case-insensitive keys, chains, iteration, growth), the named
// tables and the item timers.
#include <windows.h>
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "script/binvar.h"
#include "script/data_fixture.h"
#include "script/hash_table.h"

namespace {

// Fixture for the core tests: each test starts with an empty header of 101 buckets, and TearDown
// clears it with 1, which frees the buckets, then frees every named table so that no test sees
// another's tables.
class HashTableTest : public ::testing::Test {
 protected:
  hash_header header = {};
  void SetUp() override { ASSERT_EQ(hash_table_init(&header, 101), 1); }
  void TearDown() override {
    hash_table_clear(&header, 1);
    hash_tables_free_all();
  }
  // Returns a `_strdup` copy, so the block is malloc'd. A test can free what the table hands back,
  // and `hash_table_free` can free it as HASH_TEXT data.
  static char* text(const char* t) { return _strdup(t); }
};

// Sizes are made odd and at least 1. An even size goes up by one: 100 becomes 101, 2 becomes 3.
// Zero and negative sizes both become 1.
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
    // Every bucket of a new header starts empty, so lookups before any set find nothing.
    for (int i = 0; i < h.size; i++) EXPECT_EQ(h.buckets[i], nullptr);
    // Clearing with 1 gives the bucket array back: size drops to 0 and `buckets` to null, which
    // the next two checks confirm.
    hash_table_clear(&h, 1);
    EXPECT_EQ(h.size, 0);
    EXPECT_EQ(h.buckets, nullptr);
  }
}

// Lower-casing happens before the fold, so "AB" and "ab" land in the same bucket.
TEST(HashTableInit, BucketFoldsTheLowerCasedKey) {
  hash_header h = {};
  ASSERT_EQ(hash_table_init(&h, 100), 1);
  // "a": (0 ^ 97) * 2 = 194; "ab": (194 ^ 98) * 2 = 320; modulo 101.
  EXPECT_EQ(hash_bucket_of("a", &h), 194 % 101);
  EXPECT_EQ(hash_bucket_of("ab", &h), 320 % 101);
  EXPECT_EQ(hash_bucket_of("AB", &h), 320 % 101);
  // An empty key never enters the fold loop, so its hash stays 0 and it lands in bucket 0.
  EXPECT_EQ(hash_bucket_of("", &h), 0);
  hash_table_clear(&h, 1);
  // After clearing with 1 there are no buckets, and the lookup reports -1 instead of an index.
  EXPECT_EQ(hash_bucket_of("a", &h), -1);
}

// Keys are compared without regard to case. Prefixes, longer keys and the empty key all miss.
TEST_F(HashTableTest, SetGetDeleteWithoutRegardToCase) {
  char* one = text("one");
  // Setting a new key hands back the very data pointer that was stored.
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
      // The item keeps the key as it was first spelled. `first` holds the lower-cased first
      // character, and `length` keeps the HASH_TEXT marker passed to set.
      EXPECT_STREQ(item->key, "Key");
      EXPECT_EQ(item->first, 'k');
      EXPECT_EQ(item->length, HASH_TEXT);
    }
  }
  EXPECT_EQ(hash_table_count(&header), 1);
  // Delete finds the item under any spelling and returns its data. The table does not free it,
  // which is why `one` is freed by hand at the end.
  EXPECT_EQ(hash_item_delete("KEY", &header), one);
  EXPECT_EQ(hash_item_get("key", nullptr, &header), nullptr);
  // A second delete of the same key finds nothing and returns null, and the count stays at 0.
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
  // The new length replaces the old one along with the data.
  EXPECT_EQ(item->length, 3);
  // Replacing under another spelling does not add a second item.
  EXPECT_EQ(hash_table_count(&header), 1);
  // Setting the same block again returns it: the caller frees only what differs.
  EXPECT_EQ(hash_item_set("k", two, 3, &header), two);
  free(one);
  // Delete returns the last data block, so this one call both removes the item and frees `two`.
  free(hash_item_delete("k", &header));
}

// With a single bucket every key shares one chain, so the iteration order shows exactly where new
// items are inserted.
TEST_F(HashTableTest, NewItemsGoToTheFrontOfTheirChain) {
  hash_header one_bucket = {};
  ASSERT_EQ(hash_table_init(&one_bucket, 1), 1);
  int values[3] = {1, 2, 3};
  hash_item_set("first", &values[0], 0, &one_bucket);
  hash_item_set("second", &values[1], 0, &one_bucket);
  hash_item_set("third", &values[2], 0, &one_bucket);
  std::vector<std::string> order;
  // `bucket` is the walk's cursor: `hash_table_next` reads and advances it, so it must start at 0
  // and be passed unchanged between calls.
  int bucket = 0;
  for (hash_item* item = hash_table_next(&one_bucket, &bucket, nullptr); item;
       item = hash_table_next(&one_bucket, &bucket, item))
    order.push_back(item->key);
  // Reverse insertion order: each new item went in at the front of the chain.
  EXPECT_EQ(order, (std::vector<std::string>{"third", "second", "first"}));
  // Deleting from the middle of a chain keeps the rest.
  EXPECT_EQ(hash_item_delete("second", &one_bucket), &values[1]);
  EXPECT_EQ(hash_item_get("first", nullptr, &one_bucket), &values[0]);
  EXPECT_EQ(hash_item_get("third", nullptr, &one_bucket), &values[2]);
  hash_table_clear(&one_bucket, 1);
}

// 500 items spread over 101 buckets. The walk deletes each item as it goes, and each item must
// still be seen exactly once.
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
    // The next item is fetched before the current one is deleted. Calling next with an item that
    // has already been removed is not what this test allows.
    hash_item* next = hash_table_next(&header, &bucket, item);
    EXPECT_TRUE(seen.insert(item->key).second) << item->key;
    // The key is copied first, so the delete reads its key from the copy and not from the item it
    // removes.
    std::string key = item->key;
    hash_item_delete(key.c_str(), &header);
    item = next;
  }
  EXPECT_EQ(seen.size(), 500u);
  EXPECT_EQ(hash_table_count(&header), 0);
}

// Clearing with 0 drops the items but keeps the 101 buckets, so the table takes new items at once.
// Clearing with 1 leaves a header of size 0.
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
  // Resizing a header without buckets fails with 0; it does not build a new table.
  EXPECT_EQ(hash_table_resize(&header, 11), 0);
}

// Items take their blocks from the table's pool, a deleted item's block goes to the next new
// item of its size, and a key too long for the pool gets a block of its own; clearing gives
// every block back and leaves the table usable.
TEST_F(HashTableTest, ItemBlocksAreUsedAgainAndLongKeysHaveTheirOwn) {
  int value = 1;
  const std::string long_key(300, 'k');
  // Two rounds. The second runs after a clear with 0 and checks that the pool rebuilds and behaves
  // the same.
  for (int round = 0; round < 2; round++) {
    for (int i = 0; i < 3000; i++)
      ASSERT_NE(hash_item_set(("key" + std::to_string(i)).c_str(), &value, 0, &header), nullptr);
    ASSERT_NE(hash_item_set(long_key.c_str(), &value, 0, &header), nullptr);
    hash_item* item = nullptr;
    // The address of key7's item is kept to compare with the block given to the next item of the
    // same size.
    hash_item_get("key7", &item, &header);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(hash_item_delete("key7", &header), &value);
    hash_item* again = nullptr;
    // "yek7" has as many characters as "key7", so its item needs the same block size.
    ASSERT_NE(hash_item_set("yek7", &value, 0, &header), nullptr);
    hash_item_get("YEK7", &again, &header);
    EXPECT_EQ(again, item);  // the same size: the deleted item's block
    EXPECT_STREQ(again->key, "yek7");
    EXPECT_EQ(hash_item_get("key7", nullptr, &header), nullptr);
    EXPECT_EQ(hash_item_delete(long_key.c_str(), &header), &value);
    ASSERT_NE(hash_item_set(long_key.c_str(), &value, 0, &header), nullptr);
    // 3001 items: 3000 numbered keys, minus key7, plus yek7, plus the long key that was deleted
    // and set again.
    EXPECT_EQ(hash_table_count(&header), 3001);
    for (int i = 0; i < 3000; i += 7)
      EXPECT_EQ(hash_item_get(("KEY" + std::to_string(i)).c_str(), nullptr, &header), i == 7 ? nullptr : &value);
    EXPECT_EQ(hash_item_get(long_key.c_str(), nullptr, &header), &value);
    hash_table_clear(&header, 0);
    EXPECT_EQ(hash_table_count(&header), 0);
    // A clear with 0 gives the pool back even though the buckets stay.
    EXPECT_EQ(header.pool, nullptr);
  }
}

// 20000 items survive a resize up to 40001 buckets, down to 7, and back to 101, with every sampled
// key still found.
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
    // The same odd rule as init: 40000 becomes 40001, 7 stays 7, and 100 becomes 101.
    EXPECT_EQ(header.size, size % 2 ? size : size + 1);
    EXPECT_EQ(hash_table_count(&header), count);
    // Every 997th key is looked up in upper case, so the items are refiled under the
    // case-insensitive fold at each size.
    for (int i = 0; i < count; i += 997)
      EXPECT_EQ(hash_item_get(("NICK" + std::to_string(i) + "!").c_str(), nullptr, &header),
                &values[i]);
  }
}

// Numbered nicks differ in a few low bits, which the scripts' fold keeps on top of each
// other: the program's own indexes file them with the mixing fold, through every resize.
TEST(HashIndex, NumberedNicksSpreadOverTheBuckets) {
  // Length of the longest chain over all buckets, counted by following `next` from each bucket
  // head.
  auto longest_chain = [](const hash_header* h) {
    size_t longest = 0;
    for (int i = 0; i < h->size; i++) {
      size_t length = 0;
      for (hash_item* item = h->buckets[i]; item; item = item->next) length++;
      longest = std::max(longest, length);
    }
    return longest;
  };
  hash_header scripts = {}, index = {};
  ASSERT_EQ(hash_table_init(&scripts, 20001), 1);
  // An index starts as a 101-bucket table, and the resize to 20001 must keep it an index.
  ASSERT_EQ(hash_index_init(&index, 101), 1);
  ASSERT_EQ(hash_table_resize(&index, 20001), 1);
  // The `mixed` flag still marks the index after the resize.
  EXPECT_EQ(index.mixed, 1);
  static int values[10000];
  for (int i = 0; i < 10000; i++) {
    char nick[16];
    // Keys n00000 to n09999 differ only in their last few digits.
    snprintf(nick, sizeof nick, "n%05d", i);
    ASSERT_NE(hash_item_set(nick, &values[i], 0, &scripts), nullptr);
    ASSERT_NE(hash_item_set(nick, &values[i], 0, &index), nullptr);
  }
  EXPECT_GT(longest_chain(&scripts), 50u);   // 128 distinct folds for 10,000 keys
  EXPECT_LT(longest_chain(&index), 10u);
  // The index still finds keys without regard to case.
  EXPECT_EQ(hash_item_get("N04321", nullptr, &index), &values[4321]);
  // The scripts' fold stays as the tables' users see it in their item order.
  EXPECT_EQ(hash_bucket_of("ab", &scripts), 320 % 20001);
  hash_table_clear(&scripts, 1);
  hash_table_clear(&index, 1);
}

// A table of the scripts' fold keeps its items where the fold and its bucket count put them,
// newest first in each chain, however many it holds: a model of those chains, kept beside
// the table through adds, replacements and deletes, gives the order the table must show.
TEST(HashIndex, ScriptTablesKeepTheOrderOfTheirChainsAtAnySize) {
  struct model_item {
    std::string key;
    int value;
  };
  // `hash_table_init` with 10 makes 11 buckets, so the model uses 11 as well.
  const int buckets = 11;  // /hmake t 10
  std::vector<std::vector<model_item>> model(buckets);  // each chain, front first
  // Models the scripts' fold: each lower-cased byte is XORed in and then doubled in 32 bits, and
  // the result is taken modulo 11. For "ab" that gives 320 % 11 = 1.
  auto model_bucket = [&](const std::string& key) {
    uint32_t h = 0;
    for (char c : key) h = (h ^ static_cast<unsigned char>(tolower(static_cast<unsigned char>(c)))) * 2u;
    return static_cast<int>(h % buckets);
  };
  // Looks only in the key's own chain and compares without case, as the table does.
  auto model_find = [&](const std::string& key) -> std::vector<model_item>::iterator {
    std::vector<model_item>& chain = model[model_bucket(key)];
    return std::find_if(chain.begin(), chain.end(),
                        [&](const model_item& m) { return _stricmp(m.key.c_str(), key.c_str()) == 0; });
  };
  hash_header h = {};
  ASSERT_EQ(hash_table_init(&h, 10), 1);
  static int values[40000];
  for (int i = 0; i < 40000; i++) values[i] = i;
  // Mirrors `hash_item_set` in the model. An existing key keeps its place in the chain and takes
  // the new value; a new key goes to the front of its chain.
  auto set = [&](const std::string& key, int value) {
    ASSERT_NE(hash_item_set(key.c_str(), &values[value], 0, &h), nullptr);
    auto found = model_find(key);
    if (found != model[model_bucket(key)].end()) found->value = value;
    else model[model_bucket(key)].insert(model[model_bucket(key)].begin(), {key, value});
  };
  // Delete must return the data when the key exists and null when it does not, and only an
  // existing key is erased from the model.
  auto remove = [&](const std::string& key) {
    auto found = model_find(key);
    bool present = found != model[model_bucket(key)].end();
    EXPECT_EQ(hash_item_delete(key.c_str(), &h), present ? &values[found->value] : nullptr) << key;
    if (present) model[model_bucket(key)].erase(found);
  };
  // The expected order reads the chains in bucket order, each one front first, which is the order
  // `hash_table_next` must walk.
  auto check = [&](const char* when) {
    std::vector<std::string> expected;
    for (const std::vector<model_item>& chain : model)
      for (const model_item& m : chain) expected.push_back(m.key);
    std::vector<std::string> order;
    int bucket = 0;
    for (hash_item* item = hash_table_next(&h, &bucket, nullptr); item;
         item = hash_table_next(&h, &bucket, item))
      order.push_back(item->key);
    ASSERT_EQ(order, expected) << when;
    ASSERT_EQ(hash_table_count(&h), static_cast<int>(expected.size())) << when;
    // Walks by number, forward and from a place further back, give the same items.
    for (size_t n = 1; n <= expected.size(); n += 1 + n / 50) {
      hash_item* item = hash_table_nth(&h, static_cast<int>(n));
      ASSERT_NE(item, nullptr) << when << " " << n;
      ASSERT_EQ(item->key, expected[n - 1]) << when << " " << n;
    }
    if (!expected.empty()) {
      EXPECT_EQ(hash_table_nth(&h, 1)->key, expected[0]) << when;
    }
    // Positions count from 1: 0 and one past the count both give null.
    EXPECT_EQ(hash_table_nth(&h, static_cast<int>(expected.size()) + 1), nullptr) << when;
    EXPECT_EQ(hash_table_nth(&h, 0), nullptr) << when;
    // Every key is found under its own data, in any case, and only those.
    for (const std::vector<model_item>& chain : model) {
      for (const model_item& m : chain) {
        std::string upper = m.key;
        // Each key is looked up in upper case and must return its own data, with the item still
        // holding the spelling it was first added under.
        for (char& c : upper) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
        hash_item* item = nullptr;
        ASSERT_EQ(hash_item_get(upper.c_str(), &item, &h), &values[m.value]) << when << " " << m.key;
        ASSERT_STREQ(item->key, m.key.c_str());
      }
    }
  };
  // Numbered keys collide under the scripts' fold; long keys keep only their last 32 bytes.
  for (int i = 0; i < 30000; i++) {
    char key[64];
    // Three key kinds by i % 3: numbered "n" keys, long nick-style keys, and keys of 40 'k'
    // characters followed by a number.
    if (i % 3 == 0) snprintf(key, sizeof key, "n%05d", i);
    else if (i % 3 == 1) snprintf(key, sizeof key, "Nick%d!user@host%d.example", i, i % 7);
    else snprintf(key, sizeof key, "%s-%d", std::string(40, 'k').c_str(), i);
    set(key, i);
  }
  check("after the adds");
  // Every fourth i is removed in upper case. Only multiples of 3 were numbered keys, so for
  // example N00012 is deleted, while N00004 was never added and must return null.
  for (int i = 0; i < 30000; i += 4) {
    char key[16];
    snprintf(key, sizeof key, "N%05d", i);  // every fourth numbered key, another case
    remove(key);
  }
  remove("no such key");
  // i % 3 == 1 names an existing nick key, which is replaced. Other i, such as 98, name a new item
  // that keeps this upper-case spelling. 39999 - i % 1000 stays inside `values`.
  for (int i = 1; i < 30000; i += 97) {
    char key[64];
    snprintf(key, sizeof key, "NICK%d!USER@HOST%d.EXAMPLE", i, i % 7);
    set(key, 39999 - i % 1000);  // replaced: keeps its place and its first spelling
  }
  check("after deletes and replacements");
  // A deleted key added again goes to the front of its chain; a new name is a new item.
  set("n00000", 1);
  set("renamed00003", 3);
  // n00003 survived the pass (3 is not a multiple of 4), so it is deleted here.
  remove("n00003");
  check("after adding again");
  // Clearing with 0 keeps the 11 buckets, and the model is emptied to match before the check.
  hash_table_clear(&h, 0);
  for (std::vector<model_item>& chain : model) chain.clear();
  check("after clearing");
  set("Again", 5);
  check("after clearing and adding");
  hash_table_clear(&h, 1);
}

// Named tables are looked up without case. They keep the size they were asked for, while their
// header gets the odd bucket count.
TEST_F(HashTableTest, NamedTablesAreFoundWithoutRegardToCase) {
  hash_table_rec* a = hash_table_create("Alpha", 100);
  hash_table_rec* b = hash_table_create("beta", 10);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(a->size, 100);
  EXPECT_EQ(a->header.size, 101);
  // `hash_tables` is the head of the list, and a table made later follows through `next`.
  EXPECT_EQ(hash_tables, a);
  EXPECT_EQ(a->next, b);  // creation order
  EXPECT_EQ(hash_table_find("ALPHA"), a);
  EXPECT_EQ(hash_table_find("gamma"), nullptr);
  EXPECT_EQ(hash_table_create("alpha", 5), nullptr);  // exists
  // An empty name, and a name of HASH_NAME_SIZE characters, are both refused with null.
  EXPECT_EQ(hash_table_create("", 5), nullptr);
  EXPECT_EQ(hash_table_create(std::string(HASH_NAME_SIZE, 'x').c_str(), 5), nullptr);
  hash_item_set("item", text("data"), HASH_TEXT, &a->header);
  hash_table_free(a);  // frees the item's data too
  EXPECT_EQ(hash_table_find("alpha"), nullptr);
  // Freeing the head moves `hash_tables` on to the next table.
  EXPECT_EQ(hash_tables, b);
}

TEST_F(HashTableTest, TimedItemsExpireAfterTheirSeconds) {
  hash_table_rec* t = hash_table_create("t", 10);
  ASSERT_NE(t, nullptr);
  hash_item_set("gone", text("x"), HASH_TEXT, &t->header);
  hash_item_set("kept", text("y"), HASH_TEXT, &t->header);
  // Timers are set by table name and item name; 1 means the timer was set.
  ASSERT_EQ(hash_item_timer_set("t", "gone", 5), 1);
  ASSERT_EQ(hash_item_timer_set("t", "kept", 5), 1);
  // Added again without a time: the timer goes.
  hash_timers_tick("t", HASH_TIMERS_DROP_ITEM, "KEPT");
  // The lookup "KEPT" matched "kept" without case, and the timer is gone: no seconds are left.
  EXPECT_EQ(hash_item_timer_left("t", "kept"), 0);
  // Each `hash_item_timers_tick` counts as one second. After four of the five, the item is still
  // there.
  for (int second = 1; second <= 4; second++) {
    hash_item_timers_tick();
    EXPECT_NE(hash_item_get("gone", nullptr, &t->header), nullptr) << second;
  }
  // Table and item names are matched without case here too, and one second remains.
  EXPECT_EQ(hash_item_timer_left("T", "Gone"), 1);
  // The fifth tick deletes the item. Its untimed neighbour stays, and the timer list becomes
  // empty.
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
  // Three timers: t/a (its second setting replaced the first), t/b, and u/a.
  EXPECT_EQ(line_list_count(hash_item_timers), 3);
  EXPECT_EQ(hash_item_timer_left("t", "a"), 9);
  // Freeing table t drops both of its timers and leaves u's.
  hash_table_free(hash_table_find("t"));
  EXPECT_EQ(line_list_count(hash_item_timers), 1);
  EXPECT_EQ(hash_item_timer_left("u", "a"), 5);
  // A timer whose table is gone expires without acting.
  hash_table_free(hash_table_find("u"));
  // Table u no longer exists, so when this timer's one second runs out it deletes nothing and
  // simply leaves the list.
  hash_item_timer_set("u", "a", 1);
  hash_item_timers_tick();
  EXPECT_EQ(hash_item_timers, nullptr);
  // Names too long for one timer text are refused rather than cut.
  EXPECT_EQ(hash_item_timer_set("t", std::string(LINE_TEXT_MAX, 'i').c_str(), 5), 0);
  // An empty table name is refused as well.
  EXPECT_EQ(hash_item_timer_set("", "a", 5), 0);
}

// ---------------------------------------------------------------- the scripts' commands

class HashCommands : public DataFixture {
 protected:
  // Tables and binary variables are freed before the base teardown, so no test's data reaches the
  // next.
  void TearDown() override {
    hash_tables_free_all();
    binvar_free_all();
    DataFixture::TearDown();
  }
  // What the last line printed (wrapped pieces joined).
  std::string shown() const {
    std::string out;
    for (const std::string& text : status_lines()) out += text;
    return out;
  }
  // Runs a line; what it printed, and its errors in brackets.
  std::string outcome(const std::string& line) {
    int r = run(in_folder(line));
    std::string out = shown();
    if (r != COMMAND_DONE || !errors().empty()) out += errors();
    return out;
  }
};

TEST_F(HashCommands, MakeAddDeleteAndFree) {
  struct row {
    std::string line;
    std::string shown;
  };
  // -s makes a command print what it did. Sizes 0 and 10001 and a 91-character name are refused,
  // and without a size the table gets 100.
  const std::vector<row> rows = {
      {"/hmake -s t1 50", "* Made hash table 't1' (50)"},
      {"/hmake T1", "[* /hmake: table 'T1' exists]"},
      {"/hmake -s t2", "* Made hash table 't2' (100)"},
      {"/hmake", "[* /hmake: insufficient parameters]"},
      {"/hmake t3 0", "[* /hmake: invalid parameters]"},
      {"/hmake t3 10001", "[* /hmake: invalid parameters]"},
      {"/hmake t3 many", "[* /hmake: invalid parameters]"},
      {"/hmake " + std::string(91, 'n'), "[* /hmake: invalid parameters]"},
      {"/hadd -s t1 item some  data", "* Added item 'item' to hash table 't1'"},
      {"/hadd t1 ab 1", ""},
      {"/hadd t1 ac 2", ""},
      {"/hadd nosuch a b", "[* /hadd: no such table 'nosuch']"},
      {"/hadd t1 " + std::string(91, 'i') + " x", "[* /hadd: invalid parameters]"},
      {"/hadd -u t1 a x", "[* /hadd: invalid parameters]"},
      {"/hadd -b t1 a &none", "[* /hadd: invalid parameters]"},
      {"/hadd t1", "[* /hadd: insufficient parameters]"},
      {"/hadd -sm made a b", "* Added item 'a' to hash table 'made'"},
      {"/hdel -s t1 ITEM", "* Deleted item 'ITEM' from hash table 't1'"},
      {"/hdel -s t1 item", ""},  // gone already: nothing to say
      {"/hdel -sw t1 a*", "* Deleted 2 'a*' item(s) from hash table 't1'"},
      {"/hdel nosuch a", "[* /hdel: no such table 'nosuch']"},
      {"/hfree -s t1", "* Freed hash table 't1' (50)"},
      {"/hfree t1", "[* /hfree: no such table 't1']"},
      {"/hfree -sw *a*", "* Freed 1 hash table(s) matching '*a*'"},
      {"/hfree -sw t*", "* Freed 1 hash table(s) matching 't*'"},
  };
  // /hdel -sw t1 a* removes ab and ac, which gives its count of 2.
  for (const row& r : rows) EXPECT_EQ(outcome(r.line), r.shown) << r.line;
  // Three tables were made: t1, t2, and "made" through /hadd -m. /hfree -s t1, then -sw *a* (made)
  // and -sw t* (t2) free them all.
  EXPECT_EQ(hash_tables, nullptr);
  // "." keeps a command quiet.
  EXPECT_EQ(outcome("/.hmake -s quiet"), "");
  EXPECT_NE(hash_table_find("quiet"), nullptr);
}

TEST_F(HashCommands, ItemsAndIdentifiers) {
  ASSERT_EQ(run("/hmake users 10"), COMMAND_DONE) << errors();
  ASSERT_EQ(run("/hmake other"), COMMAND_DONE) << errors();
  ASSERT_EQ(run("/hadd users Bob first"), COMMAND_DONE) << errors();
  ASSERT_EQ(run("/hadd users bob second value"), COMMAND_DONE) << errors();  // replaces
  ASSERT_EQ(run("/hadd users amy 1"), COMMAND_DONE) << errors();
  ASSERT_EQ(run("/hadd users carl"), COMMAND_DONE) << errors();
  // "&b" gets four bytes. -b stores all of them, while -bc stores them cut at the zero byte, as
  // the 2 printed below shows.
  ASSERT_EQ(run("//bset &b 1 72 105 0 33 | hadd -b users bin &b | hadd -bc users text &b"),
            COMMAND_DONE) << errors();
  struct row {
    const char* text;
    const char* value;
  };
  // Tables count and number in creation order. The .size property reports the size asked for.
  // "carl" was added with no data, so it reads as empty.
  const std::vector<row> rows = {
      {"$hget(0)", "2"},
      {"$hget(2)", "other"},
      {"$hget(USERS)", "users"},
      {"$hget(users).size", "10"},  // the size asked for, not the bucket count
      {"$hget(none)", ""},
      {"$hget(users,BOB)", "second value"},
      {"$hget(users,bob).item", "Bob"},
      {"$hget(users,carl)", ""},
      {"$hget(users,0)", "5"},
      {"$hget(users,bin)", "Hi"},  // binary data shows up to its first zero byte
      {"$hget(users,text)", "Hi"},
      {"$hget(users,nobody)", ""},
      {"$hfind(users,bob,0)", "1"},
      {"$hfind(users,BOB,1)", "Bob"},
      {"$hfind(users,BOB,1).data", "second value"},
      {"$hmatch(users,*b*,0)", "2"},
      {"$hregex(users,/^[bc]/,0)", "2"},
      {"$hregex(users,/^[bc]/i,0)", "3"},
      {"$hfind(users,/^a/,1,r)", "amy"},
      {"$hfind(users,*x*,0,w)", "1"},
      {"$hfind(users,CARL,1,W)", "carl"},
      {"$hfind(users,carla,0,W)", "0"},
      {"$hfind(users,amy12,1,R)", "amy"},
      {"$hfind(users,bill,0,R)", "0"},
      {"$hfind(nobody,x,0)", ""},
  };
  for (const row& r : rows) EXPECT_EQ(value(r.text), r.value) << r.text;
  EXPECT_EQ(value("$hfind(users,x,0,q)"), "FAILED * Invalid parameters: $hfind");
  // The N-th items, with .item and .data, cover every item once.
  std::set<std::string> items;
  // The five positions give five different names, so walking by position covers the table without
  // repeats.
  for (int n = 1; n <= 5; n++) items.insert(value("$hget(users," + std::to_string(n) + ").item"));
  EXPECT_EQ(items, (std::set<std::string>{"Bob", "amy", "carl", "bin", "text"}));
  EXPECT_EQ(value("$hget(users,6).item"), "");

  // A binary variable gets the bytes of an item back.
  ASSERT_EQ(run("//echo -s = $hget(users,bin,&copy) $bvar(&copy,1,4) $hget(users,text,&copy2)"),
            COMMAND_DONE) << errors();
  // $hget with &copy returns the byte count: 4 for the -b item and 2 for the -bc item. $bvar shows
  // the four bytes as copied.
  EXPECT_EQ(status_lines(), (std::vector<std::string>{"= 4 72 105 0 33 2"}));
  hash_item* item = nullptr;
  hash_item_get("bin", &item, &hash_table_find("users")->header);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->length, 4);
  EXPECT_EQ(memcmp(item->data, "Hi\0!", 4), 0);
}

// Item order in a single bucket is newest first: bin, cr, bb, a. The -u30 item is left out unless
// -u is given.
TEST_F(HashCommands, SaveWritesTheBytesExactly) {
  // One bucket: the items stand in the chain newest first.
  ASSERT_EQ(run("/hmake t 1"), COMMAND_DONE) << errors();
  ASSERT_EQ(run("/hadd t a 1"), COMMAND_DONE) << errors();
  // The cr item holds a carriage return, a line feed and chr(26). The text form drops all three
  // ("xy"), while the binary form keeps them.
  ASSERT_EQ(run("//hadd t bb two words | hadd t cr x $+ $cr $+ $lf $+ y $+ $chr(26)"), COMMAND_DONE)
      << errors();
  ASSERT_EQ(run("//bset &b 1 65 0 66 | hadd -b t bin &b"), COMMAND_DONE) << errors();
  ASSERT_EQ(run("/hadd -u30 t timed v"), COMMAND_DONE) << errors();
  struct row {
    const char* line;  // {F} is the test folder
    const char* file;
    std::string bytes;
  };
  // The binary form writes each block as a two-byte little-endian length followed by its bytes,
  // the name block before the data block. -n writes data only.
  const std::vector<row> rows = {
      {"/hsave t {F}t.txt", "t.txt", "bin\nA\ncr\nxy\nbb\ntwo words\na\n1\n"},
      {"/hsave -n t {F}n.txt", "n.txt", "A\nxy\ntwo words\n1\n"},
      {"/hsave -u t {F}u.txt", "u.txt", "timed\nv\nbin\nA\ncr\nxy\nbb\ntwo words\na\n1\n"},
      {"/hsave -b t {F}t.bin", "t.bin",
       std::string("\x03\x00" "bin" "\x03\x00" "A\0B", 10) + std::string("\x02\x00" "cr", 4) +
           std::string("\x05\x00" "x\r\ny\x1a", 7) +
           std::string("\x02\x00" "bb" "\x09\x00" "two words", 15) +
           std::string("\x01\x00" "a" "\x01\x00" "1", 6)},
      {"/hsave -bn t {F}n.bin", "n.bin",
       std::string("\x03\x00" "A\0B" "\x05\x00" "x\r\ny\x1a" "\x09\x00" "two words" "\x01\x00" "1",
                   26)},
  };
  for (const row& r : rows) {
    ASSERT_EQ(run(in_folder(r.line)), COMMAND_DONE) << r.line << errors();
    EXPECT_EQ(read_file(path(r.file)), r.bytes) << r.line;
  }
  // An existing file is kept unless -o or -a is given.
  std::string file = path("t.txt");
  EXPECT_EQ(run("/hsave t " + file), COMMAND_FAILED);
  EXPECT_EQ(errors(), "[* /hsave: error saving hash table 't' to '" + file + "']");
  ASSERT_EQ(run("/hdel t bin"), COMMAND_DONE);
  // -a appends after the existing bytes. The bin item was deleted, so only three pairs follow.
  ASSERT_EQ(run("/hsave -a t " + file), COMMAND_DONE) << errors();
  EXPECT_EQ(read_file(file), "bin\nA\ncr\nxy\nbb\ntwo words\na\n1\ncr\nxy\nbb\ntwo words\na\n1\n");
  // -o replaces the file, and -s prints the confirmation that `shown()` reads.
  ASSERT_EQ(run("/hsave -so t " + file), COMMAND_DONE) << errors();
  EXPECT_EQ(read_file(file), "cr\nxy\nbb\ntwo words\na\n1\n");
  EXPECT_EQ(shown(), "* Saved hash table 't' to '" + file + "'");
  EXPECT_EQ(run("/hsave nosuch " + file), COMMAND_FAILED);
  EXPECT_EQ(errors(), "[* /hsave: no such table 'nosuch']");
  std::string nowhere = path("no folder\\x.txt");
  EXPECT_EQ(run("/hsave t \"" + nowhere + "\""), COMMAND_FAILED);
  EXPECT_EQ(errors(), "[* /hsave: error saving hash table 't' to '" + nowhere + "']");
}

// The order of a table's items is part of what scripts see: a fixed history of adds,
// replacements and deletes saves the same bytes, item for item, as it always did.
TEST_F(HashCommands, SaveKeepsTheItemOrderOfTheChains) {
  // 40 items in 11 buckets, then a fixed history. `saved` is the exact order these steps produce.
  ASSERT_EQ(run("/hmake t 10"), COMMAND_DONE) << errors();
  for (int i = 1; i <= 40; i++)
    ASSERT_EQ(run("/hadd t peer" + std::to_string(i) + " data " + std::to_string(i * 7)),
              COMMAND_DONE) << errors();
  const char* history[] = {"/hadd t Peer7 seven", "/hdel t peer10", "/hdel t PEER20",
                           "/hdel -w t peer3*", "/hadd t PEER10 back", "/hadd t n00001 x",
                           "/hadd t n00011 y"};
  // The replaced Peer7 keeps its first spelling and its place. PEER10 comes back under its new
  // spelling as a new item.
  for (const char* line : history) ASSERT_EQ(run(line), COMMAND_DONE) << line << errors();
  const std::string saved =
      "peer18\ndata 126\npeer2\ndata 14\npeer21\ndata 147\npeer17\ndata 119\n"
      "n00001\nx\npeer24\ndata 168\npeer19\ndata 133\npeer12\ndata 84\n"
      "peer8\ndata 56\npeer22\ndata 154\npeer14\ndata 98\npeer28\ndata 196\n"
      "peer25\ndata 175\npeer13\ndata 91\npeer9\ndata 63\npeer4\ndata 28\n"
      "peer23\ndata 161\npeer15\ndata 105\nn00011\ny\nPEER10\nback\n"
      "peer29\ndata 203\npeer26\ndata 182\npeer5\ndata 35\npeer40\ndata 280\n"
      "peer27\ndata 189\npeer11\ndata 77\npeer6\ndata 42\npeer1\ndata 7\n"
      "peer16\ndata 112\npeer7\nseven\n";
  ASSERT_EQ(run(in_folder("/hsave t {F}order.txt")), COMMAND_DONE) << errors();
  EXPECT_EQ(read_file(path("order.txt")), saved);
  // $hget(t,N) walks the same order, forward and after a step back.
  std::string walked;
  // Walking 1 to 30 by position gives the same pairs in the same order as the file.
  for (int n = 1; n <= 30; n++) {
    std::string key = value("$hget(t," + std::to_string(n) + ").item");
    walked += key + "\n" + value("$hget(t," + std::to_string(n) + ").data") + "\n";
  }
  EXPECT_EQ(walked, saved);
  EXPECT_EQ(value("$hget(t,31).item"), "");
  // Asking for 2, then 1, then 30 on one line: stepping back to an earlier position still gives
  // the right items.
  EXPECT_EQ(value("$hget(t,2).item $hget(t,1).item $hget(t,30).item"), "peer2 peer18 peer7");
}

// Look-ups by name after the items around them came and went: deleted names are gone, names
// given again find their new data, other spellings find the first spelling's item.
TEST_F(HashCommands, LookupsFollowDeletesAndNewNames) {
  ASSERT_EQ(run("/hmake t 10"), COMMAND_DONE) << errors();
  for (int i = 0; i < 3000; i++)
    ASSERT_EQ(run("/hadd t user" + std::to_string(i) + " v" + std::to_string(i)), COMMAND_DONE);
  // The wildcard removes 1 + 10 + 100 + 1000 = 1111 names. With user2999 gone, 1888 remain.
  ASSERT_EQ(run("/hdel -w t user1*"), COMMAND_DONE) << errors();      // 1, 10-19, 100-199, 1000-1999
  ASSERT_EQ(run("/hdel t USER2999"), COMMAND_DONE) << errors();
  // user15 comes back as new, User2 replaces user2 (which keeps its spelling), and guest2999 is
  // new: 1888 + 2 = 1890.
  for (const char* line : {"/hadd t user15 again", "/hadd t User2 two", "/hadd t guest2999 v2999"})
    ASSERT_EQ(run(line), COMMAND_DONE) << line << errors();
  struct row {
    const char* text;
    const char* value;
  };
  const std::vector<row> rows = {
      {"$hget(t,user0)", "v0"},          {"$hget(t,user1)", ""},
      {"$hget(t,user1999)", ""},         {"$hget(t,user15)", "again"},
      {"$hget(t,USER2)", "two"},         {"$hget(t,user2).item", "user2"},
      {"$hget(t,user2999)", ""},         {"$hget(t,guest2999)", "v2999"},
      {"$hget(t,user2998)", "v2998"},    {"$hget(t,user200)", "v200"},
      {"$hget(t,0)", "1890"},            {"$hfind(t,USER15,1)", "user15"},
      {"$hfind(t,user1999,0)", "0"},     {"$hfind(t,user1*,0,w)", "1"},
  };
  for (const row& r : rows) EXPECT_EQ(value(r.text), r.value) << r.text;
}

// A text save and a binary save of the same 50 items each load back into a fresh table with the
// same count and data.
TEST_F(HashCommands, SavedTablesLoadBack) {
  ASSERT_EQ(run("/hmake t"), COMMAND_DONE);
  for (int i = 0; i < 50; i++)
    ASSERT_EQ(run("/hadd t item" + std::to_string(i) + " value " + std::to_string(i * 7)), COMMAND_DONE);
  for (const char* form : {"", "-b"}) {
    // An empty form means the text format, and "-b" means binary, which also changes the file's
    // extension.
    std::string file = path(*form ? "round.bin" : "round.txt");
    ASSERT_EQ(run("/hsave -o" + std::string(*form ? "b" : "") + " t " + file), COMMAND_DONE)
        << errors();
    ASSERT_EQ(run("/hmake back"), COMMAND_DONE);
    ASSERT_EQ(run("/hload -s" + std::string(*form ? "b" : "") + " back " + file), COMMAND_DONE)
        << errors();
    EXPECT_EQ(shown(), "* Loaded hash table 'back' from '" + file + "'");
    EXPECT_EQ(value("$hget(back,0)"), "50") << form;
    for (int i = 0; i < 50; i += 7)
      EXPECT_EQ(value("$hget(back,item" + std::to_string(i) + ")"), "value " + std::to_string(i * 7))
          << form;
    ASSERT_EQ(run("/hfree back"), COMMAND_DONE);
  }
}

TEST_F(HashCommands, LoadStopsAtTruncatedAndOversizedRecords) {
  const std::string name90(90, 'n'), name91(91, 'n'), data950(950, 'd');
  // Builds a binary block: a two-byte little-endian length, then the bytes. A 300-byte string gets
  // the bytes 44 and 1.
  auto block = [](const std::string& bytes) {
    return std::string(1, static_cast<char>(bytes.size() & 255)) +
           std::string(1, static_cast<char>(bytes.size() >> 8)) + bytes;
  };
  struct row {
    const char* what;
    const char* switches;
    std::string bytes;
    bool loads;
    // Items are sorted before joining, so the order of the chains plays no part. The data is cut
    // to 8 characters so long values stay short.
    std::string items;  // the items afterwards, "item=data" (8 characters at most) joined with ","
  };
  // A bad record fails the load, but the pairs read before it stay. Limits shown: names up to 90,
  // text data up to 949, binary data up to 8192. A carriage return before the line feed and
  // chr(26) characters are dropped.
  const std::vector<row> rows = {
      {"text pairs", "", "a\n1\r\nb\n2\n", true, "a=1,b=2"},
      {"a blank last line", "", "a\n1\n\n", true, "a=1"},
      {"end-of-file characters", "", "a\n1\x1a\n", true, "a=1"},
      {"end-of-file characters inside", "", "a\x1a\x1a" "b\n1\x1a" "2\r\n", true, "ab=12"},
      {"a name of 90 and its carriage return", "", "a\n1\n" + name90 + "\r\nx\r\n", true,
       "a=1," + name90 + "=x"},
      {"a last line without its line feed", "", "a\n1\nb\n2", true, "a=1,b=2"},
      {"an item without its data", "", "a\n1\nb\n", false, "a=1"},
      {"a blank item name", "", "a\n1\n\nx\n", false, "a=1"},
      {"an item name over 90", "", "a\n1\n" + name91 + "\nx\n", false, "a=1"},
      {"text data over 949", "", "a\n1\nb\n" + data950 + "\n", false, "a=1"},
      {"numbered text", "-n", "x\ny y\n", true, "1=x,2=y y"},
      {"numbered text over 949", "-n", "x\n" + data950 + "\n", false, "1=x"},
      {"binary pairs", "-b", block("a") + block(std::string("1\0", 2)) + block("b") + block("2"),
       true, "a=1,b=2"},
      {"binary name cut short", "-b", block("a") + block("1") + std::string("\x05\x00" "ab", 4),
       false, "a=1"},
      {"binary length cut short", "-b", block("a") + block("1") + "\x01", false, "a=1"},
      {"binary data missing", "-b", block("a") + block("1") + block("b"), false, "a=1"},
      {"binary data cut short", "-b",
       block("a") + block("1") + block("b") + std::string("\x09\x00" "abc", 5), false, "a=1"},
      {"binary name over 90", "-b", block("a") + block("1") + block(name91) + block("x"), false,
       "a=1"},
      {"binary empty name", "-b", block("a") + block("1") + block("") + block("x"), false, "a=1"},
      {"binary data over 8192", "-b",
       block("a") + block("1") + block("b") + block(std::string(8193, 'x')), false, "a=1"},
      {"binary data of 8192", "-b", block("a") + block(std::string(8192, 'x')), true,
       "a=xxxxxxxx"},
      {"numbered binary", "-bn", block("x") + block("y"), true, "1=x,2=y"},
  };
  std::string file = path("load.dat");
  for (const row& r : rows) {
    write_file(file, r.bytes);
    ASSERT_EQ(run("/hmake t"), COMMAND_DONE);
    int result = run("/hload " + std::string(r.switches) + " t " + file);
    EXPECT_EQ(result, r.loads ? COMMAND_DONE : COMMAND_FAILED) << r.what;
    EXPECT_EQ(errors(), r.loads ? "" : "[* /hload: error loading hash table 't' from '" + file + "']")
        << r.what;
    std::vector<std::string> items;
    hash_table_rec* table = hash_table_find("t");
    // Positions are walked up to the table's own count, so both a failed load and a short file
    // list only what arrived.
    for (int n = 1; n <= hash_table_count(&table->header); n++) {
      std::string key = value("$hget(t," + std::to_string(n) + ").item");
      items.push_back(key + "=" + value("$hget(t," + key + ")").substr(0, 8));
    }
    std::sort(items.begin(), items.end());
    std::string joined;
    for (const std::string& item : items) joined += (joined.empty() ? "" : ",") + item;
    EXPECT_EQ(joined, r.items) << r.what;
    ASSERT_EQ(run("/hfree t"), COMMAND_DONE);
  }
  ASSERT_EQ(run("/hmake t"), COMMAND_DONE);
  std::string missing = path("missing.txt");
  // A missing file fails with the same message as a bad one. A missing table is reported first,
  // before any file is opened.
  EXPECT_EQ(run("/hload t " + missing), COMMAND_FAILED);
  EXPECT_EQ(errors(), "[* /hload: error loading hash table 't' from '" + missing + "']");
  EXPECT_EQ(run("/hload nosuch " + missing), COMMAND_FAILED);
  EXPECT_EQ(errors(), "[* /hload: no such table 'nosuch']");
}

// A file read over many blocks: lines cut by a block's end load whole.
TEST_F(HashCommands, LargeFilesLoadWhole) {
  std::string bytes;
  const int count = 12000;
  // CRLF after each name and LF after each data, more than three 64 KiB blocks in all, so some
  // lines straddle a block's end.
  for (int i = 1; i <= count; i++) bytes += "item" + std::to_string(i) + "\r\nvalue of item " + std::to_string(i) + "\n";
  ASSERT_GT(bytes.size(), 3u * 65536u);
  std::string file = path("large.txt");
  write_file(file, bytes);
  ASSERT_EQ(run("/hmake t 10"), COMMAND_DONE);
  ASSERT_EQ(run("/hload t " + file), COMMAND_DONE);
  hash_table_rec* table = hash_table_find("t");
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(hash_table_count(&table->header), count);
  for (int i = 1; i <= count; i++) {
    const char* data = static_cast<const char*>(hash_item_get(("item" + std::to_string(i)).c_str(), nullptr, &table->header));
    ASSERT_NE(data, nullptr) << i;
    ASSERT_EQ(std::string(data), "value of item " + std::to_string(i));
  }
  ASSERT_EQ(run("/hfree t"), COMMAND_DONE);
}

// Each tick counts one second. /hadd without -u replaces the item and drops its timer, so only
// "gone" expires after two ticks.
TEST_F(HashCommands, TimedItemsExpire) {
  ASSERT_EQ(run("/hmake t"), COMMAND_DONE);
  ASSERT_EQ(run("/hadd -u2 t gone soon"), COMMAND_DONE) << errors();
  ASSERT_EQ(run("/hadd -u2 t kept soon"), COMMAND_DONE) << errors();
  ASSERT_EQ(run("/hadd t kept for good"), COMMAND_DONE) << errors();  // no -u: no timer
  hash_item_timers_tick();
  EXPECT_EQ(value("$hget(t,gone) $hget(t,kept)"), "soon for good");
  hash_item_timers_tick();
  EXPECT_EQ(value("$hget(t,0)"), "1");
  EXPECT_EQ(value("$hget(t,gone)"), "");
  EXPECT_EQ(value("$hget(t,kept)"), "for good");
  // A timed item of a table freed meanwhile does no harm.
  ASSERT_EQ(run("/hadd -u1 t x y | hfree t"), COMMAND_DONE) << errors();
  hash_item_timers_tick();
  EXPECT_EQ(hash_item_timers, nullptr);
}

}  // namespace
