#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "driver/options.h"

#include <getopt.h>

using testing::ExitedWithCode;
using testing::HasSubstr;

namespace {

// Parses `args` (after the program name) into `s`; with `versionFirst`, asks versionAsked first,
// as the program does before its prompt.
RunOptions parse(std::vector<std::string> args, bool versionFirst = false, RunOptions s = {}) {
  args.insert(args.begin(), "tandrel");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  if (versionFirst) {
    EXPECT_FALSE(versionAsked(static_cast<int>(args.size()), argv.data()));
  }
  getoptions(static_cast<int>(args.size()), argv.data(), s);
  return s;
}

}  // namespace

TEST(Options, DefaultsWithOnlyTheDescription) {
  // Every setting of an earlier parse goes back to its default.
  const RunOptions earlier =
      parse({"--prefix=p", "--K=30", "--threadid=2", "--thresh=2", "--alpha=0.5", "--maxveclen=7",
             "--scorefile=s", "--cache=c", "--cl_min_pri_thresh=0.5", "--cl_min_sec_thresh=0.5",
             "--cl_max_per_sp=2", "--readstar", "--reverse", "--o=out.txt", "--log=l", "--quiet",
             "other.in"});
  const RunOptions job = parse({"--job=1/2", "--cache=c", "other.in"});
  const RunOptions dealt = parse({"--deal=3", "other.in"});
  RunOptions s = parse({"data.in"}, false, earlier);
  EXPECT_EQ(s.K, 20);
  EXPECT_EQ(s.thresh, 1.0);
  EXPECT_EQ(s.alpha, 0.9);
  EXPECT_EQ(s.maxveclen, -1);
  EXPECT_EQ(s.clMinPriThresh, 0.1);
  EXPECT_EQ(s.clMinSecThresh, 0.8);
  EXPECT_EQ(s.clMaxPerSp, 5);
  EXPECT_EQ(s.strategy, "hsp");
  EXPECT_EQ(s.prefix, "tmp");
  EXPECT_EQ(s.descFile, "data.in");
  EXPECT_EQ(s.scoreFile, "");
  EXPECT_FALSE(s.readStar);
  EXPECT_FALSE(s.reverse);
  EXPECT_EQ(s.outFile, "tmp_output_cluster.txt");
  EXPECT_EQ(s.threadCount, 4);
  EXPECT_EQ(s.cacheDir, "");
  EXPECT_EQ(s.logFile, "");
  EXPECT_FALSE(s.quiet);
  const RunOptions notJob = parse({"data.in"}, false, job);
  EXPECT_EQ(notJob.jobIndex, 0);
  EXPECT_EQ(notJob.jobCount, 0);
  EXPECT_EQ(parse({"data.in"}, false, dealt).dealJobs, 0);
}

TEST(Options, CacheTakesAFolderUnderAnyOfItsPrefixes) {
  EXPECT_EQ(parse({"data.in", "--cache", "store"}).cacheDir, "store");
  EXPECT_EQ(parse({"-ca=st ore", "data.in"}).cacheDir, "st ore");
  EXPECT_EXIT(parse({"data.in", "--cache", ""}), ExitedWithCode(1),
              HasSubstr("Error: Bad 'cache' option: the folder name is empty"));
}

TEST(Options, JobAndDealTakeTheirNumbers) {
  const RunOptions job = parse({"data.in", "--cache", "st", "--job", " 2/3 "});
  EXPECT_EQ(job.jobIndex, 2);
  EXPECT_EQ(job.jobCount, 3);
  EXPECT_EQ(job.dealJobs, 0);
  const RunOptions one = parse({"--jo=0/1", "--ca=st", "data.in"});
  EXPECT_EQ(one.jobIndex, 0);
  EXPECT_EQ(one.jobCount, 1);
  const RunOptions deal = parse({"data.in", "--de", "4", "--cache", "st"});
  EXPECT_EQ(deal.dealJobs, 4);
  EXPECT_EQ(deal.jobCount, 0);
}

TEST(Options, LogTakesAFileAndQuietStandsAlone) {
  const RunOptions s = parse({"-l", "run.log", "data.in", "--q"});
  EXPECT_EQ(s.logFile, "run.log");
  EXPECT_TRUE(s.quiet);
  EXPECT_EQ(s.descFile, "data.in");
  EXPECT_EQ(parse({"--log=a b.log", "--quiet", "data.in"}).logFile, "a b.log");
  const RunOptions none = parse({"data.in"});
  EXPECT_EQ(none.logFile, "");
  EXPECT_FALSE(none.quiet);
  EXPECT_EXIT(parse({"data.in", "--log", ""}), ExitedWithCode(1),
              HasSubstr("Error: Bad 'log' option: the file name is empty"));
  EXPECT_EXIT(parse({"data.in", "--quiet=yes"}), ExitedWithCode(1),
              HasSubstr("doesn't allow an argument"));
}

