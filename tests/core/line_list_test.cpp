/*
 * Tests a doubly linked list of text lines in which the head's prev points at the tail and the
 * tail's next is NULL. The tests cover appending, ordered insertion and prepending with duplicate
 * removal, the cutting of long texts and their splitting into pieces, and allocation failure
 * through the replaceable line_list_alloc hook. They also cover removal, splicing, moves, the
 * comparator in every sort mode, and line_list_sort checked against std::stable_sort. The fixture
 * puts back the allocator and the global sort settings after each test. Helpers check the chain's
 * links before any content is compared.
 */
#include "core/line_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "irc/server_features.h"
#include "script/filter.h"
#include "ui/logging.h"

namespace {

// ---------------------------------------------------------------- helpers

// Checks the chain's invariants: the head's prev is the tail, the tail's next is NULL
// (the walk ends), every other node's prev is its predecessor.
::testing::AssertionResult well_formed(const line_list* head) {
  // An empty list is well formed by definition.
  if (!head) return ::testing::AssertionSuccess();
  const line_list* prev = nullptr;
  int count = 0;
  for (const line_list* n = head; n; n = n->next) {
    if (prev && n->prev != prev)
      return ::testing::AssertionFailure() << "node " << count << " has a wrong prev";
    prev = n;
    // A cycle through next would never reach NULL, so the walk gives up after a million nodes.
    if (++count > 1000000) return ::testing::AssertionFailure() << "the chain loops";
  }
  // After the walk, prev is the last node reached, which must be what the head's prev points to.
  if (head->prev != prev)
    return ::testing::AssertionFailure() << "the head's prev is not the tail";
  return ::testing::AssertionSuccess();
}

std::vector<std::string> texts(const line_list* head) {
  std::vector<std::string> out;
  for (; head; head = head->next) out.push_back(head->text);
  return out;
}

// Well formed and holding exactly these texts, in order.
::testing::AssertionResult holds(const line_list* head, const std::vector<std::string>& want) {
  ::testing::AssertionResult ok = well_formed(head);
  if (!ok) return ok;
  std::vector<std::string> got = texts(head);
  if (got == want) return ::testing::AssertionSuccess();
  std::string g;
  for (auto& t : got) g += "\"" + t + "\" ";
  return ::testing::AssertionFailure() << "list holds " << g;
}

// Appends each text with tag 0; an empty vector gives a NULL list.
line_list* build(const std::vector<std::string>& items) {
  line_list* head = nullptr;
  for (auto& t : items) head = line_list_insert(head, t.c_str(), LINE_APPEND, 0);
  return head;
}

// Returns NULL once the index runs past the tail.
line_list* nth(line_list* head, int i) {
  while (i-- > 0 && head) head = head->next;
  return head;
}

// An allocator that records the requests and fails on a chosen call.
int alloc_calls = 0;
// Because calls are counted from 1, a value of 0 never matches and no call fails.
int alloc_fail_at = 0;  // 1-based call that fails; 0 none
std::vector<size_t> alloc_sizes;

// Records the requested bytes, then allocates with calloc just like the default, so blocks are
// still zero-filled.
void* recording_alloc(size_t count, size_t size) {
  alloc_calls++;
  alloc_sizes.push_back(count * size);
  if (alloc_calls == alloc_fail_at) return nullptr;
  return calloc(count, size);
}

class LineListTest : public ::testing::Test {
 protected:
  line_list* list = nullptr;
  void SetUp() override {
    alloc_calls = 0;
    alloc_fail_at = 0;
    alloc_sizes.clear();
  }
  // The allocator is restored even when a test stopped midway, so that line_list_free and later
  // tests never use the failing allocator. The alias name and the log option are globals read by
  // the comparator.
  void TearDown() override {
    line_list_alloc = calloc;
    line_list_free(list);
    filter_alias_name[0] = 0;
    log_list_sort_option = 0;
  }
};

// ---------------------------------------------------------------- building

TEST_F(LineListTest, AppendToEmptyMakesOneNodeList) {
  // A one-node list points its prev at itself; the unused words start at zero.
  list = line_list_insert(nullptr, "one", LINE_APPEND, 7);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->prev, list);
  EXPECT_EQ(list->next, nullptr);
  EXPECT_STREQ(list->text, "one");
  EXPECT_EQ(list->tag, 7);
  EXPECT_EQ(list->text2, nullptr);
  intptr_t words[] = {list->w2, list->w3,  list->w4,  list->w5,  list->w6, list->w8,
                      list->w9, list->w10, list->w11, list->w12};
  for (intptr_t w : words) EXPECT_EQ(w, 0);

