// The Links List: the tree of LINKS replies, server names of shown lines, and which names may
// be connected to.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "irc/links.h"

namespace {

using lines = std::vector<std::string>;

TEST(LinksTree, RootsSubtreesAndOrphans) {
  std::vector<int> depths;
  lines tree = links_tree({"leaf.a,hub.a,1 leaf info", "hub.a,hub.a,0 the hub",
                           "deep.a,leaf.a,2", "stray.b,gone.b,3 lost hub", "no commas here",
                           "other.a,*.a,1 masked hub"},
                          &depths);
  // Every node appears once: the root, its subtree, then the server whose hub never came.
  ASSERT_EQ(tree.size(), 5u);
  EXPECT_EQ(tree[0], "hub.a (0) the hub");
  EXPECT_EQ(tree[1], "\tleaf.a (1) leaf info");
  EXPECT_EQ(tree[2], "\t\tdeep.a (2)");
  EXPECT_EQ(tree.back(), "stray.b (3) lost hub");
  EXPECT_EQ(depths.front(), 0);
  EXPECT_EQ(depths.back(), 0);
}

TEST(LinksTree, ACycleEndsAndEveryServerIsShownOnce) {
  std::vector<int> depths;
  lines tree = links_tree({"a,b,1", "b,a,1"}, &depths);
  EXPECT_EQ(tree, (lines{"a (1)", "\tb (1)"}));
}

// A server may answer with thousands of replies in any shape: a chain where each server hangs
// below the one before, a hub of "*" that matches every server, or one hub with everything on
// it. Each is built whole, every server once, at its depth.
TEST(LinksTree, ChainsAndStarsOfThousands) {
  struct shape {
    const char* name;
    std::vector<std::string> replies;
    std::vector<int> depths;
  };
  std::vector<shape> shapes(3);
  shapes[0].name = "a chain of 10000";
  shapes[0].replies.push_back("s0,s0,0");
  shapes[0].depths.push_back(0);
  for (int i = 1; i < 10000; i++) {
    shapes[0].replies.push_back("s" + std::to_string(i) + ",s" + std::to_string(i - 1) + ",1");
    shapes[0].depths.push_back(i);
  }
  shapes[1].name = "7000 below the hub *";
  for (int i = 0; i < 7000; i++) {
    shapes[1].replies.push_back("s" + std::to_string(i) + ",*,1");
    shapes[1].depths.push_back(i);
  }
  shapes[2].name = "a star of 10000";
  shapes[2].replies.push_back("hub,hub,0");
  shapes[2].depths.push_back(0);
  for (int i = 1; i < 10000; i++) {
    shapes[2].replies.push_back("s" + std::to_string(i) + ",HUB,1");
    shapes[2].depths.push_back(1);
  }
  for (const shape& s : shapes) {
    std::vector<int> depths;
    lines tree = links_tree(s.replies, &depths);
    ASSERT_EQ(tree.size(), s.replies.size()) << s.name;
    EXPECT_EQ(depths, s.depths) << s.name;
    // The servers in the order they hang, the indentation held to a width a window shows.
    EXPECT_EQ(tree[1].substr(tree[1].find_first_not_of('\t'), 3), "s1 ") << s.name;
    EXPECT_LE(tree.back().find_first_not_of('\t'), 60u) << s.name;
  }
}

// A hub that matches several servers takes the first one left; a later hub pattern takes what
// the earlier ones left over.
TEST(LinksTree, PatternHubsTakeWhatIsLeft) {
  std::vector<int> depths;
  lines tree = links_tree({"root,root,0", "a.x,root,1", "b.y,root,1", "c.x,*.x,2", "d.y,*.y,2",
                           "e.x,*.X,3"},
                          &depths);
  EXPECT_EQ(tree, (lines{"root (0)", "\ta.x (1)", "\t\tc.x (2)", "\t\t\te.x (3)", "\tb.y (1)",
                         "\t\td.y (2)"}));
}

TEST(LinksTree, ServerOfALine) {
  EXPECT_EQ(links_line_server("\t\tleaf.a (1) info"), "leaf.a");
  EXPECT_EQ(links_line_server("[irc.b.net] (2)"), "irc.b.net");
  EXPECT_EQ(links_line_server("(irc.c.net.)"), "irc.c.net");
  EXPECT_EQ(links_line_server("\t"), "");
}

TEST(LinksTree, NamesThatMayBeConnectedTo) {
  for (const char* good : {"irc.test", "leaf-1.example.net", "127.0.0.1"})
    EXPECT_EQ(links_server_name_valid(good), 1) << good;
  for (const char* bad : {"", "*.masked.net", "$me", "a%b", "a b", "a;b", "..\\x", "/quit", "a:6667", "-s"})
    EXPECT_EQ(links_server_name_valid(bad), 0) << bad;
}

}  // namespace
