/*
 * Reads a protein FASTA file through an InputStream opened with gzip decoding, in 1 MiB pieces.
 * Lines are cut out of each piece, and a line may reach FastaReading in several pieces.
 * FastaReading takes linePiece calls for each line, then lineEnd, then finish once at the end. It
 * keeps the record at hand and refuses malformed input with its line number. It fills the Proteome
 * with one protein per record that has residues, the residues and their start offsets when
 * sequences are kept, residue and empty-record counts, and a digest over identifiers and residues.
 */
#include "prepare/proteome_file.h"

#include <cstdio>
#include <string_view>
#include <unordered_map>

#include "common/digest.h"
#include "common/fail.h"
#include "common/input_stream.h"
#include "common/text_file.h"

namespace {

// The size of the read buffer; a line longer than this reaches FastaReading in several pieces.
constexpr std::size_t kPiece = std::size_t{1} << 20;
constexpr const char* kCannotOpen = "cannot open the proteome file";
constexpr const char* kNoSequence = "no sequence in the file; expected protein FASTA";
constexpr const char* kHeaderExpected =
    "not a FASTA file: expected a header line starting with '>' before the first sequence";
constexpr const char* kNoIdentifier = "a header without an identifier after '>'";
constexpr const char* kHeaderTooLong = "a header line longer than 1 MiB";
constexpr const char* kNucleotides =
    " of the letters are A, C, G, T, U or N: these are nucleotide sequences; give the "
    "species' protein sequences";
// A protein file is far from this: its A, C, G, T and N residues make about a quarter of it.
constexpr double kNucleotideShare = 0.9;

std::string lineText(std::size_t lineNo) { return "line " + std::to_string(lineNo) + ": "; }

// "character 'x'", or "byte 0x01" for one that does not print.
std::string shownByte(unsigned char c) {
  // 0x21 to 0x7e are the printable ASCII characters other than space; space and control bytes show
  // as hex, for example a tab as "byte 0x09".
  if (c >= 0x21 && c < 0x7f) return std::string("character '") + static_cast<char>(c) + "'";
  char text[16];
  std::snprintf(text, sizeof text, "byte 0x%02x", c);
  return text;
}

// OR-ing with 0x20 folds ASCII capitals to lower case, 'G' (0x47) to 'g' (0x67), while '@' (0x40)
// becomes 0x60 and stays out of range.
bool isLetter(unsigned char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }

bool isNucleotideLetter(unsigned char c) {
  switch (c | 0x20) {
    case 'a':
    case 'c':
    case 'g':
    case 't':
    case 'u':
    case 'n':
      return true;
    default:
      return false;
  }
}

// The UniProt names of a header: the first word "db|ACCESSION|ENTRY_NAME" and "GN=" in the
// description.
void readUniprotNames(std::string_view description, ProteomeProtein& p) {
  const std::size_t bar1 = p.firstWord.find('|');
  const std::size_t bar2 = bar1 == std::string::npos ? bar1 : p.firstWord.find('|', bar1 + 1);
  // Accepts exactly two bars with a non-empty database, accession and entry name: "sp|Q1|ENTRY_X"
  // gives accession Q1, entry name ENTRY_X and reviewed; "a|b" or "a|b|c|d" give nothing.
  if (bar2 != std::string::npos && bar1 > 0 && bar2 > bar1 + 1 && bar2 + 1 < p.firstWord.size() &&
      p.firstWord.find('|', bar2 + 1) == std::string::npos) {
    p.accession = p.firstWord.substr(bar1 + 1, bar2 - bar1 - 1);
    p.entryName = p.firstWord.substr(bar2 + 1);
    p.reviewed = p.firstWord.compare(0, bar1, "sp") == 0;
  }
  for (std::size_t at = description.find("GN="); at != std::string_view::npos;
       at = description.find("GN=", at + 1)) {
    // "GN=" counts only at the start of a word; the first such match is taken and the loop stops,
    // leaving the gene name unset when its value is empty.
    if (at > 0 && !isSeparator(description[at - 1])) continue;
    std::size_t end = at + 3;
    while (end < description.size() && !isSeparator(description[end])) ++end;
    if (end > at + 3) p.geneName = std::string(description.substr(at + 3, end - at - 3));
    break;
  }
}

// The reading of one file: the record at hand and what the file held so far.
class FastaReading {
 public:
  FastaReading(InputStream& in, const std::string& file, bool keepSequences, Proteome& out)
      : in_(in), file_(file), keep_(keepSequences), out_(out) {}

