/*
 * Writes the data folder into a hidden working folder inside OUTDIR and then renames it into
 * place. checkOutputFolder runs before any input is read: it refuses a folder that is in use or
 * holds other files, unless --force is given. writeDataFolder writes every network file, every hit
 * file and data.in through writeFile, which reports each failure against the path the user will
 * see. Only after that does it move nets/ and data.in into OUTDIR, and if a move fails, the
 * earlier nets/ is put back before the run stops.
 */
#include "prepare/data_folder.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "common/fail.h"
#include "common/leftovers.h"
#include "common/stop_signals.h"
#include "common/test_pause.h"
#include "common/text_sink.h"
#include "prepare/number_text.h"
#include "prepare/work_folder.h"

namespace {

constexpr const char* kNetsDir = "nets";
constexpr const char* kDescriptionFile = "data.in";
constexpr const char* kNotAFolder = "exists and is not a folder";
constexpr const char* kNotEmpty =
    "the output folder is not empty; give --force to replace its nets/ and data.in";
constexpr const char* kOtherRunHere = "another tandrel-prepare (process ";
constexpr const char* kOtherRunWaits = ") is writing its data folder here; wait until it ends";
constexpr const char* kForeignWork = "the output folder is not empty: it holds ";
constexpr const char* kForeignWorkWhy =
    ", the working folder of a tandrel-prepare on another machine or of an older version; "
    "delete it if that run has ended, or give --force";
constexpr const char* kNetworkHeader = "INTERACTOR_A INTERACTOR_B";
constexpr const char* kWeightedHeader = "INTERACTOR_A INTERACTOR_B CONF_VAL";

std::string systemError() { return std::strerror(errno); }

// With prefix, identifier id of species S is written as S|id.
void appendId(std::string& out, const std::string& species, std::string_view id, bool prefix) {
  if (prefix) {
    out += species;
    out += '|';
  }
  out += id;
}

// Writes `path`, which the user knows as `shownAs`, from `fill(TextSink&)`.
template <typename Fill>
void writeFile(WorkFolder& work, const std::string& path, const std::string& shownAs, Fill fill) {
  TextSink sink(path);
  // Failures are reported against shownAs, the path inside OUTDIR, not the working path. Both
  // opening and closing the file are checked.
  if (!sink.isOpen()) work.fail(shownAs, "cannot create the file: " + systemError());
  fill(sink);
  if (!sink.close()) work.fail(shownAs, "writing failed: " + systemError());
}

// Makes `outDir` when it is missing; true when it did.
bool makeOutputFolder(const std::string& outDir) {
  // The 0777 mode is narrowed by the umask. EEXIST means the path is already there, and
  // checkOutputFolder has already accepted it, so only other errors stop the run.
  if (mkdir(outDir.c_str(), 0777) == 0) return true;
  if (errno != EEXIST) failInput(outDir, "cannot create the output folder: " + systemError());
  return false;
}

// The folders the files go to: `path` inside the working folder, shown to the user as `shown`.
struct Destination {
  std::string path;
  std::string shown;
};

// X.tab of every species: the header, then each interaction once.
void writeNetworkFiles(const std::vector<SpeciesNetwork>& networks, bool speciesPrefix,
                       const Destination& nets, WorkFolder& work) {
  for (const SpeciesNetwork& net : networks) {
    const std::string name = "/" + net.species + ".tab";
    writeFile(work, nets.path + name, nets.shown + name, [&](TextSink& out) {
      out.text() += net.weighted ? kWeightedHeader : kNetworkHeader;
      out.text() += '\n';
      for (const NetworkEdge& e : net.edges) {
        std::string& line = out.text();
        appendId(line, net.species, net.ids[e.first], speciesPrefix);
        line += ' ';
        appendId(line, net.species, net.ids[e.second], speciesPrefix);
        if (net.weighted) {
          line += ' ';
          appendShortest(line, e.confidence);
        }
        line += '\n';
        out.lineDone();
      }
    });
  }
}

// X-Y.evals of every species pair X <= Y with hits.
void writeHitFiles(const ProteinTable& table, const SearchHits& hits, bool speciesPrefix,
                   const Destination& nets, WorkFolder& work) {
  const std::size_t n = table.species.size();
  for (std::size_t sx = 0; sx < n; ++sx)
    for (std::size_t sy = sx; sy < n; ++sy) {
      // byFile is an n x n table read row by row, and only entries with sx <= sy are visited: with
      // three species, sx = 1 and sy = 2 read entry 5.
      const std::vector<Hit>& pairs = hits.byFile[sx * n + sy];
      // A species pair without hits gets no file.
      if (pairs.empty()) continue;
      const std::string& x = table.species[sx];
      const std::string& y = table.species[sy];
      const std::string name = "/" + x + "-" + y + ".evals";
      writeFile(work, nets.path + name, nets.shown + name, [&](TextSink& out) {
        for (const Hit& h : pairs) {
          std::string& line = out.text();
          appendId(line, x, table.ids[h.first], speciesPrefix);
          line += ' ';
          appendId(line, y, table.ids[h.second], speciesPrefix);
          line += ' ';
          appendShortest(line, h.score);
          line += '\n';
          out.lineDone();
        }
      });
    }
}

// data.in: "nets - N" and the species.
void writeDescription(const ProteinTable& table, const Destination& folder, WorkFolder& work) {
  const std::string description = "/" + std::string(kDescriptionFile);
  writeFile(work, folder.path + description, folder.shown + description, [&](TextSink& out) {
    // For species A and B the line is "nets - 2 A B".
    out.text() += std::string(kNetsDir) + " - " + std::to_string(table.species.size());
    for (const std::string& sp : table.species) out.text() += " " + sp;
    out.text() += '\n';
  });
}

// Moves the new nets/ and data.in into `outDir`: an earlier nets/ goes into the working folder
// and leaves with it; when a move fails, the earlier nets/ goes back.
void moveIntoPlace(const std::string& outDir, const Destination& nets, WorkFolder& work) {
  const StopHold hold = holdStop();  // a stop waits until the moves are done or undone
  const std::string description = "/" + std::string(kDescriptionFile);
  // The earlier nets/ is kept inside the working folder, so it leaves together with that folder
  // unless it has to be put back.
  const std::string oldNets = work.path() + "/previous-nets";
  std::error_code ec;
  // symlink_status does not follow links, so a dangling link named nets also counts as present.
  // Whatever is there is moved aside, because rename cannot put a folder over one that is not
  // empty.
  if (std::filesystem::symlink_status(nets.shown, ec).type() !=
          std::filesystem::file_type::not_found &&
      std::rename(nets.shown.c_str(), oldNets.c_str()) != 0)
    work.fail(nets.shown, "cannot move the earlier folder aside: " + systemError());
  if (std::rename(nets.path.c_str(), nets.shown.c_str()) != 0) {
    // errno is read before the restoring rename, which can change it.
    const std::string why = systemError();
    std::rename(oldNets.c_str(), nets.shown.c_str());
    work.fail(nets.shown, "cannot move the new folder into place: " + why);
  }
  pauseForTest("move", nets.shown);
  // data.in moves last; on POSIX, rename replaces an existing OUTDIR/data.in in a single step.
  if (std::rename((work.path() + description).c_str(), (outDir + description).c_str()) != 0) {
    const std::string why = systemError();
    // Undoes the nets move: the new nets/ is deleted, and the earlier one, if there was one, is
    // renamed back.
    std::filesystem::remove_all(nets.shown, ec);
    std::rename(oldNets.c_str(), nets.shown.c_str());
    work.fail(outDir + description, "cannot move the file into place: " + why);
  }
  work.keep();
}

}  // namespace