  list = line_list_insert(list, "two", LINE_APPEND, 0);
  list = line_list_insert(list, "three", LINE_APPEND, 0);
  EXPECT_TRUE(holds(list, {"one", "two", "three"}));
  EXPECT_EQ(line_list_count(list), 3);
  EXPECT_EQ(line_list_count(nullptr), 0);
}

// Each insert makes two allocations, the node first and then the text block. For "abc" the block
// is strlen + 10 = 13 bytes, and the bytes after the text are zero.
TEST_F(LineListTest, TextBlockIsLengthPlusTenZeroFilled) {
  line_list_alloc = recording_alloc;
  list = line_list_insert(nullptr, "abc", LINE_APPEND, 0);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(alloc_sizes.size(), 2u);
  EXPECT_EQ(alloc_sizes[0], sizeof(line_list));
  EXPECT_EQ(alloc_sizes[1], 13u);
  for (int i = 3; i < 13; i++) EXPECT_EQ(list->text[i], 0) << i;
}

// Texts are cut to 949 characters, keeping the first 949, which is why the 'y' at index 948
// survives. The block is then 949 + 10 = 959 bytes.
TEST_F(LineListTest, LongTextIsCutTo949) {
  line_list_alloc = recording_alloc;
  std::string longtext(1200, 'x');
  longtext[948] = 'y';
  list = line_list_insert(nullptr, longtext.c_str(), LINE_APPEND, 0);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(strlen(list->text), 949u);
  EXPECT_EQ(list->text[948], 'y');
  EXPECT_EQ(alloc_sizes[1], 959u);
  // The same cut applies to a prepended text and to an ordered insert.
  list = line_list_prepend(list, longtext.c_str(), 0, 0);
  list = line_list_insert(list, longtext.c_str(), LINE_ORDERED_FOLD, 0);
  for (line_list* n = list; n; n = n->next) EXPECT_EQ(strlen(n->text), 949u);
}

// Each piece holds at most 948 characters. For example, 1897 = 2*948 + 1 takes three pieces, 5000
// takes six, and an empty text adds none.
TEST_F(LineListTest, AppendedPiecesHoldTheWholeTextInOrder) {
  // Length of the text, number of pieces it takes.
  const struct { size_t length; int pieces; } cases[] = {
      {0, 0}, {1, 1}, {948, 1}, {949, 2}, {1896, 2}, {1897, 3}, {5000, 6}};
  for (const auto& c : cases) {
    std::string text;
    for (size_t i = 0; i < c.length; i++) text += static_cast<char>('a' + i % 26);
    // The "before" node checks that pieces go after the existing nodes; the joined text starts at
    // the node after it.
    line_list* pieces = line_list_insert(nullptr, "before", LINE_APPEND, 0);
    pieces = line_list_append_pieces(pieces, text.c_str());
    EXPECT_TRUE(well_formed(pieces));
    EXPECT_EQ(line_list_count(pieces), c.pieces + 1) << c.length;
    std::string joined;
    for (const line_list* n = pieces->next; n; n = n->next) {
      EXPECT_LE(strlen(n->text), static_cast<size_t>(LINE_TEXT_MAX - 1));
      joined += n->text;
    }
    EXPECT_EQ(joined, text) << c.length;
    line_list_free(pieces);
  }
}

// A NULL text is stored as an empty string. The prepend with drop_same then removes the two
// earlier empty texts as duplicates.
TEST_F(LineListTest, NullTextIsStoredEmpty) {
  list = line_list_insert(nullptr, nullptr, LINE_APPEND, 0);
  list = line_list_insert(list, nullptr, LINE_ORDERED_FOLD, 0);
  list = line_list_prepend(list, nullptr, 1, 0);
  // drop_same removed the other two empty texts.
  EXPECT_TRUE(holds(list, {""}));
}

struct ordered_case {
  const char* name;
  int mode;
  std::vector<std::string> inserted;
  std::vector<std::string> expected;
};