  // The bytes of one line, in as many pieces as the input gave; `lineNo` is its number.
  void linePiece(std::string_view piece, std::size_t lineNo) {
    if (atLineStart_) {
      atLineStart_ = false;
      // The first piece of a line decides whether it is a header; only an empty line has an empty
      // first piece, and it is a sequence line with no residues.
      inHeader_ = !piece.empty() && piece[0] == '>';
      if (inHeader_) header_.clear();
    }
    if (inHeader_) {
      // Checked before appending, so a header never grows past kMaxHeaderBytes.
      if (header_.size() + piece.size() > kMaxHeaderBytes)
        refuse(lineText(lineNo) + kHeaderTooLong);
      header_.append(piece.data(), piece.size());
    } else {
      sequencePiece(piece, lineNo);
    }
  }

  void lineEnd(std::size_t lineNo) {
    // A header is read only at its line end, once all of its pieces are in header_.
    if (inHeader_) startRecord(lineNo);
    atLineStart_ = true;
  }

  // After the last line.
  void finish() {
    endRecord();
    out_.digest = digest_.hex();
    // A closing offset, so sequence k spans [sequenceStart[k], sequenceStart[k + 1]).
    if (keep_) out_.sequenceStart.push_back(out_.sequences.size());
    if (out_.proteins.empty()) refuse(kNoSequence);
    // Letters are counted over the whole file: 1000 letters with 950 of them nucleotide letters
    // give 950 >= 900, and the file is refused as "95%" at the first protein's line.
    if (letters_ > 0 && static_cast<double>(nucleotides_) >= kNucleotideShare * letters_) {
      char share[16];
      std::snprintf(share, sizeof share, "%.0f%%", 100.0 * nucleotides_ / letters_);
      refuse(lineText(out_.proteins.front().line) + share + kNucleotides);
    }
  }

 private:
  // Damaged compressed data can garble a line before the damage shows: blame the damage.
  [[noreturn]] void refuse(const std::string& condition) {
    // Reads the rest of the compressed input so that a decoding failure further on is reported in
    // place of the condition.
    if (in_.compressed()) {
      std::string rest(std::size_t{1} << 16, '\0');
      while (in_.read(&rest[0], rest.size()) > 0) {
      }
    }
    failInput(file_, in_.failure().empty() ? condition : in_.failure());
  }

  void sequencePiece(std::string_view piece, std::size_t lineNo) {
    std::size_t start = 0;  // of the run of residues not yet taken
    for (std::size_t k = 0; k < piece.size(); ++k) {
      const unsigned char c = static_cast<unsigned char>(piece[k]);
      // '*' is taken as a residue but not counted as a letter for the nucleotide share.
      if (isLetter(c) || c == '*') {
        if (isLetter(c)) {
          ++letters_;
          nucleotides_ += isNucleotideLetter(c);
        }
        continue;
      }
      // Any other byte ends the run of residues; separators are dropped, anything else refuses,
      // and before the first header it is reported as a missing header.
      takeResidues(piece.substr(start, k - start), lineNo);
      start = k + 1;
      if (!isSeparator(static_cast<char>(c))) {
        if (headerLine_ == 0) refuse(lineText(lineNo) + kHeaderExpected);
        refuse(lineText(lineNo) + shownByte(c) + " in the sequence of '" + current_.firstWord +
               "'" + "; a protein sequence holds letters and '*'");
      }
    }
    takeResidues(piece.substr(start), lineNo);
  }

  void takeResidues(std::string_view residues, std::size_t lineNo) {
    if (residues.empty()) return;
    if (headerLine_ == 0) refuse(lineText(lineNo) + kHeaderExpected);
    // The identifier enters the digest with the record's first residue, so empty records leave the
    // digest unchanged.
    if (recordResidues_ == 0) {
      digest_.add(current_.firstWord.data(), current_.firstWord.size());
      digest_.add("\n", 1);
    }
    recordResidues_ += residues.size();
    digest_.add(residues.data(), residues.size());
    if (keep_) out_.sequences.append(residues.data(), residues.size());
  }