void checkOutputFolder(const std::string& outDir, bool force) {
  std::error_code ec;
  const auto status = std::filesystem::status(outDir, ec);
  if (!std::filesystem::exists(status)) return;
  if (!std::filesystem::is_directory(status)) failInput(outDir, kNotAFolder);
  // The working folders of stopped runs go; one of a run still at work here stops this one.
  removeLeftovers(outDir, kWorkFolderStem);
  for (const HiddenName& other : hiddenNamesIn(outDir, kWorkFolderStem))
    if (other.owner == NameOwner::running)
      failInput(outDir, kOtherRunHere + std::to_string(other.pid) + kOtherRunWaits);
  // With force, nothing else in the folder is checked, since only nets/ and data.in get replaced.
  if (force) return;
  std::string workFolder;  // of a run this one cannot judge
  // An empty folder passes. Any entry whose name does not start with the working-folder stem stops
  // the run at once; the stem-named entries are those the removal and the running check above left
  // behind.
  for (std::filesystem::directory_iterator it(outDir, ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.compare(0, std::strlen(kWorkFolderStem), kWorkFolderStem) != 0)
      failInput(outDir, kNotEmpty);
    // Only the first such folder is named in the message.
    if (workFolder.empty()) workFolder = it->path().string();
  }
  if (!workFolder.empty()) failInput(outDir, kForeignWork + workFolder + kForeignWorkWhy);
}

void writeDataFolder(const std::string& outDir, const std::vector<SpeciesNetwork>& networks,
                     const ProteinTable& table, const SearchHits& hits, bool speciesPrefix) {
  const bool created = makeOutputFolder(outDir);
  // An exception (out of memory) leaves through the work folder's destructor, which removes
  // what was written.
  WorkFolder work(outDir, created);
  work.create();
  // path is where the files are written; shown is the OUTDIR path used in messages and as the
  // target of the move.
  const Destination nets{work.path() + "/" + kNetsDir, outDir + "/" + kNetsDir};
  if (mkdir(nets.path.c_str(), 0777) != 0)
    work.fail(nets.shown, "cannot create the folder: " + systemError());

  writeNetworkFiles(networks, speciesPrefix, nets, work);
  writeHitFiles(table, hits, speciesPrefix, nets, work);
  // data.in is written directly into the working folder, beside its nets/, and is moved on its
  // own.
  writeDescription(table, Destination{work.path(), outDir}, work);
  pauseForTest("write", work.path());
  moveIntoPlace(outDir, nets, work);
  // Comes after the moves, so nets/ and data.in have already left the working folder by the time
  // it runs.
  work.remove();
}