// Users shorten options: every prefix that named one option before the options added since the
// first release (--cache, --job, --deal, --log, --quiet) existed names the same option now, and
// every prefix ambiguous then stays so (an exact name always wins).
TEST(Options, AddedOptionsLeaveEveryPrefixAsItWas) {
  const std::vector<std::string> added = {"cache", "job", "deal", "log", "quiet"};
  const auto isAdded = [&](const std::string& name) {
    return std::find(added.begin(), added.end(), name) != added.end();
  };
  std::vector<option> all, before;
  for (const option* o = runOptionTable(); o->name; ++o) {
    all.push_back(*o);
    if (!isAdded(o->name)) before.push_back(*o);
  }
  ASSERT_EQ(all.size(), before.size() + added.size());
  all.push_back(option{nullptr, 0, nullptr, 0});
  before.push_back(option{nullptr, 0, nullptr, 0});
  // What getopt_long_only makes of "--<word> x": the option's value, or '?' when it is unknown
  // or ambiguous.
  auto resolve = [](const std::vector<option>& table, const std::string& word) {
    std::string flag = "--" + word, value = "x", prog = "tandrel";
    char* argv[] = {prog.data(), flag.data(), value.data(), nullptr};
    optind = 0;  // a full reset of the parser's state
    opterr = 0;
    return getopt_long_only(3, argv, "", table.data(), nullptr);
  };
  for (const option& o : all) {
    if (!o.name) continue;
    const std::string name = o.name;
    for (std::size_t n = 1; n <= name.size(); ++n) {
      const std::string word = name.substr(0, n);
      SCOPED_TRACE(word);
      const int then = resolve(before, word);
      if (isAdded(name)) {
        if (then != '?') ADD_FAILURE() << "--" << word << " named another option before";
        continue;
      }
      EXPECT_EQ(resolve(all, word), then);
    }
  }
  EXPECT_EQ(resolve(all, "ca"), resolve(all, "cache"));
  EXPECT_EQ(resolve(all, "c"), '?');
  EXPECT_EQ(resolve(all, "j"), resolve(all, "job"));
  EXPECT_EQ(resolve(all, "d"), resolve(all, "deal"));
  EXPECT_EQ(resolve(all, "l"), resolve(all, "log"));
  EXPECT_EQ(resolve(all, "q"), resolve(all, "quiet"));
}

TEST(Options, LongOnlySpellingsPrefixesAndPositions) {
  // The look for --version before the prompt changes nothing of the parse.
  RunOptions s =
      parse({"-K", "30", "--alpha=0.5", "data.in", "--thres=2", "-maxv", "7", "--prefix", "run1",
             "--reads", "--rev", "--o", "out.txt", "--K", "40", "--threadid", "2"},
            true);
  EXPECT_EQ(s.K, 40);  // the last repeat wins
  EXPECT_EQ(s.alpha, 0.5);
  EXPECT_EQ(s.descFile, "data.in");
  EXPECT_EQ(s.maxveclen, 7);
  EXPECT_EQ(s.prefix, "run1");
  EXPECT_TRUE(s.readStar);
  EXPECT_TRUE(s.reverse);
  EXPECT_EQ(s.outFile, "out.txt");
  EXPECT_EQ(s.threadCount, 2);
  EXPECT_EQ(s.thresh, 2.0);
}

TEST(Options, NumericArgumentsAreWholeNumbers) {
  // Blanks around a number aside, a real is what the C library reads it as.
  EXPECT_EQ(parse({"--alpha", " 0.5 ", "d"}).alpha, 0.5);
  EXPECT_EQ(parse({"--alpha", "5e-1", "d"}).alpha, 0.5);
  EXPECT_EQ(parse({"--alpha", "+.5", "d"}).alpha, 0.5);
  EXPECT_EQ(parse({"--alpha", "0x1p-1", "d"}).alpha, 0.5);
  EXPECT_EQ(parse({"--thresh", "1e1", "d"}).thresh, 10.0);
  EXPECT_EQ(parse({"--K", "\t12 ", "d"}).K, 12);
  EXPECT_EQ(parse({"--K", "+012", "d"}).K, 12);  // decimal, as atoi reads it
  EXPECT_EQ(parse({"--thresh", "10", "d"}).thresh, 10.0);
  EXPECT_EQ(parse({"--cl_min_pri_thresh", "1", "d"}).clMinPriThresh, 1.0);
  EXPECT_EQ(parse({"--K", "3", "d"}).K, 3);
  EXPECT_EQ(parse({"--K", "99", "d"}).K, 99);
  EXPECT_EQ(parse({"--threadid", "1024", "d"}).threadCount, 1024);
  EXPECT_EQ(parse({"--scorefile", "", "d"}).scoreFile, "");
}