// In LINE_ORDERED_FOLD the key puts "_" before letters, but equal keys fall back to the whole text
// folded to upper case, where "_" (0x5F) follows "Z". So "a_b", "ab" and "AC" order as AB < AC <
// A_B. LINE_ORDERED compares raw bytes: "B" (0x42) before "b", "_" between "Z" and "a", and bytes
// above 0x7F after "z". Mode 9 just appends.
TEST_F(LineListTest, OrderedInsertCollation) {
  const std::vector<ordered_case> cases = {
      {"fold: underscore first by key, equal texts keep arrival order", LINE_ORDERED_FOLD,
       {"beta", "Alpha", "alpha", "_x"}, {"_x", "Alpha", "alpha", "beta"}},
      {"unchanged key: upper case byte first", LINE_ORDERED, {"b", "B"}, {"B", "b"}},
      {"unchanged key: underscore between capitals and small letters", LINE_ORDERED,
       {"a", "_", "Z"}, {"Z", "_", "a"}},
      {"equal keys: whole text folded to upper, so _ after letters", LINE_ORDERED_FOLD,
       {"a_b", "ab", "AC"}, {"ab", "AC", "a_b"}},
      {"key taken unsigned: high bytes last", LINE_ORDERED, {"\xe9t", "zeta", "A"},
       {"A", "zeta", "\xe9t"}},
      {"into the middle and at the tail", LINE_ORDERED_FOLD, {"m", "c", "x", "d", "z"},
       {"c", "d", "m", "x", "z"}},
      {"unknown mode appends", 9, {"b", "a"}, {"b", "a"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    line_list* head = nullptr;
    for (auto& t : c.inserted) {
      head = line_list_insert(head, t.c_str(), c.mode, 0);
      ASSERT_TRUE(well_formed(head));
    }
    EXPECT_TRUE(holds(head, c.expected));
    line_list_free(head);
  }
}

// A new text goes after every text equal to it, so the tags 1, 2, 3 stay in arrival order.
TEST_F(LineListTest, OrderedInsertPutsNewTextAfterItsEquals) {
  list = line_list_insert(list, "x", LINE_ORDERED_FOLD, 1);
  list = line_list_insert(list, "X", LINE_ORDERED_FOLD, 2);
  list = line_list_insert(list, "x", LINE_ORDERED_FOLD, 3);
  list = line_list_insert(list, "a", LINE_ORDERED_FOLD, 4);
  ASSERT_TRUE(holds(list, {"a", "x", "X", "x"}));
  EXPECT_EQ(nth(list, 1)->tag, 1);
  EXPECT_EQ(nth(list, 2)->tag, 2);
  EXPECT_EQ(nth(list, 3)->tag, 3);
}

// ---------------------------------------------------------------- prepend

TEST_F(LineListTest, PrependDropSameMovesTextToFront) {
  // drop_same removes matches regardless of case ("nick" goes when "Nick" is prepended); the new
  // head takes the tag given, and the tail link is updated.
  list = build({"a", "nick"});
  list = line_list_prepend(list, "Nick", 1, 5);
  EXPECT_TRUE(holds(list, {"Nick", "a"}));
  EXPECT_STREQ(list->prev->text, "a");
  EXPECT_EQ(list->tag, 5);

  // Duplicates in the middle and at the tail all go.
  list = line_list_insert(list, "NICK", LINE_APPEND, 0);
  list = line_list_insert(list, "b", LINE_APPEND, 0);
  list = line_list_insert(list, "nick", LINE_APPEND, 0);
  list = line_list_prepend(list, "nick", 1, 0);
  EXPECT_TRUE(holds(list, {"nick", "a", "b"}));

  // Without drop_same duplicates stay.
  list = line_list_prepend(list, "A", 0, 0);
  EXPECT_TRUE(holds(list, {"A", "nick", "a", "b"}));
}

// When the only node is a duplicate, it is removed and the new node becomes a one-node list
// pointing at itself.
TEST_F(LineListTest, PrependIntoEmptyAndOverOnlyDuplicate) {
  list = line_list_prepend(nullptr, "x", 1, 0);
  EXPECT_TRUE(holds(list, {"x"}));
  list = line_list_prepend(list, "X", 1, 0);
  EXPECT_TRUE(holds(list, {"X"}));
  EXPECT_EQ(list->prev, list);
}

// ---------------------------------------------------------------- allocation failure

TEST_F(LineListTest, AllocationFailureLeavesListUnchanged) {
  struct fail_case {
    const char* name;
    int fail_at;  // 1 the node, 2 its text block
    int op;       // 0 append, 1 ordered, 2 prepend with drop_same
  };
  const std::vector<fail_case> cases = {
      {"append, node", 1, 0},  {"append, text", 2, 0},  {"ordered, node", 1, 1},
      {"ordered, text", 2, 1}, {"prepend, node", 1, 2}, {"prepend, text", 2, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    line_list* head = build({"a", "dup", "z"});
    line_list_alloc = recording_alloc;
    alloc_calls = 0;
    alloc_fail_at = c.fail_at;
    line_list* result = nullptr;
    if (c.op == 0) result = line_list_insert(head, "dup", LINE_APPEND, 0);
    if (c.op == 1) result = line_list_insert(head, "dup", LINE_ORDERED_FOLD, 0);
    if (c.op == 2) result = line_list_prepend(head, "dup", 1, 0);
    // The allocator is restored before the checks so the next case's build neither records nor
    // fails.
    line_list_alloc = calloc;
    EXPECT_EQ(result, nullptr);
    EXPECT_TRUE(holds(head, {"a", "dup", "z"}));
    line_list_free(head);
  }
}

// ---------------------------------------------------------------- removal

TEST_F(LineListTest, DropFirstAndLast) {
  // Dropping the last remaining node gives NULL, and NULL in gives NULL out.
  list = build({"a", "b", "c"});
  list = line_list_drop_last(list);
  EXPECT_TRUE(holds(list, {"a", "b"}));
  list = line_list_drop_first(list);
  EXPECT_TRUE(holds(list, {"b"}));
  EXPECT_EQ(list->prev, list);
  list = line_list_drop_first(list);
  EXPECT_EQ(list, nullptr);

  list = build({"only"});
  list = line_list_drop_last(list);
  EXPECT_EQ(list, nullptr);

  EXPECT_EQ(line_list_drop_first(nullptr), nullptr);
  EXPECT_EQ(line_list_drop_last(nullptr), nullptr);
}

// remove returns the new head. A NULL node changes nothing, and the head's prev must point at the
// last remaining text.
TEST_F(LineListTest, RemoveEachPosition) {
  struct remove_case {
    const char* name;
    std::vector<std::string> items;
    int index;  // -1: NULL node
    std::vector<std::string> expected;
  };
  const std::vector<remove_case> cases = {
      {"last node", {"a", "b", "c"}, 2, {"a", "b"}},
      {"head", {"a", "b", "c"}, 0, {"b", "c"}},
      {"middle", {"a", "b", "c"}, 1, {"a", "c"}},
      {"head of two", {"a", "b"}, 0, {"b"}},
      {"tail of two", {"a", "b"}, 1, {"a"}},
      {"only node", {"a"}, 0, {}},
      {"NULL node", {"a", "b"}, -1, {"a", "b"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    line_list* head = build(c.items);
    head = line_list_remove(head, c.index < 0 ? nullptr : nth(head, c.index));
    EXPECT_TRUE(holds(head, c.expected));
    if (head) {
      EXPECT_STREQ(head->prev->text, c.expected.back().c_str());
    }
    line_list_free(head);
  }
  EXPECT_EQ(line_list_remove(nullptr, nullptr), nullptr);
}

// text2 is set on the head and on the tail so that freeing releases it with each node; NULL is
// accepted.
TEST_F(LineListTest, FreeReleasesTextAndText2) {
  list = build({"a", "b"});
  list->text2 = (char*)calloc(5, 1);
  list->prev->text2 = (char*)calloc(5, 1);
  line_list_free(list);
  list = nullptr;
  line_list_free(nullptr);
}

// ---------------------------------------------------------------- splice and moves

TEST_F(LineListTest, SpliceChain) {
  // A before index of -1 passes NULL, which appends the chain at the end. An empty chain (NULL
  // from build) leaves the list as it is, and splicing into an empty list gives the chain itself.
  struct splice_case {
    const char* name;
    std::vector<std::string> items;
    int before;  // index of the node to splice in front of; -1 the end
    std::vector<std::string> chain;
    std::vector<std::string> expected;
  };
  const std::vector<splice_case> cases = {
      {"front", {"a", "b"}, 0, {"x", "y"}, {"x", "y", "a", "b"}},
      {"middle", {"a", "b", "c"}, 1, {"x", "y"}, {"a", "x", "y", "b", "c"}},
      {"before the tail", {"a", "b"}, 1, {"x"}, {"a", "x", "b"}},
      {"end", {"a", "b"}, -1, {"x", "y"}, {"a", "b", "x", "y"}},
      {"into empty", {}, -1, {"x", "y"}, {"x", "y"}},
      {"one-node chain at the front of one-node list", {"a"}, 0, {"x"}, {"x", "a"}},
      {"empty chain", {"a"}, 0, {}, {"a"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    line_list* head = build(c.items);
    line_list* chain = build(c.chain);
    head = line_list_splice(head, c.before < 0 ? nullptr : nth(head, c.before), chain);
    EXPECT_TRUE(holds(head, c.expected));
    line_list_free(head);
  }
}

// move_to_front returns the moved node as the new head. Moving the head to the front or the tail
// to the back, or passing NULL, leaves the order unchanged.
TEST_F(LineListTest, MoveToFrontAndBack) {
  struct move_case {
    const char* name;
    int to_back;
    int index;  // -1: NULL node
    std::vector<std::string> expected;
  };
  const std::vector<move_case> cases = {
      {"middle to front", 0, 1, {"b", "a", "c"}},
      {"tail to front", 0, 2, {"c", "a", "b"}},
      {"head to front", 0, 0, {"a", "b", "c"}},
      {"NULL to front", 0, -1, {"a", "b", "c"}},
      {"head to back", 1, 0, {"b", "c", "a"}},
      {"middle to back", 1, 1, {"a", "c", "b"}},
      {"tail to back", 1, 2, {"a", "b", "c"}},
      {"NULL to back", 1, -1, {"a", "b", "c"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    line_list* head = build({"a", "b", "c"});
    line_list* node = c.index < 0 ? nullptr : nth(head, c.index);
    head = c.to_back ? line_list_move_to_back(head, node) : line_list_move_to_front(head, node);
    EXPECT_TRUE(holds(head, c.expected));
    if (!c.to_back && node) {
      EXPECT_EQ(head, node);
    }
    line_list_free(head);
  }
}

// The tail "m" is detached by hand and "n" reset to a one-node list. The stale prev of "m" still
// points at "n", so the move must overwrite it, which holds checks.
TEST_F(LineListTest, MoveDetachedNodeIntoEmptyList) {
  // A node taken from another list becomes a one-node list.
  line_list* other = build({"n", "m"});
  line_list* node = other->prev;
  other->next = nullptr;
  other->prev = other;
  list = line_list_move_to_front(nullptr, node);
  EXPECT_TRUE(holds(list, {"m"}));
  line_list_free(other);
}

// ---------------------------------------------------------------- comparators

struct node_spec {
  const char* text;
  intptr_t tag = 0;
  intptr_t w2 = 0;
  intptr_t w3 = 0;
  intptr_t w8 = 0;
};

struct compare_case {
  const char* name;
  int mode;
  node_spec a, b;
  int expected;  // sign
  int log_option = 0;
};

// Every other word is zeroed, so only the fields given in the spec affect the comparison.
line_list make_node(const node_spec& s) {
  line_list n;
  memset(&n, 0, sizeof n);
  n.text = const_cast<char*>(s.text);
  n.tag = s.tag;
  n.w2 = s.w2;
  n.w3 = s.w3;
  n.w8 = s.w8;
  return n;
}

// Turns any comparator result into -1, 0 or 1 so cases can state just the sign.
int sign(int v) { return (v > 0) - (v < 0); }

// Each case runs in both orders to check that swapping the nodes flips the sign, and the log
// option is reset to 0 after the loop.
void run_compare_cases(const std::vector<compare_case>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    log_list_sort_option = c.log_option;
    line_list a = make_node(c.a), b = make_node(c.b);
    EXPECT_EQ(sign(line_list_compare(&a, &b, c.mode)), c.expected);
    // The opposite order gives the opposite sign.
    EXPECT_EQ(sign(line_list_compare(&b, &a, c.mode)), -c.expected);
  }
  log_list_sort_option = 0;
}

// Text mode ignores case by folding to upper, which puts "_" after letters. Group mode compares
// the text after "GROUP:" regardless of case: a node with a group comes before one without, and an
// empty group counts as none. Among equal groups, "random" anywhere in the text, in any case,
// sorts first. Tag mode orders by the signed tag, then by text.
TEST(LineListCompare, TextGroupAndTagModes) {
  run_compare_cases({
      {"text ignores case", LINE_SORT_TEXT, {"abc"}, {"ABD"}, -1},
      {"text equal", LINE_SORT_TEXT, {"abc"}, {"ABC"}, 0},
      {"text folds to upper: _ after letters", LINE_SORT_TEXT, {"_"}, {"a"}, 1},
      {"prefix first", LINE_SORT_TEXT, {"ab"}, {"abc"}, -1},
      {"unlisted mode is text", 7, {"b"}, {"A"}, 1},
      {"groups compare", LINE_SORT_GROUP, {"xSERVER:h:1GROUP:b"}, {"ySERVER:h:1GROUP:A"}, 1},
      {"group before none", LINE_SORT_GROUP, {"zGROUP:g"}, {"a"}, -1},
      {"empty group counts as none", LINE_SORT_GROUP, {"zGROUP:"}, {"y"}, 1},
      {"Random first among equal groups", LINE_SORT_GROUP, {"bRandomGROUP:g"}, {"aGROUP:G"}, -1},
      {"random found ignoring case", LINE_SORT_GROUP, {"z RANDOM server"}, {"a server"}, -1},
      {"both random: text", LINE_SORT_GROUP, {"random b"}, {"Random A"}, 1},
      {"no group, no random: text", LINE_SORT_GROUP, {"b"}, {"A"}, 1},
      {"tag first", LINE_SORT_TAG, {"z", 1}, {"a", 2}, -1},
      {"equal tags: text", LINE_SORT_TAG, {"b", 3}, {"A", 3}, 1},
      {"negative tag first", LINE_SORT_TAG, {"a", -5}, {"a", 5}, -1},
  });
}

// In filter mode, w2 is the token's offset, where -1 or an offset past the end means no token, and
// w8 is the separator, 0 meaning the rest of the line. w3 holds the flags: 1 reverses, 2 compares
// numerically, 4 calls the alias. A missing token sorts last, or first when reversed. With the
// numeric flag, integers come before non-integers and equal values fall back to text: "-0" equals
// "0", then "-" (0x2D) sorts before "0".
TEST(LineListCompare, FilterMode) {
  const intptr_t sp = ' ';
  // One followed by sixty zeros overflows every built-in integer type, so this case needs a
  // comparison that does not convert to a number.
  std::string big = "1" + std::string(60, '0');  // beyond any machine integer
  run_compare_cases({
      {"token text order", LINE_SORT_FILTER, {"x b", 0, 2, 0, sp}, {"y A", 0, 2, 0, sp}, 1},
      {"token cut at separator", LINE_SORT_FILTER, {"b zz", 0, 0, 0, sp}, {"B aa", 0, 0, 0, sp}, 0},
      {"no separator: rest of line", LINE_SORT_FILTER, {"b zz", 0, 0, 0, 0}, {"B aa", 0, 0, 0, 0}, 1},
      {"both without token", LINE_SORT_FILTER, {"a", 0, -1}, {"b", 0, -1}, 0},
      {"line without token last", LINE_SORT_FILTER, {"a", 0, -1}, {"b", 0, 0}, 1},
      {"offset past the text counts as missing", LINE_SORT_FILTER, {"abc", 0, 50}, {"b", 0, 0}, 1},
      {"reverse", LINE_SORT_FILTER, {"b", 0, 0, 1}, {"a", 0, 0, 1}, -1},
      {"reverse: line without token first", LINE_SORT_FILTER, {"a", 0, -1, 1}, {"b", 0, 0, 1}, -1},
      {"numeric by value", LINE_SORT_FILTER, {"a 10", 0, 2, 2, sp}, {"a 9", 0, 2, 2, sp}, 1},
      {"numeric negatives", LINE_SORT_FILTER, {"-10", 0, 0, 2}, {"-9", 0, 0, 2}, -1},
      {"numeric sign", LINE_SORT_FILTER, {"-5", 0, 0, 2}, {"3", 0, 0, 2}, -1},
      {"numeric -0 equals 0, then text", LINE_SORT_FILTER, {"-0", 0, 0, 2}, {"0", 0, 0, 2}, -1},
      {"numeric equal values fall back to text", LINE_SORT_FILTER, {"007", 0, 0, 2}, {"7", 0, 0, 2}, -1},
      {"numeric beyond 64 bits", LINE_SORT_FILTER, {big.c_str(), 0, 0, 2}, {"99", 0, 0, 2}, 1},
      {"integer before non-integer", LINE_SORT_FILTER, {"abc", 0, 0, 2}, {"5", 0, 0, 2}, 1},
      {"12abc is not an integer", LINE_SORT_FILTER, {"12abc", 0, 0, 2}, {"99", 0, 0, 2}, 1},
      {"integer before missing token", LINE_SORT_FILTER, {"x", 0, -1, 2}, {"5", 0, 0, 2}, 1},
      {"two non-integers: text", LINE_SORT_FILTER, {"b", 0, 0, 2}, {"a", 0, 0, 2}, 1},
      {"numeric reversed", LINE_SORT_FILTER, {"10", 0, 0, 3}, {"9", 0, 0, 3}, -1},
      {"alias flag without an alias: text", LINE_SORT_FILTER, {"b", 0, 0, 4}, {"a", 0, 0, 4}, 1},
  });
}

// A token as long as LINE_TEXT_MAX goes to the alias hook. The result only has to stay within
// -1..1; the hook and the name are cleared here because this test has no fixture.
TEST(LineListCompare, FilterAliasPathTakesFullLengthTokens) {
  // The alias gets copies of the two tokens; a token as long as a text may be must fit.
  std::string longtext(LINE_TEXT_MAX, 'q');
  strcpy(filter_alias_name, "cmp");
  line_list_alias_compare = filter_compare_alias;
  line_list a = make_node({longtext.c_str(), 0, 0, 4});
  line_list b = make_node({"x", 0, -1, 4});
  int r = line_list_compare(&a, &b, LINE_SORT_FILTER);
  EXPECT_TRUE(r >= -1 && r <= 1);
  line_list_alias_compare = nullptr;
  filter_alias_name[0] = 0;
}

// The tag holds the token flags: 2 numeric, 4 prefix, 8 reverse. Prefix rank follows
// prefix_symbols, so "@" comes before "%" and "%" before "+"; prefixed tokens come before plain
// ones, and an empty token counts as plain. With 6, the prefix decides before the number, so "+9"
// precedes "1". Numeric order applies only when both tokens start with a digit. The bytes mode
// compares unsigned bytes with case kept.
TEST(LineListCompare, TokenModes) {
  strcpy(server_features.prefix_symbols, "@%+");
  run_compare_cases({
      {"text ignores case", LINE_SORT_TOKEN, {"b"}, {"A"}, 1},
      {"bytes: capitals first", LINE_SORT_TOKEN_BYTES, {"b"}, {"A"}, 1},
      {"bytes: B before a", LINE_SORT_TOKEN_BYTES, {"B"}, {"a"}, -1},
      {"bytes unsigned", LINE_SORT_TOKEN_BYTES, {"\xe9"}, {"z"}, 1},
      {"numeric by value", LINE_SORT_TOKEN, {"10", 2}, {"9", 2}, 1},
      {"numeric beyond 64 bits", LINE_SORT_TOKEN, {"100000000000000000000000", 2}, {"9", 2}, 1},
      {"numeric tie: text", LINE_SORT_TOKEN, {"2b", 2}, {"2A", 2}, 1},
      {"numeric only when both start with a digit", LINE_SORT_TOKEN, {"10", 2}, {"x", 2}, -1},
      {"without numeric flag: text", LINE_SORT_TOKEN, {"10"}, {"9"}, -1},
      {"prefix order", LINE_SORT_TOKEN, {"+v", 4}, {"@o", 4}, 1},
      {"prefix before plain", LINE_SORT_TOKEN, {"b", 4}, {"%h", 4}, 1},
      {"no prefixes: text", LINE_SORT_TOKEN, {"a", 4}, {"B", 4}, -1},
      {"same prefix: text", LINE_SORT_TOKEN, {"@b", 4}, {"@a", 4}, 1},
      {"empty token is not a prefix", LINE_SORT_TOKEN, {"", 4}, {"+v", 4}, 1},
      {"prefix wins over numeric", LINE_SORT_TOKEN, {"1", 6}, {"+9", 6}, 1},
      {"reverse", LINE_SORT_TOKEN, {"a", 8}, {"b", 8}, 1},
      {"reverse numeric", LINE_SORT_TOKEN_BYTES, {"10", 10}, {"9", 10}, -1},
  });
}

// Names are split at their last dots into name, network and date parts, and the log option picks
// which of these decide and in what order. Example: under 0, "net2" after "net1" decides even
// though 2001 precedes 2002, while under 1 the date decides. Option 9 acts as 0, a missing date
// sorts first, and a non-numeric last part is taken as the network.
TEST(LineListCompare, LogMode) {
  run_compare_cases({
      {"0: network before date", LINE_SORT_LOG, {"a.net2.20010101.log"}, {"a.net1.20020101.log"}, 1, 0},
      {"1: date before network", LINE_SORT_LOG, {"a.net2.20010101.log"}, {"a.net1.20020101.log"}, -1, 1},
      {"2: network first", LINE_SORT_LOG, {"b.net1.2001.log"}, {"a.net2.2000.log"}, -1, 2},
      {"3: network then date", LINE_SORT_LOG, {"b.net1.2002.log"}, {"a.net1.2001.log"}, 1, 3},
      {"4: date first", LINE_SORT_LOG, {"b.x.2000.log"}, {"a.x.2001.log"}, -1, 4},
      {"5: date then network", LINE_SORT_LOG, {"b.y.2001.log"}, {"a.x.2001.log"}, 1, 5},
      {"6: name only", LINE_SORT_LOG, {"a.y.2001.log"}, {"A.x.2000.log"}, 0, 6},
      {"out of range sorts as 0", LINE_SORT_LOG, {"a.net2.2001.log"}, {"a.net1.2002.log"}, 1, 9},
      {"missing date sorts first", LINE_SORT_LOG, {"status.log"}, {"status.20011225.log"}, -1, 1},
      {"non-numeric last part is the network", LINE_SORT_LOG, {"#chan.EFnet.log"}, {"#chan.20011225.log"}, 1, 0},
      {"name split at the last dots", LINE_SORT_LOG, {"#a.b.c.2001.log"}, {"#a.b.d.2000.log"}, -1, 0},
      {"parts ignore case", LINE_SORT_LOG, {"A.NET.LOG"}, {"a.net.log"}, 0, 0},
      {"names without dots", LINE_SORT_LOG, {"b"}, {"a"}, 1, 0},
  });
}

// ---------------------------------------------------------------- sort

TEST_F(LineListTest, SortSmallCasesAndInvariants) {
  EXPECT_EQ(line_list_sort(nullptr, LINE_SORT_TEXT), nullptr);
  const std::vector<std::vector<std::string>> inputs = {
      {"a"}, {"b", "a"}, {"c", "a", "b"}, {"d", "C", "b", "A"}, {"e", "d", "c", "b", "a"},
  };
  for (const auto& in : inputs) {
    line_list* head = build(in);
    head = line_list_sort(head, LINE_SORT_TEXT);
    std::vector<std::string> want = in;
    // std::sort is enough here because no two inputs are equal when case is ignored.
    std::sort(want.begin(), want.end(), [](const std::string& x, const std::string& y) {
      return strcasecmp(x.c_str(), y.c_str()) < 0;
    });
    EXPECT_TRUE(holds(head, want));
    line_list_free(head);
  }
}

// "same" and "SAME" alternate and compare equal, so a stable sort must keep the tags 0..n-1 in
// order; n from 1 to 9 covers both odd and even lengths.
TEST_F(LineListTest, SortKeepsOrderOfEqualTexts) {
  for (int n = 1; n <= 9; n++) {
    line_list* head = nullptr;
    for (int i = 0; i < n; i++) head = line_list_insert(head, i % 2 ? "SAME" : "same", LINE_APPEND, i);
    head = line_list_sort(head, LINE_SORT_TEXT);
    ASSERT_TRUE(well_formed(head));
    int i = 0;
    for (line_list* p = head; p; p = p->next) EXPECT_EQ(p->tag, i++) << "n=" << n;
    line_list_free(head);
  }
  // Reversed token order keeps equal tokens in order too.
  for (int i = 0; i < 5; i++) list = line_list_insert(list, "x", LINE_APPEND, 8);
  for (int i = 0; i < 5; i++) nth(list, i)->w12 = i;
  list = line_list_sort(list, LINE_SORT_TOKEN);
  for (int i = 0; i < 5; i++) EXPECT_EQ(nth(list, i)->w12, i);
}

// Every mode against a reference stable sort, on random lists full of ties.
TEST_F(LineListTest, SortMatchesStableReferenceInEveryMode) {
  struct sort_case {
    int mode;
    intptr_t flags;  // tag for modes 4 and 44, w3 for mode 3
    int log_option;
  };
  const std::vector<sort_case> cases = {
      {LINE_SORT_TEXT, 0, 0},  {LINE_SORT_GROUP, 0, 0},        {LINE_SORT_TAG, 0, 0},
      {LINE_SORT_FILTER, 0, 0}, {LINE_SORT_FILTER, 2, 0},      {LINE_SORT_FILTER, 3, 0},
      {LINE_SORT_TOKEN, 0, 0},  {LINE_SORT_TOKEN, 2, 0},       {LINE_SORT_TOKEN, 4, 0},
      {LINE_SORT_TOKEN, 10, 0}, {LINE_SORT_TOKEN_BYTES, 0, 0}, {LINE_SORT_LOG, 0, 3},
  };
  const char* pieces[] = {"a", "B", "b", "10", "9", "@", "+", "GROUP:x", "Random", ".net", ".2001", " ", "-"};
  // A fixed seed makes the 3000-node lists the same on every run.
  std::mt19937 rng(12345);
  for (const auto& c : cases) {
    // The trace value mode * 100 + flags tells the cases apart, for example 1410 for
    // LINE_SORT_TOKEN with flags 10 if that mode is 14.
    SCOPED_TRACE(c.mode * 100 + c.flags);
    log_list_sort_option = c.log_option;
    const int n = 3000;
    line_list* head = nullptr;
    for (int i = 0; i < n; i++) {
      std::string t;
      int parts = 1 + rng() % 3;
      for (int p = 0; p < parts; p++) t += pieces[rng() % (sizeof pieces / sizeof *pieces)];
      intptr_t tag = c.mode == LINE_SORT_TAG ? (intptr_t)(rng() % 4) : c.flags;
      head = line_list_insert(head, t.c_str(), LINE_APPEND, tag);
      // head->prev is the node just appended. About one node in five gets w2 = -1, meaning no
      // token, and the rest get an offset anywhere up to the text's end, so missing and
      // past-the-end tokens are both exercised.
      line_list* node = head->prev;
      node->w12 = i;
      node->w3 = c.flags;
      node->w8 = ' ';
      node->w2 = (rng() % 5 == 0) ? -1 : (intptr_t)(rng() % (t.size() + 1));
    }
    std::vector<line_list*> ref;
    for (line_list* p = head; p; p = p->next) ref.push_back(p);
    int mode = c.mode;
    std::stable_sort(ref.begin(), ref.end(), [mode](const line_list* x, const line_list* y) {
      return line_list_compare(x, y, mode) < 0;
    });
    head = line_list_sort(head, c.mode);
    ASSERT_TRUE(well_formed(head));
    ASSERT_EQ(line_list_count(head), n);
    int i = 0;
    // Comparing node pointers, not texts, checks that equal nodes keep the same relative order as
    // in std::stable_sort.
    for (line_list* p = head; p; p = p->next, i++) ASSERT_EQ(p, ref[i]) << "position " << i;
    line_list_free(head);
  }
}

}  // namespace