  void startRecord(std::size_t lineNo) {
    // Closes the previous record before the new header replaces current_.
    endRecord();
    const std::string_view text = std::string_view(header_).substr(1);
    TokenScanner words{text};
    std::string_view first;
    // The identifier must follow '>' directly: "> abc" or a bare ">" is refused.
    if (text.empty() || isSeparator(text[0]) || !words.next(first))
      refuse(lineText(lineNo) + kNoIdentifier);
    current_ = ProteomeProtein{};
    current_.firstWord = std::string(first);
    current_.line = lineNo;
    readUniprotNames(text.substr(words.pos), current_);
    // Filled at the header, so an identifier is refused as given twice even when its first record
    // was empty.
    const auto seen = lineOf_.emplace(current_.firstWord, lineNo);
    if (!seen.second)
      refuse(lineText(lineNo) + "identifier '" + current_.firstWord +
             "' is given twice (first on line " + std::to_string(seen.first->second) +
             "); every sequence needs an identifier of its own");
    headerLine_ = lineNo;
    recordResidues_ = 0;
    if (keep_) recordStart_ = out_.sequences.size();
  }

  void endRecord() {
    if (headerLine_ == 0) return;
    if (recordResidues_ == 0) {
      // The post-increment makes only the first empty record set the line and identifier reported.
      if (out_.emptySequences++ == 0) {
        out_.firstEmptyLine = headerLine_;
        out_.firstEmptyId = current_.firstWord;
      }
    } else {
      digest_.add("\n", 1);
      out_.residues += recordResidues_;
      if (keep_) out_.sequenceStart.push_back(recordStart_);
      out_.proteins.push_back(std::move(current_));
    }
    headerLine_ = 0;
  }

  InputStream& in_;
  const std::string& file_;
  bool keep_;
  Proteome& out_;
  Digest digest_;
  std::unordered_map<std::string, std::size_t> lineOf_;  // identifier -> its header line
  std::string header_;
  bool atLineStart_ = true, inHeader_ = false;
  ProteomeProtein current_;
  std::size_t headerLine_ = 0;  // of the record at hand; 0 before the first header
  std::size_t recordResidues_ = 0, recordStart_ = 0;
  std::size_t letters_ = 0, nucleotides_ = 0;
};

}  // namespace

void readProteomeFile(const ProteomeSource& source, bool keepSequences, Proteome& proteome) {
  const std::string& file = source.file;
  proteome = Proteome{};
  proteome.species = source.species;
  proteome.file = file;
  InputStream in(file, Decoding::gzip);
  if (!in.isOpen()) failInput(file, kCannotOpen);

  FastaReading reading(in, file, keepSequences, proteome);
  std::string buf(kPiece, '\0');
  std::size_t lineNo = 1;
  bool lineOpen = false;  // bytes of the current line were handed over
  for (;;) {
    const std::size_t got = in.read(&buf[0], buf.size());
    if (got == 0) break;
    std::string_view rest(buf.data(), got);
    while (!rest.empty()) {
      const std::size_t nl = rest.find('\n');
      if (nl == std::string_view::npos) {
        reading.linePiece(rest, lineNo);
        lineOpen = true;
        break;
      }
      reading.linePiece(rest.substr(0, nl), lineNo);
      reading.lineEnd(lineNo);
      lineOpen = false;
      ++lineNo;
      rest.remove_prefix(nl + 1);
    }
  }
  // A read failure is reported before the last line is handled.
  if (!in.failure().empty()) failInput(file, in.failure());
  // A last line without a newline is still ended, so a final header still starts its record.
  if (lineOpen) reading.lineEnd(lineNo);
  reading.finish();
}

std::string emptySequencesWarning(const Proteome& proteome) {
  if (proteome.emptySequences == 0) return "";
  std::string s = "warning: " + proteome.file + ": line " +
                  std::to_string(proteome.firstEmptyLine) + ": sequence '" + proteome.firstEmptyId +
                  "' is empty";
  // Only the first empty sequence is named; the rest are given as a count, for example "(and 2
  // more)".
  if (proteome.emptySequences > 1)
    s += " (and " + std::to_string(proteome.emptySequences - 1) + " more)";
  return s + "; left out of the search and the mapping\n";
}