TEST(OptionsDeathTest, RefusedValuesEndWithTheirMessageAndUsage) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"--K", "2", "d"}, "Error: K should be between 3 and 100B\n\nUsage: tandrel ["},
      {{"--K", "100", "d"}, "Error: K should be between 3 and 100B\n\n"},
      // A text that is not wholly a number: one line naming the option, then its refusal.
      {{"--K", "abc", "d"},
       "--K 'abc' is not a whole number\nError: K should be between 3 and 100B\n\nUsage: tandrel "
       "["},
      {{"--K", "20x", "d"},
       "--K '20x' is not a whole number\nError: K should be between 3 and 100B\n\n"},
      {{"--K", "20.5", "d"}, "--K '20.5' is not a whole number\nError: K should be"},
      {{"--K", "20.0", "d"}, "--K '20.0' is not a whole number\nError: K should be"},
      {{"--K", "1e1", "d"}, "--K '1e1' is not a whole number\nError: K should be"},
      {{"--K", "", "d"}, "--K '' is not a whole number\nError: K should be"},
      {{"--alpha", "0,5", "d"},
       "--alpha '0,5' is not a number\nError: Bad 'alpha'\n\nUsage: tandrel ["},
      {{"--alp", "abc", "d"}, "--alpha 'abc' is not a number\nError: Bad 'alpha'\n\n"},
      {{"--alpha", " ", "d"}, "--alpha ' ' is not a number\nError: Bad 'alpha'\n\n"},
      {{"--thresh", "1%", "d"},
       "--thresh '1%' is not a number\nError: Need convg_thresh in (0,10)\n\n"},
      {{"--maxveclen", "7k", "d"},
       "--maxveclen '7k' is not a whole number\nError: Bad 'prunedvecsize' option\n\n"},
      {{"--cl_min_pri_thresh", "x", "d"},
       "--cl_min_pri_thresh 'x' is not a number\nError: Bad 'cl_min_pri_thresh' option\n\n"},
      {{"--cl_min_sec_thresh", ".5.", "d"},
       "--cl_min_sec_thresh '.5.' is not a number\nError: Bad 'cl_min_sec_thresh' option\n\n"},
      {{"--cl_max_per_sp", "3x", "d"},
       "--cl_max_per_sp '3x' is not a whole number\nError: Bad 'cl_max_per_sp' option\n\n"},
      {{"--threadid", "1x", "d"},
       "--threadid '1x' is not a whole number\nError: Bad 'threadid' option: the thread count must "
       "be between 1 and 1024\n\n"},
      {{"--thresh", "0", "d"}, "Error: Need convg_thresh in (0,10)\n\n"},
      {{"--thresh", "10.5", "d"}, "Error: Need convg_thresh in (0,10)\n\n"},
      {{"--alpha", "-0.1", "d"}, "Error: Bad 'alpha'\n\n"},
      {{"--alpha", "1.5", "d"}, "Error: Bad 'alpha'\n\n"},
      {{"--maxveclen", "0", "d"}, "Error: Bad 'prunedvecsize' option\n\n"},
      {{"--cl_min_pri_thresh", "0", "d"}, "Error: Bad 'cl_min_pri_thresh' option\n\n"},
      {{"--cl_min_sec_thresh", "1.01", "d"}, "Error: Bad 'cl_min_sec_thresh' option\n\n"},
      {{"--cl_max_per_sp", "0", "d"},
       "blah: '0' 0\nError: Bad 'cl_max_per_sp' option\n\nUsage: tandrel ["},
      {{"--threadid", "0", "d"},
       "Error: Bad 'threadid' option: the thread count must be between 1 and 1024\n\n"},
      {{"--threadid", "1025", "d"}, "Error: Bad 'threadid' option"},
      // Values beyond the range of an int are refused, not wrapped into it.
      {{"--K", "4294967299", "d"}, "Error: K should be between 3 and 100B\n\n"},
      {{"--maxveclen", "4294967297", "d"}, "Error: Bad 'prunedvecsize' option\n\n"},
      {{"--threadid", "4294967298", "d"}, "Error: Bad 'threadid' option"},
      {{"--cl_max_per_sp", "99999999999999999999", "d"},
       "blah: '99999999999999999999' 9223372036854775807\nError: Bad 'cl_max_per_sp' option"},
      {{"--K", "2", "--alpha", "7", "d"}, "K should be"},  // the first refusal wins
      // --job I/N: two whole numbers, job I of N jobs.
      {{"--job", "1-3", "--cache", "st", "d"},
       "--job '1-3' is not of the form I/N\nError: Bad 'job' option: give job I of N jobs as "
       "I/N, with 0 <= I < N\n\nUsage: tandrel ["},
      {{"--job", "/3", "--cache", "st", "d"}, "--job '/3' is not of the form I/N\n"},
      {{"--job", "1/", "--cache", "st", "d"}, "--job '1/' is not of the form I/N\n"},
      {{"--job", "-1/3", "--cache", "st", "d"}, "--job '-1/3' is not of the form I/N\n"},
      {{"--job", "1/3/4", "--cache", "st", "d"}, "--job '1/3/4' is not of the form I/N\n"},
      {{"--job", "1 / 3", "--cache", "st", "d"}, "--job '1 / 3' is not of the form I/N\n"},
      {{"--job", "1/9999999999", "--cache", "st", "d"},
       "--job '1/9999999999' is not of the form I/N\n"},
      {{"--job", "0/0", "--cache", "st", "d"},
       "Error: Bad 'job' option: the number of jobs N in I/N must be 1 or more\n\nUsage"},
      {{"--job", "3/3", "--cache", "st", "d"},
       "Error: Bad 'job' option: job 3 of 3 does not exist: the jobs are numbered 0 to 2\n\n"},
      // Options that do not go with --job or --deal, in whichever order they come.
      {{"--job", "0/2", "d"},
       "Error: Bad 'job' option: a job keeps the pairs it computes in the pair store; give its "
       "folder with --cache DIR\n\nUsage: tandrel ["},
      {{"--scorefile", "s", "--job", "0/2", "--cache", "st", "d"},
       "Error: Bad 'job' option: a job computes match scores, which --scorefile reads from a "
       "file instead\n\n"},
      {{"--job", "0/2", "--cache", "st", "d", "--deal", "2"},
       "Error: Bad 'job' option: --deal only plans the jobs; give it without --job\n\n"},
      {{"--deal", "0", "d"}, "Error: Bad 'deal' option: the number of jobs must be 1 or more\n\n"},
      {{"--deal", "2x", "d"},
       "--deal '2x' is not a whole number\nError: Bad 'deal' option: the number of jobs must be "
       "1 or more\n\n"},
      {{"d", "--deal", "2", "--scorefile", "s"},
       "Error: Bad 'deal' option: the deal weighs the pairs by their networks, which a run with "
       "--scorefile does not read\n\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    EXPECT_EXIT(parse(c.args), ExitedWithCode(1), HasSubstr(c.message));
  }
}

