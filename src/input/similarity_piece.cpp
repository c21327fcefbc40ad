#include "input/similarity_piece.h"

#include <cmath>
#include <string_view>
#include <utility>

#include "common/fail.h"
#include "common/text_file.h"

namespace {
// The node of `id` in column `field`: a load number, or ~k for the piece's new identifier k.
// False when the identifier belongs to the other species (the piece's stop says so).
// `fresh` finds the piece's new identifiers by their text.
bool resolve(std::string_view id, std::uint32_t hash, int field, std::size_t line, const Columns& c,
             IdTable& fresh, ParsedPiece& piece, int& node) {
  const int known = c.nodes->id2num.find(id, hash);
  if (known >= 0) {
    node = known;
    if ((*c.fits)[static_cast<std::size_t>(known)] & (1u << field)) return true;
    piece.stop = LineStop{
        line, false,
        speciesConflict(id, c.nodes->id2sp[static_cast<std::size_t>(known)], *c.species[field])};
    return false;
  }
  int k = fresh.find(id, hash);
  if (k < 0) {
    k = fresh.add(id, hash);
    piece.fresh.emplace_back(id);
    piece.sights.push_back(FirstSight{line, field});
  } else if (!c.sameSpecies && piece.sights[static_cast<std::size_t>(k)].field != field) {
    piece.stop =
        LineStop{line, false,
                 speciesConflict(id, *c.species[piece.sights[static_cast<std::size_t>(k)].field],
                                 *c.species[field])};
    return false;
  }
  node = ~k;
  return true;
}

// A line split into its fields, its identifiers' places in the registry being loaded.
struct SplitLine {
  std::size_t line;                  // its number in the piece
  std::string_view id1, id2, score;  // no score: fewer than three fields
  std::uint32_t hash1, hash2;
};

// Lines split ahead of their reading: the registry is far larger than the processor's caches,
// and its places for a batch of lines are loaded together.
constexpr std::size_t kBatch = 16;

// Reads split lines into the piece, in order; false when one stops the run.
bool parseLines(const SplitLine* lines, std::size_t count, const Columns& c, PieceOutput& to,
                IdTable& fresh, ParsedPiece& piece) {
  for (const SplitLine* s = lines; s != lines + count; ++s) {
    auto refuse = [&](std::string condition) {
      piece.stop = LineStop{s->line, true, std::move(condition)};
      return false;
    };
    if (s->score.empty()) return refuse("expected two identifiers and a score");
    double score = 0.0;
    if (!parseReal(s->score, score))
      return refuse("score '" + std::string(s->score) + "' is not a number");
    // NaN, an infinity or a number beyond the double range would poison the whole prior.
    if (!std::isfinite(score))
      return refuse("score '" + std::string(s->score) + "' is not a finite number");
    int n1 = 0, n2 = 0;
    if (!resolve(s->id1, s->hash1, 1, s->line, c, fresh, piece, n1) ||
        !resolve(s->id2, s->hash2, 2, s->line, c, fresh, piece, n2))
      return false;
    if (to.out) {
      if (piece.records == to.room) {  // more lines than counted: the file changed meanwhile
        piece.readFailed = true;
        return false;
      }
      // Keys hold the smaller identifier first, so either orientation finds the pair.
      if (s->id2 < s->id1) std::swap(n1, n2);
      to.out[piece.records] = PairEntry{n1, n2, score};
    }
    ++piece.records;
  }
  return true;
}

}  // namespace

unsigned char fitsOf(const std::string& species, const Columns& c) {
  return static_cast<unsigned char>((species == *c.species[1] ? 2 : 0) |
                                    (species == *c.species[2] ? 4 : 0));
}

void parsePiece(const FilePiece& at, const Columns& c, PieceOutput to, IdTable& fresh,
                ParsedPiece& piece) {
  if (at.readFailed) {
    piece.readFailed = true;
    return;
  }
  const IdTable& registry = c.nodes->id2num;
  SplitLine batch[kBatch];
  std::size_t held = 0;
  bool going = true;
  at.forEachLine([&](std::string_view text) {
    ++piece.lines;
    SplitLine& s = batch[held];
    TokenScanner fields{text};
    if (!fields.next(s.id1)) return true;  // blank line
    s.line = piece.lines;
    s.score = std::string_view();
    if (fields.next(s.id2) && fields.next(s.score)) {
      s.hash1 = IdTable::hashOf(s.id1);
      s.hash2 = IdTable::hashOf(s.id2);
      registry.prefetch(s.hash1);
      registry.prefetch(s.hash2);
    }
    if (++held == kBatch) {
      going = parseLines(batch, held, c, to, fresh, piece);
      held = 0;
    }
    return going;
  });
  if (going && held > 0) going = parseLines(batch, held, c, to, fresh, piece);
  if (going && to.out && piece.records != to.room) piece.readFailed = true;
  fresh.clear();
}

VecInt registerFresh(const std::string& file, const Columns& c, std::size_t firstLine,
                     NodeRegistry& nodes, std::vector<unsigned char>& fits, ParsedPiece& piece) {
  VecInt number(piece.fresh.size());
  for (std::size_t k = 0; k < number.size(); ++k) {
    const FirstSight sight = piece.sights[k];
    const std::string_view id = piece.fresh[k];
    const std::string& species = *c.species[sight.field];
    int known = nodes.id2num.find(id);
    if (known < 0) {
      known = addNode(nodes, id, species);
      fits.push_back(fitsOf(species, c));
    } else if (!(fits[static_cast<std::size_t>(known)] & (1u << sight.field))) {
      piece.stop =
          LineStop{sight.line, false,
                   speciesConflict(id, nodes.id2sp[static_cast<std::size_t>(known)], species)};
      break;
    }
    number[k] = known;
  }
  if (piece.stop.line > 0)
    failInput(file, piece.stop.numbered ? "line " + std::to_string(firstLine + piece.stop.line) +
                                              ": " + piece.stop.condition
                                        : piece.stop.condition);
  return number;
}
