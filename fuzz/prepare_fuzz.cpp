// tandrel-prepare's readers (a network file, search output, a proteome, an identifier map) on
// arbitrary bytes, as given and
// gzip-compressed, whole and cut short, so the inflating path sees the same inputs as the plain
// one.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "prepare/id_map_file.h"
#include "prepare/network_input.h"
#include "prepare/protein_table.h"
#include "prepare/proteome_file.h"
#include "prepare/search_hits.h"

namespace {

// Compresses the input into a gzip stream with one deflate call. Window bits of 16 + MAX_WBITS
// select the gzip wrapper, and a buffer of deflateBound size lets Z_FINISH complete at once.
// Returns an empty string when deflateInit2 fails.
std::string gzipped(const std::uint8_t* data, std::size_t size) {
  z_stream z{};
  if (deflateInit2(&z, 6, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) return "";
  std::string out(deflateBound(&z, size), '\0');
  z.next_in = const_cast<Bytef*>(data);
  z.avail_in = static_cast<uInt>(size);
  z.next_out = reinterpret_cast<Bytef*>(&out[0]);
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// Two small networks whose identifiers the search output may name.
const ProteinTable& proteins() {
  static std::vector<SpeciesNetwork> networks(2);
  static ProteinTable table;
  // The lambda runs once per process, so the networks and the table are built once and every later
  // call returns the same table.
  static const bool built = [] {
    const char* texts[] = {"a1 a2\na2 a3\n", "b1 b2\n"};
    const char* species[] = {"A", "B"};
    for (int k = 0; k < 2; ++k) {
      // Both network texts pass through the one scratch file, so each is read before the next
      // inputFile call overwrites it.
      const std::string& file = inputFile(reinterpret_cast<const std::uint8_t*>(texts[k]),
                                          std::char_traits<char>::length(texts[k]));
      readNetworkFile({species[k], file}, NetworkFormat::Auto, 0, networks[k]);
    }
    buildProteinTable(networks, true, table);
    return true;
  }();
  (void)built;
  return table;
}

// All four readers get the same scratch file, each inside its own try, so a stop in one still lets
// the others run.
void readBoth(const std::string& bytes) {
  const std::string& file =
      inputFile(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  try {
    SpeciesNetwork net;
    readNetworkFile({"X", file}, NetworkFormat::Auto, 400, net);
  } catch (const ReaderStopped&) {
  }
  try {
    SearchHits hits;
    readSearchHits({file}, ScoreColumn::EValue, proteins(), hits);
  } catch (const ReaderStopped&) {
  }
  try {
    Proteome proteome;
    readProteomeFile({"X", file}, true, proteome);
  } catch (const ReaderStopped&) {
  }
  try {
    IdMap map;
    readIdMaps({file}, "", {"a1", "a2", "b1", "11"}, map);
  } catch (const ReaderStopped&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  proteins();
  readBoth(std::string(reinterpret_cast<const char*>(data), size));
  const std::string packed = gzipped(data, size);
  readBoth(packed);
  // data[0] % packed.size() is always shorter than the stream, so the readers see a gzip stream
  // cut short; e.g. a first byte of 200 with 30 packed bytes keeps the first 20.
  if (size > 0) readBoth(packed.substr(0, data[0] % packed.size()));
  return 0;
}
