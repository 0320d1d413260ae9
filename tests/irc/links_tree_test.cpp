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

TEST(LinksTree, ServerOfALine) {
  EXPECT_EQ(links_line_server("\t\tleaf.a (1) info"), "leaf.a");
  EXPECT_EQ(links_line_server("[irc.b.net] (2)"), "irc.b.net");
  EXPECT_EQ(links_line_server("(irc.c.net.)"), "irc.c.net");
  EXPECT_EQ(links_line_server("\t"), "");
}

TEST(LinksTree, NamesThatMayBeConnectedTo) {
  for (const char* good : {"irc.test", "leaf-1.example.net", "127.0.0.1"})
    EXPECT_EQ(links_server_name_valid(good), 1) << good;
  for (const char* bad : {"", "*.masked.net", "$me", "a%b", "a b", "a;b", "..\\x", "/quit", "a:6667"})
    EXPECT_EQ(links_server_name_valid(bad), 0) << bad;
}

}  // namespace
