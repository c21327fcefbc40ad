#include "eval/go_measures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "eval_go.h"

namespace {

const double kLn2 = std::log(2.0);

Evaluation evaluateGoFixture(EvalOptions options = evalGoOptions()) {
  Evaluation r;
  evaluate(options, r);
  return r;
}

// The members of every cluster of `flat` as sorted species lists, and all members sorted.
std::vector<VecInt> speciesMakeUp(const FlatClusters& flat, const VecInt& speciesOf) {
  std::vector<VecInt> makeUp;
  for (std::size_t c = 0; c + 1 < flat.start.size(); ++c) {
    VecInt species;
    for (std::size_t i = flat.start[c]; i < flat.start[c + 1]; ++i)
      species.push_back(speciesOf[static_cast<std::size_t>(flat.members[i])]);
    std::sort(species.begin(), species.end());
    makeUp.push_back(species);
  }
  return makeUp;
}

}  // namespace

TEST(GoMeasures, FiguresOfTheFixtureWorkedOutByHand) {
  const Evaluation r = evaluateGoFixture();
  const GoProfile& g = r.goProfile;
  EXPECT_EQ(g.annotatedProteins[kProcess], 4);
  EXPECT_EQ(g.annotatedProteins[kFunction], 2);
  EXPECT_EQ(g.generalTerms[kProcess], 1);        // GO:0000001
  EXPECT_EQ(g.generalTerms[kFunction], 1);       // GO:0000010
  EXPECT_EQ(g.countedProteins[kAllAspects], 5);  // a1 b1 a2 b3 b2; b4 holds the root only
  const GoFigures& f = r.go.observed;
  for (std::size_t a : {std::size_t{kProcess}, std::size_t{kAllAspects}}) {
    SCOPED_TRACE(a);
    EXPECT_EQ(f.scored[a], 2);
    EXPECT_DOUBLE_EQ(f.value[kConsistencyAll][a], 1.0);
    EXPECT_DOUBLE_EQ(f.value[kConsistencyHalf][a], 1.0);
    EXPECT_DOUBLE_EQ(f.value[kCoherence][a], 0.75);
    EXPECT_NEAR(f.value[kSemantic][a], kLn2, 1e-12);
  }
  EXPECT_EQ(f.scored[kFunction], 0);  // b2 alone carries a counted function
  EXPECT_TRUE(std::isnan(f.value[kCoherence][kFunction]));

  const std::vector<GoClusterTerm>& t = r.go.clusterTerms;
  ASSERT_EQ(t.size(), 5u);
  const auto id = [&r](const GoClusterTerm& x) {
    return x.term < 0 ? std::string("none") : r.ontology.ids[static_cast<std::size_t>(x.term)];
  };
  EXPECT_EQ(id(t[0]), "GO:0000003");  // growth over division: carried by both
  EXPECT_EQ(id(t[1]), "GO:0000002");
  EXPECT_EQ(id(t[2]), "GO:0000011");
  EXPECT_EQ(id(t[3]), "none");
  EXPECT_EQ(id(t[4]), "none");
  EXPECT_EQ(t[0].carriers, 2);
  EXPECT_EQ(t[0].annotated, 2);
  EXPECT_NEAR(t[0].p, 1.0 / 6.0, 1e-12);
  EXPECT_NEAR(t[1].p, 1.0 / 6.0, 1e-12);
  EXPECT_NEAR(t[2].p, 1.0, 1e-12);
  EXPECT_NEAR(t[0].q, 0.25, 1e-12);
  EXPECT_NEAR(t[1].q, 0.25, 1e-12);
  EXPECT_NEAR(t[2].q, 1.0, 1e-12);
  EXPECT_EQ(r.go.annotatedBySpecies, (VecInt{2, 3}));

  // At the default share every carried term of so few proteins is too general.
  EvalOptions strict = evalGoOptions();
  strict.goMaxShare = 0.05;
  const Evaluation s = evaluateGoFixture(strict);
  EXPECT_EQ(s.goProfile.countedProteins[kAllAspects], 0);
  EXPECT_EQ(s.go.observed.scored[kAllAspects], 0);
  // One species is enough with --go-species 1; the fixture's clusters hold two anyway.
  strict = evalGoOptions();
  strict.goSpecies = 3;
  EXPECT_EQ(evaluateGoFixture(strict).go.observed.scored[kProcess], 0);
}