TEST(OptionsDeathTest, HelpUnknownAndMissingDescriptionGiveTheBareUsage) {
  const std::string usageStart = "Usage: tandrel [--prefix <file-prefix>]";
  EXPECT_EXIT(parse({"--K", "30", "--help", "d"}), ExitedWithCode(1),
              testing::StartsWith(usageStart));
  EXPECT_EXIT(parse({"--K", "30"}), ExitedWithCode(1), testing::StartsWith(usageStart));
  EXPECT_EXIT(parse({"--bogus", "d"}), ExitedWithCode(1),
              testing::AllOf(HasSubstr("unrecognized option"), HasSubstr(usageStart)));
  // "--re" names --readstar and --reverse, "--thr" --threadid and --thresh.
  EXPECT_EXIT(parse({"--re", "d"}), ExitedWithCode(1),
              testing::AllOf(HasSubstr("ambiguous"), HasSubstr(usageStart)));
  EXPECT_EXIT(parse({"--thr", "2", "d"}), ExitedWithCode(1),
              testing::AllOf(HasSubstr("ambiguous"), HasSubstr(usageStart)));
  EXPECT_EXIT(parse({"d", "--K"}), ExitedWithCode(1),
              testing::AllOf(HasSubstr("requires an argument"), HasSubstr(usageStart)));
}

TEST(OptionsDeathTest, VersionPrintsAndStops) {
  // Standard output joins standard error in the child, where the death test can read it.
  EXPECT_EXIT(
      {
        dup2(2, 1);
        parse({"d", "--vers"});
      },
      ExitedWithCode(0), testing::MatchesRegex("tandrel [0-9]+\\.[0-9]+\\.[0-9]+.*\n"));
}

TEST(Options, VersionAskedBeforeThePrompt) {
  struct Case {
    std::vector<std::string> args;
    bool asked;
  } cases[] = {
      {{"--version"}, true},
      {{"-v"}, true},                          // no other option starts with v
      {{"d", "--K", "2", "--version"}, true},  // values are not checked for it
      {{"d"}, false},
      {{"--help", "--version"}, false},    // what comes first wins
      {{"--bogus", "--version"}, false},   // the parse names the faulty option
      {{"--o", "--version", "d"}, false},  // a value, not an option
      {{"d", "--", "--version"}, false},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), "tandrel");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::vector<char*> before = argv;
    EXPECT_EQ(versionAsked(static_cast<int>(args.size()), argv.data()), c.asked) << args[1];
    EXPECT_EQ(argv, before);  // the command line is left as it was
  }
}
