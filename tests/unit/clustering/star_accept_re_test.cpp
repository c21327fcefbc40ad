#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "clustering/star_accept_re.h"
#include "reverse_world.h"

namespace {

const VecStr kIds = {"C", "P", "Q", "a0", "a1", "b0", "b1", "t", "u", "v", "w", "x", "y", "z"};

struct AcceptCase {
  const char* name;
  int nOther;
  std::vector<VecStr> branches;  // each from slot 0
  std::function<void(ReverseWorld&)> setup;
  VecStr result;
  std::string stderrText;
};

void runCase(const AcceptCase& c) {
  SCOPED_TRACE(c.name);
  ReverseWorld w(kIds);
  c.setup(w);
  w.finish();
  const Star star = makeStar("C", c.nOther, c.branches);
  VecInt got;
  const std::string err = captureStderr([&] {
    got = this_star_is_ok_re(star, w.used, w.ranks, w.scores, w.id2idx, c.nOther, w.rc2);
  });
  EXPECT_EQ(w.names(got), c.result);
  EXPECT_EQ(err, c.stderrText);
}

TEST(ThisStarIsOkRe, DecisionsAndMessages) {
  const std::vector<AcceptCase> cases = {
      {"all branches empty",
       3,
       {},
       [](ReverseWorld&) {},
       {},
       "Begin this_star_is_ok\nThere's no branch at all in this star\n"},

      // Single branch: a member needs rank == slot and must be free. y stands better
      // elsewhere (rank 0 at slot 1), v is used, w is at rank 10 (never lowered).
      {"one branch keeps free leaves at their own rank",
       2,
       {{}, {"x", "y", "z", "v", "w"}},
       [](ReverseWorld& w) {
         w.ranks[w.at("x")] = 0;
         w.ranks[w.at("y")] = 0;
         w.ranks[w.at("z")] = 2;
         w.ranks[w.at("v")] = 3;
         w.used[w.at("v")] = true;
       },
       {"x", "z", "C", ""},
       "Begin this_star_is_ok\nThere's only one branch\nStarting Part 2 of many to many\n"
       "This many-to-may result star has 4 proteins\n"},

      {"one branch without a member",
       2,
       {{"x", "y"}},
       [](ReverseWorld& w) {
         w.ranks[w.at("x")] = 0;
         w.used[w.at("x")] = true;
         w.ranks[w.at("y")] = 0;
       },
       {},
       "Begin this_star_is_ok\nThere's only one branch\n"
       "This is an isolated first species(human) protein which should not occur\n"},

      {"only zero links",
       2,
       {{"x"}, {"y"}},
       [](ReverseWorld& w) {
         w.ranks[w.at("x")] = 0;
         w.ranks[w.at("y")] = 0;
       },
       {},
       "Begin this_star_is_ok\nStarting Part 1 of many to many\nThere are 1 edges\n"
       "No edge or the score of the first edge is 0\n"},

      // Two filled branches, one of them with only used leaves: still the many-to-many
      // regime, and no link can be formed.
      {"second branch all used",
       2,
       {{"x"}, {"y"}},
       [](ReverseWorld& w) {
         w.ranks[w.at("x")] = 0;
         w.ranks[w.at("y")] = 0;
         w.used[w.at("y")] = true;
       },
       {},
       "Begin this_star_is_ok\nStarting Part 1 of many to many\nThere are 0 edges\n"
       "No edge or the score of the first edge is 0\n"},

      // Links 0.9, 0.5, 0.04, 0.03: the cut falls at 0.04 (< 0.1 x 0.5); a1 then has no link.
      {"gap cut on consecutive links",
       2,
       {{"a0", "a1"}, {"b0", "b1"}},
       [](ReverseWorld& w) {
         w.ranks[w.at("a0")] = 0;
         w.ranks[w.at("a1")] = 1;
         w.ranks[w.at("b0")] = 0;
         w.ranks[w.at("b1")] = 1;
         w.score("a0", "b0", 0.9);
         w.score("b1", "a0", 0.5);  // either orientation counts here
         w.score("a1", "b0", 0.04);
         w.score("a1", "b1", 0.03);
       },
       {"a0", "b0", "b1", "C", ""},
       "Begin this_star_is_ok\nStarting Part 1 of many to many\nThere are 4 edges\n"
       "There are 2 edges after erasing bad many-to-many\nThe isolated leaf: a1 is dropped\n"
       "Starting Part 2 of many to many\nThis many-to-may result star has 5 proteins\n"},

      // x (rank 5 at slot 0) has three links: member whatever its rank. v has one link and a
      // rank other than its slot: dropped. u (rank 0 at slot 1) and t (used) are not admitted,
      // so their strong links to x do not exist; 9 links among x, y, v, z, w.
      {"degree rule and admission",
       4,
       {{"x"}, {"y", "v"}, {"z", "u"}, {"w", "t"}},
       [](ReverseWorld& w) {
         w.ranks[w.at("x")] = 5;
         w.ranks[w.at("y")] = 0;
         w.ranks[w.at("v")] = 4;
         w.ranks[w.at("z")] = 0;
         w.ranks[w.at("u")] = 0;
         w.ranks[w.at("w")] = 0;
         w.ranks[w.at("t")] = 1;
         w.used[w.at("t")] = true;
         w.score("x", "y", 0.5);
         w.score("x", "z", 0.5);
         w.score("w", "x", 0.5);
         w.score("v", "z", 0.5);
         w.score("u", "x", 0.9);
         w.score("t", "x", 0.9);
       },
       {"x", "y", "z", "w", "C", ""},
       "Begin this_star_is_ok\nStarting Part 1 of many to many\nThere are 9 edges\n"
       "There are 4 edges after erasing bad many-to-many\nThe protein v is dropped because of "
       "rank\n"
       "Starting Part 2 of many to many\nThis many-to-may result star has 6 proteins\n"},

      // Secondary list: the first member's centers that every other member also lists, in
      // the first member's order; it follows the separator because C is among them.
      {"secondary list shared by all members",
       2,
       {{"x"}, {"y"}},
       [](ReverseWorld& w) {
         w.ranks[w.at("x")] = 0;
         w.ranks[w.at("y")] = 0;
         w.score("x", "y", 0.7);
         w.setCenters("x", {"C", "P", "Q"});
         w.setCenters("y", {"Q", "", "C"});
       },
       {"x", "y", "C", "", "C", "Q"},
       "Begin this_star_is_ok\nStarting Part 1 of many to many\nThere are 1 edges\n"
       "There are 1 edges after erasing bad many-to-many\nStarting Part 2 of many to many\n"
       "This many-to-may result star has 6 proteins\n"},

      {"secondary list without the center",
       2,
       {{"x"}, {"y"}},
       [](ReverseWorld& w) {
         w.ranks[w.at("x")] = 0;
         w.ranks[w.at("y")] = 0;
         w.score("x", "y", 0.7);
         w.setCenters("x", {"P", "C"});
         w.setCenters("y", {"P"});
       },
       {"x", "y", "C", ""},
       "Begin this_star_is_ok\nStarting Part 1 of many to many\nThere are 1 edges\n"
       "There are 1 edges after erasing bad many-to-many\nStarting Part 2 of many to many\n"
       "This many-to-may result star has 4 proteins\n"},

      // A single member hands over its whole list of ten, empty entries included.
      {"single member with the center listed",
       2,
       {{"x"}},
       [](ReverseWorld& w) {
         w.ranks[w.at("x")] = 0;
         w.setCenters("x", {"P", "C"});
       },
       {"x", "C", "", "P", "C", "", "", "", "", "", "", "", ""},
       "Begin this_star_is_ok\nThere's only one branch\nStarting Part 2 of many to many\n"
       "Waring: there's only one leaf.\nThis many-to-may result star has 13 proteins\n"},

      {"single member without the center listed",
       2,
       {{"x"}},
       [](ReverseWorld& w) {
         w.ranks[w.at("x")] = 0;
         w.setCenters("x", {"P"});
       },
       {"x", "C", ""},
       "Begin this_star_is_ok\nThere's only one branch\nStarting Part 2 of many to many\n"
       "Waring: there's only one leaf.\nThis many-to-may result star has 3 proteins\n"},

      // A leaf the index does not know (a star file of other data) is an empty slot.
      {"unknown leaf counts as empty",
       2,
       {{"x", "ghost"}, {"ghost"}},
       [](ReverseWorld& w) { w.ranks[w.at("x")] = 0; },
       {"x", "C", ""},
       "Begin this_star_is_ok\nThere's only one branch\nStarting Part 2 of many to many\n"
       "Waring: there's only one leaf.\nThis many-to-may result star has 3 proteins\n"},
  };
  for (const AcceptCase& c : cases) runCase(c);
}

}  // namespace