TEST(GoMeasures, TiesGoToTheMostSpecificTermThenTheSmallestId) {
  // Two BP terms under the root, X and Y, Y above Z; proteins p1 {X, Z}, p2 {X, Z}, p3 {Y}.
  const std::string dir = scratchDir();
  const std::string obo =
      writeFile(dir, "t.obo",
                "[Term]\nid: GO:9\nnamespace: biological_process\n"
                "[Term]\nid: GO:2\nname: X\nnamespace: biological_process\nis_a: GO:9\n"
                "[Term]\nid: GO:1\nname: Y\nnamespace: biological_process\nis_a: GO:9\n"
                "[Term]\nid: GO:3\nname: Z\nnamespace: biological_process\nis_a: GO:1\n");
  std::string gaf;
  for (const char* line : {"p1 GO:2", "p1 GO:3", "p2 GO:2", "p2 GO:3", "p3 GO:1"}) {
    std::string protein(line, 2), go(line + 3);
    gaf += "DB\t" + protein + "\t" + protein + "\t\t" + go +
           "\tr\tIDA\t\tP\t\t\tprotein\ttaxon:1\t20240101\tDB\t\t\n";
  }
  EvalOptions options;
  options.clusterFile = writeFile(dir, "c.txt", "p1 p2\np3 p1\n");
  options.goAnnotationFiles = {writeFile(dir, "t.gaf", gaf)};
  options.goOntologyFile = obo;
  options.goMaxShare = 1.0;
  options.goShuffles = 0;
  const Evaluation r = evaluateGoFixture(options);
  // Cluster 1: X, Y and Z are each carried by both; X and Z by 2 of 3 proteins of the data
  // (information content ln 1.5), Y by all 3 (0): Z and X tie, X has the smaller id.
  // Cluster 2: Y is carried by both, X and Z by p1 alone.
  ASSERT_EQ(r.go.clusterTerms.size(), 2u);
  EXPECT_EQ(r.ontology.ids[static_cast<std::size_t>(r.go.clusterTerms[0].term)], "GO:2");
  EXPECT_EQ(r.ontology.ids[static_cast<std::size_t>(r.go.clusterTerms[1].term)], "GO:1");
  EXPECT_EQ(r.go.clusterTerms[1].carriers, 2);
  // Without data every protein is of one kind, and a cluster of two annotated ones is scored.
  EXPECT_EQ(r.go.observed.scored[kProcess], 2);
  EXPECT_DOUBLE_EQ(r.go.observed.value[kConsistencyAll][kProcess], 1.0);
  // Jaccard {X Y Z} {X Y Z} = 1; {Y} against {X Y Z} = 1/3.
  EXPECT_DOUBLE_EQ(r.go.observed.value[kCoherence][kProcess], (1.0 + 1.0 / 3.0) / 2.0);
}

TEST(GoMeasures, ShufflesKeepSizesAndSpeciesAndFollowTheSeed) {
  // 40 clusters over 3 species, sizes 1 to 5.
  VecInt speciesOf;
  FlatClusters flat;
  int next = 0;
  for (int c = 0; c < 40; ++c) {
    for (int k = 0; k <= c % 5; ++k) {
      flat.members.push_back(next++);
      speciesOf.push_back((c + k) % 3);
    }
    flat.start.push_back(flat.members.size());
  }
  FlatClusters a, b, other;
  shuffleClusters(flat, speciesOf, 1, 0, a);
  shuffleClusters(flat, speciesOf, 1, 0, b);
  shuffleClusters(flat, speciesOf, 2, 0, other);
  EXPECT_EQ(a.members, b.members);  // the same seed and round, the same clustering
  EXPECT_NE(a.members, flat.members);
  EXPECT_NE(a.members, other.members);
  EXPECT_EQ(a.start, flat.start);
  EXPECT_EQ(speciesMakeUp(a, speciesOf), speciesMakeUp(flat, speciesOf));
  VecInt sorted = a.members;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, flat.members);  // every protein dealt once
}

TEST(GoMeasures, TheNullModelDependsOnTheSeedAloneNotOnTheThreads) {
  EvalOptions options = evalGoOptions();
  options.goShuffles = 50;
  options.goThreads = 1;
  const Evaluation one = evaluateGoFixture(options);
  options.goThreads = 3;
  const Evaluation three = evaluateGoFixture(options);
  options.goSeed = 99;
  const Evaluation seed99 = evaluateGoFixture(options);
  bool seedMatters = false;
  for (std::size_t m = 0; m < kGoMeasures; ++m)
    for (std::size_t a = 0; a < kAspectSets; ++a) {
      const GoNull& x = one.go.null[m][a];
      const GoNull& y = three.go.null[m][a];
      SCOPED_TRACE(std::to_string(m) + " " + std::to_string(a));
      EXPECT_TRUE(x.mean == y.mean || (std::isnan(x.mean) && std::isnan(y.mean)));
      EXPECT_TRUE(x.p == y.p || (std::isnan(x.p) && std::isnan(y.p)));
      if (seed99.go.null[m][a].mean != x.mean && !std::isnan(x.mean)) seedMatters = true;
    }
  EXPECT_TRUE(seedMatters);
  // Shuffles at or above the observed coherence, plus one, over the shuffles plus one: never 0.
  const double p = one.go.null[kCoherence][kProcess].p;
  EXPECT_GT(p, 0.0);
  EXPECT_LE(p, 1.0);
}

TEST(GoMeasures, AClusterTooLargeToPairIsNotScored) {
  FlatClusters flat;
  for (int n = 0; n < 1003; ++n) flat.members.push_back(n);
  flat.start = {0, 2, 1003};  // 2 members, then 1001
  const VecInt classOf(1003, kNoSpecies);
  GoFigures figures;
  measureGoFigures(flat, classOf, GoProfile{}, 1, figures);
  EXPECT_EQ(figures.tooLarge, 1);
}

TEST(GoMeasures, HypergeometricTailAndAdjustment) {
  struct Case {
    int k, n, K, N;
    double p;
  } cases[] = {
      {2, 2, 2, 4, 1.0 / 6.0},
      {1, 1, 1, 1, 1.0},
      {0, 3, 1, 10, 1.0},
      // P(X >= 2) for 3 drawn of 10 with 4 marked: (C(4,2) C(6,1) + C(4,3)) / C(10,3) = 40/120.
      {2, 3, 4, 10, 40.0 / 120.0},
      {5, 5, 5, 1000, 1.0 / 8250291250200.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.k) + " of " + std::to_string(c.n));
    EXPECT_NEAR(hypergeometricTail(c.k, c.n, c.K, c.N), c.p, 1e-9 * c.p);
  }
  // In rank order 0.01, 0.03, 0.04, 0.5: 0.5; 0.04 * 4/3; 0.03 * 4/2 = 0.06 held down to
  // 0.04 * 4/3; 0.01 * 4 = 0.04.
  const std::vector<double> q = adjustBenjaminiHochberg({0.01, 0.04, 0.03, 0.5});
  EXPECT_NEAR(q[0], 0.04, 1e-12);
  EXPECT_NEAR(q[1], 0.04 * 4 / 3, 1e-12);
  EXPECT_NEAR(q[2], 0.04 * 4 / 3, 1e-12);
  EXPECT_NEAR(q[3], 0.5, 1e-12);
}
