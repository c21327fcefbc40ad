/*
 * Maps each species' network identifiers onto its proteome's proteins or identifier-map targets,
 * rewrites the network in those names and keeps the counts for the summary, then resolves search
 * identifiers against the written names. mapNetwork runs one NetworkMapper per species: gatherKeys
 * turns each identifier into keys (itself, or its map targets), chooseForm picks the proteome form
 * most keys meet, findProteins and resolveSeveral settle each identifier's proteins, and rewrite
 * replaces net.ids, net.idLine and net.edges. The ProteomeIndex and every IdRoute hold
 * string_views into the proteome, the map and the network's text, so those must outlive the
 * mapper. Afterwards addProteomeAliases fills table.aliases, which resolveSearchId consults before
 * splitting "db|ACCESSION|NAME" identifiers.
 */
#include "prepare/id_mapping.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <utility>

#include "common/fail.h"

namespace {

// How many unmapped identifiers are kept as examples for the warnings, the stop message and the
// summary.
constexpr std::size_t kExamples = 3;
constexpr const char* kProteomeAdvice =
    "give an identifier map with --id-map FILE (such as UniProt's idmapping_selected.tab for "
    "the species, with --id-map-from naming the network's column), or a proteome that writes "
    "the network's identifiers";
constexpr const char* kMapAdvice =
    "check that the map's first column (or, in an idmapping_selected.tab, the column "
    "--id-map-from names) holds the network's identifiers, and that its targets are names of "
    "the proteome's proteins";
constexpr const char* kMultipleAdvice =
    "give --id-map-multiple first (the first of them) or all (every one of them)";

// Both name tables are indexed by IdForm's value, so their order must follow the enum's.
const char* const kFormNames[kIdForms] = {"first words", "accessions", "entry names",
                                          "gene names (GN=)"};
const char* const kFormOneName[kIdForms] = {"first word", "accession", "entry name", "gene name"};

// FirstWord leaves the switch and shares the final return, so every form yields a string, which
// may be empty.
const std::string& nameOf(const ProteomeProtein& p, IdForm form) {
  switch (form) {
    case IdForm::Accession:
      return p.accession;
    case IdForm::EntryName:
      return p.entryName;
    case IdForm::GeneName:
      return p.geneName;
    case IdForm::FirstWord:
      break;
  }
  return p.firstWord;
}

// The identifier written for protein p when its network matched `form`.
const std::string& writtenName(const ProteomeProtein& p, IdForm written) {
  const std::string& name = nameOf(p, written);
  return name.empty() ? p.firstWord : name;
}

// A network matched by gene name is written with accessions; every other matched form is written
// as it is.
IdForm writtenFormFor(IdForm matched) {
  return matched == IdForm::GeneName ? IdForm::Accession : matched;
}

// Integer division truncates, so 2 of 3 gives "66%", and a whole of 0 gives "0%" instead of
// dividing by zero.
std::string percentOf(std::size_t part, std::size_t whole) {
  return std::to_string(whole == 0 ? 0 : part * 100 / whole) + "%";
}

std::string quotedList(const VecStr& items) {
  std::string s;
  for (std::size_t k = 0; k < items.size(); ++k) s += (k > 0 ? ", '" : "'") + items[k] + "'";
  return s;
}

// The proteins of a proteome by each of their names: per form, (name, protein) in name order,
// proteins of one name in file order.
class ProteomeIndex {
 public:
  // Each form's list keeps views into the proteome's strings and skips empty names. Sorting the
  // (name, index) pairs orders one name's proteins by index, that is, in the proteome's order.
  explicit ProteomeIndex(const Proteome& proteome) {
    for (std::size_t f = 0; f < kIdForms; ++f) {
      auto& list = byForm_[f];
      for (std::uint32_t p = 0; p < proteome.proteins.size(); ++p) {
        const std::string& name = nameOf(proteome.proteins[p], static_cast<IdForm>(f));
        if (!name.empty()) list.emplace_back(name, p);
      }
      std::sort(list.begin(), list.end());
    }
  }

  // Appends the proteins named `name` in `form` to `out`, each once.
  void find(IdForm form, std::string_view name, std::vector<std::uint32_t>& out) const {
    const auto& list = byForm_[static_cast<std::size_t>(form)];
    // The comparator takes a string_view, so lookups need no std::string copy of the key.
    auto at =
        std::lower_bound(list.begin(), list.end(), name,
                         [](const auto& entry, std::string_view n) { return entry.first < n; });
    for (; at != list.end() && at->first == name; ++at)
      if (std::find(out.begin(), out.end(), at->second) == out.end()) out.push_back(at->second);
  }

  bool has(IdForm form, std::string_view name) const {
    const auto& list = byForm_[static_cast<std::size_t>(form)];
    const auto at =
        std::lower_bound(list.begin(), list.end(), name,
                         [](const auto& entry, std::string_view n) { return entry.first < n; });
    return at != list.end() && at->first == name;
  }

 private:
  std::array<std::vector<std::pair<std::string_view, std::uint32_t>>, kIdForms> byForm_;
};

// A network identifier's way to its proteins: the keys it is known by (itself, or its map
// targets) and the proteins, or names, it reaches.
struct IdRoute {
  // Views into net_.ids (no map) or into the map's target strings.
  std::vector<std::string_view> keys;
  std::vector<std::uint32_t> proteins;  // with a proteome
  // With a proteome, filled from `proteins` after resolveSeveral; without one, a copy of `keys`.
  std::vector<std::string_view> written;
};

// One species' mapping at work.
class NetworkMapper {
 public:
  NetworkMapper(MultipleTargets multiple, SpeciesNetwork& net, SpeciesMapping& m)
      : multiple_(multiple), net_(net), m_(m) {
    if (m.proteome) index_ = std::make_unique<ProteomeIndex>(*m.proteome);
  }

  // The order matters: chooseForm needs the keys, countMapped must run before checkShare, which
  // reads m_.mapped, and rewrite goes last because it replaces net_.ids, net_.idLine and
  // net_.edges, which everything earlier indexes by the identifier's position as read.
  std::string run() {
    m_.identifiers = net_.ids.size();
    m_.interactions = net_.edges.size();
    routes_.resize(net_.ids.size());
    gatherKeys();
    if (index_) {
      chooseForm();
      findProteins();
    } else {
      // Without a proteome the map targets themselves are the written names; an identifier missing
      // from the map gets none and so counts as unmapped.
      for (IdRoute& r : routes_) r.written = r.keys;
      resolveSeveral();
    }
    countMapped();
    const std::string warning = checkShare();
    rewrite();
    return warning;
  }

 private:
  void gatherKeys() {
    for (std::size_t k = 0; k < net_.ids.size(); ++k) {
      // Without a map the identifier is its own only key; with one, an identifier the map lacks
      // keeps no key at all.
      if (!m_.map) {
        routes_[k].keys.push_back(net_.ids[k]);
        continue;
      }
      const auto found = m_.map->targets.find(std::string(net_.ids[k]));
      if (found == m_.map->targets.end()) continue;
      for (const IdMapTarget& t : found->second) routes_[k].keys.push_back(t.id);
    }
  }

  // An identifier counts once for a form when any of its keys is a name in that form. Only a
  // strictly larger count replaces the best, so ties go to the earlier form: counts {10, 40, 40,
  // 5} choose Accession over EntryName.
  void chooseForm() {
    for (std::size_t f = 0; f < kIdForms; ++f)
      for (const IdRoute& r : routes_)
        m_.formMatches[f] += std::any_of(r.keys.begin(), r.keys.end(), [&](std::string_view key) {
          return index_->has(static_cast<IdForm>(f), key);
        });
    std::size_t best = 0;
    for (std::size_t f = 1; f < kIdForms; ++f)
      if (m_.formMatches[f] > m_.formMatches[best]) best = f;
    m_.matchedForm = static_cast<IdForm>(best);
    m_.writtenForm = writtenFormFor(m_.matchedForm);
  }

  void findProteins() {
    const std::vector<ProteomeProtein>& proteins = m_.proteome->proteins;
    for (IdRoute& r : routes_) {
      for (std::string_view key : r.keys) index_->find(m_.matchedForm, key, r.proteins);
      // With no reviewed protein, or two or more, all candidates stay and resolveSeveral decides.
      if (r.proteins.size() > 1) {  // exactly one reviewed entry among them speaks for them all
        std::vector<std::uint32_t> reviewed;
        for (std::uint32_t p : r.proteins)
          if (proteins[p].reviewed) reviewed.push_back(p);
        if (reviewed.size() == 1) r.proteins = reviewed;
      }
    }
    resolveSeveral();
    for (IdRoute& r : routes_) {
      r.written.clear();
      for (std::uint32_t p : r.proteins)
        r.written.push_back(writtenName(proteins[p], m_.writtenForm));
    }
  }

  // Identifiers of several proteins: the first, all, or a stop naming the first of them.
  void resolveSeveral() {
    // `several` counts every identifier with two or more targets; `example` remembers the first,
    // whose targets the stop message lists.
    std::size_t several = 0, example = 0;
    for (std::size_t k = 0; k < routes_.size(); ++k) {
      IdRoute& r = routes_[k];
      // With a proteome, `written` is still empty here, so the proteins are counted; without one,
      // the map targets in `written` are.
      const std::size_t count = index_ ? r.proteins.size() : r.written.size();
      if (count < 2) continue;
      if (several++ == 0) example = k;
      if (multiple_ == MultipleTargets::First) {
        r.proteins.resize(std::min<std::size_t>(r.proteins.size(), 1));
        r.written.resize(std::min<std::size_t>(r.written.size(), 1));
      }
    }
    m_.severalTaken = several;
    // With Refuse the run stops only after the loop, so the message can give the total count.
    if (several > 0 && multiple_ == MultipleTargets::Refuse) refuseSeveral(several, example);
  }

  [[noreturn]] void refuseSeveral(std::size_t several, std::size_t k) {
    const IdRoute& r = routes_[k];
    std::string targets, file;
    // Without a proteome, two or more targets can only come from the map, so the identifier is in
    // m_.map->targets and at() finds it. The message names the map file of its first target.
    if (index_) {
      file = m_.proteome->file;
      for (std::size_t t = 0; t < r.proteins.size(); ++t) {
        const ProteomeProtein& p = m_.proteome->proteins[r.proteins[t]];
        targets += (t > 0 ? ", '" : "'") + p.firstWord + "' (line " + std::to_string(p.line) + ")";
      }
    } else {
      const std::vector<IdMapTarget>& list = m_.map->targets.at(std::string(net_.ids[k]));
      file = m_.map->files[list.front().fileIndex];
      for (std::size_t t = 0; t < list.size(); ++t)
        targets +=
            (t > 0 ? ", '" : "'") + list[t].id + "' (line " + std::to_string(list[t].line) + ")";
    }
    failInput(file, "the identifier '" + std::string(net_.ids[k]) + "' of network " + net_.species +
                        " (" + net_.file + " line " + std::to_string(net_.idLine[k]) +
                        ") maps to several proteins: " + targets + "; " + std::to_string(several) +
                        " of the network's identifiers " + (several == 1 ? "maps" : "map") +
                        " to several; " + kMultipleAdvice);
  }

  // mapped counts identifiers with at least one written name; the examples are the first unmapped
  // ones in read order.
  void countMapped() {
    for (std::size_t k = 0; k < routes_.size(); ++k) {
      if (!routes_[k].written.empty()) {
        ++m_.mapped;
      } else if (m_.unmappedExamples.size() < kExamples) {
        m_.unmappedExamples.emplace_back(net_.ids[k]);
      }
    }
  }

  // Stops below half mapped; a warning below 90 %.
  std::string checkShare() const {
    // Integer thresholds avoid fractions: n = 200 with mapped = 180 gives 1800 >= 1800, so no
    // warning, while mapped = 120 (240 >= 200) warns and mapped = 99 stops. An empty network (n =
    // 0) returns "".
    const std::size_t n = m_.identifiers, mapped = m_.mapped;
    if (10 * mapped >= 9 * n) return "";
    std::string how;
    if (m_.map && m_.proteome)
      how = "reach a protein of proteome " + m_.proteome->file + " through the identifier map";
    else if (m_.map)
      how = "are found in the identifier map";
    else
      how = "match a protein of proteome " + m_.proteome->file + " (as " +
            kFormNames[static_cast<std::size_t>(m_.matchedForm)] + ")";
    if (2 * mapped >= n)
      return "warning: network " + net_.species + " (" + net_.file +
             "): " + std::to_string(mapped) + " of " + std::to_string(n) + " identifiers (" +
             percentOf(mapped, n) + ") " + how + "; the others, such as " +
             quotedList(m_.unmappedExamples) + ", are left out with their interactions\n";
    std::string s = "only " + std::to_string(mapped) + " of the " + std::to_string(n) +
                    " identifiers of network " + net_.species + " (" + percentOf(mapped, n) + ") " +
                    how + "; the network writes identifiers such as " +
                    quotedList(m_.unmappedExamples);
    if (m_.proteome && !m_.proteome->proteins.empty()) {
      const ProteomeProtein& p = m_.proteome->proteins.front();
      s += ", the proteome names its first protein";
      // Counts down so the first protein's names appear as gene name, entry name, accession, then
      // first word, skipping the empty ones.
      for (std::size_t f = kIdForms; f-- > 0;) {
        const std::string& name = nameOf(p, static_cast<IdForm>(f));
        if (!name.empty()) s += " '" + name + "' (" + kFormOneName[f] + ")";
      }
    }
    if (m_.map && m_.map->uniprotLayout) s += "; the map's column read is " + m_.map->column;
    failInput(net_.file, s + "; " + (m_.map ? kMapAdvice : kProteomeAdvice));
  }

  // The network in written identifiers: byte order, each interaction once with its best
  // confidence, merged identifiers' interactions united.
  void rewrite() {
    // The new identifiers are the distinct written names in byte order, and an edge end becomes
    // its name's rank in that order.
    std::vector<std::string_view> names;
    for (const IdRoute& r : routes_) names.insert(names.end(), r.written.begin(), r.written.end());
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    auto rankOf = [&names](std::string_view name) {
      return static_cast<std::uint32_t>(std::lower_bound(names.begin(), names.end(), name) -
                                        names.begin());
    };
    std::vector<std::vector<std::uint32_t>> ranks(routes_.size());
    // line keeps, for each name, the smallest input line among the identifiers written as it, with
    // 0 meaning not yet set. sharers counts those identifiers, so a count above 1 marks a merge.
    std::vector<std::size_t> line(names.size(), 0), sharers(names.size(), 0);
    for (std::size_t k = 0; k < routes_.size(); ++k)
      for (std::string_view w : routes_[k].written) {
        const std::uint32_t rank = rankOf(w);
        ranks[k].push_back(rank);
        ++sharers[rank];
        if (line[rank] == 0 || net_.idLine[k] < line[rank]) line[rank] = net_.idLine[k];
      }
    for (std::size_t s : sharers)
      if (s > 1) {
        ++m_.mergedProteins;
        m_.merged += s;
      }

    std::vector<NetworkEdge> edges;
    for (const NetworkEdge& e : net_.edges) {
      // An edge with an unmapped end is dropped and counted in `lost`.
      if (ranks[e.first].empty() || ranks[e.second].empty()) {
        ++m_.lost;
        continue;
      }
      bool kept = false;
      // An identifier with several written names (from All) gives an edge for each pair of names.
      // Pairs whose two ends are the same name are skipped, and an edge left with no pair at all
      // counts in joinedEnds.
      for (std::uint32_t a : ranks[e.first])
        for (std::uint32_t b : ranks[e.second])
          if (a != b) {
            edges.push_back(NetworkEdge{std::min(a, b), std::max(a, b), e.confidence});
            kept = true;
          }
      if (!kept) ++m_.joinedEnds;
    }
    // Within one pair, higher confidence sorts first, so unique below keeps the best. If A and B
    // both map to P, then edges A–C 0.7 and B–C 0.9 become one P–C 0.9, and united is 1.
    std::sort(edges.begin(), edges.end(), [](const NetworkEdge& p, const NetworkEdge& q) {
      if (p.first != q.first) return p.first < q.first;
      if (p.second != q.second) return p.second < q.second;
      return p.confidence > q.confidence;
    });
    const std::size_t listed = edges.size();
    edges.erase(std::unique(edges.begin(), edges.end(),
                            [](const NetworkEdge& p, const NetworkEdge& q) {
                              return p.first == q.first && p.second == q.second;
                            }),
                edges.end());
    m_.united = listed - edges.size();

    if (m_.proteome) {
      // Counts proteome proteins that no identifier's route reached.
      std::vector<bool> used(m_.proteome->proteins.size(), false);
      for (const IdRoute& r : routes_)
        for (std::uint32_t p : r.proteins) used[p] = true;
      m_.sequencesWithout = static_cast<std::size_t>(std::count(used.begin(), used.end(), false));
    }

    auto text = std::make_unique<std::deque<std::string>>();
    net_.ids.clear();
    for (std::string_view name : names) net_.ids.push_back(text->emplace_back(name));
    net_.idText = std::move(text);
    net_.idLine = std::move(line);
    net_.edges = std::move(edges);
    // Stops the run when mapping leaves no edge, giving how many were lost through an unmapped end
    // and how many were between identifiers of one protein.
    if (net_.edges.empty())
      failInput(net_.file, "no interaction left for species " + net_.species +
                               " after mapping its identifiers (" + std::to_string(m_.lost) +
                               " lost by an unmapped end, " + std::to_string(m_.joinedEnds) +
                               " between identifiers of one protein); every species needs at "
                               "least one");
  }

  MultipleTargets multiple_;
  SpeciesNetwork& net_;
  SpeciesMapping& m_;
  std::unique_ptr<ProteomeIndex> index_;
  // Indexed by the identifier's position in net_.ids before rewrite.
  std::vector<IdRoute> routes_;  // per network identifier (as read)
};

}  // namespace

const char* idFormName(IdForm form) { return kFormNames[static_cast<std::size_t>(form)]; }

// Requires a non-empty part before the first bar, non-empty accession and entry name, and exactly
// two bars. "sp|P12345|ABC_HUMAN" gives "P12345" and "ABC_HUMAN", while "|P12345|X" and "a|b|c|d"
// give false. The outputs are views into `id`.
bool splitUniprotId(std::string_view id, std::string_view& accession, std::string_view& entryName) {
  const std::size_t bar1 = id.find('|');
  if (bar1 == std::string_view::npos || bar1 == 0) return false;
  const std::size_t bar2 = id.find('|', bar1 + 1);
  if (bar2 == std::string_view::npos || bar2 == bar1 + 1 || bar2 + 1 == id.size() ||
      id.find('|', bar2 + 1) != std::string_view::npos)
    return false;
  accession = id.substr(bar1 + 1, bar2 - bar1 - 1);
  entryName = id.substr(bar2 + 1);
  return true;
}

// Unlike the alias table, this takes gene names too.
void collectProteomeNames(const Proteome& proteome, ProteomeNames& names) {
  for (const ProteomeProtein& p : proteome.proteins)
    for (std::size_t f = 0; f < kIdForms; ++f) {
      const std::string& name = nameOf(p, static_cast<IdForm>(f));
      if (!name.empty()) names.names.insert(name);
    }
}

// The species is set before mapping, so the summary can name it even when the mapper stops the
// run.
std::string mapNetwork(MultipleTargets multiple, SpeciesNetwork& net, SpeciesMapping& mapping) {
  mapping.species = net.species;
  return NetworkMapper(multiple, net, mapping).run();
}

// The views point into the networks' identifiers, so the set must not outlive them. Identifiers of
// all species share one set.
std::unordered_set<std::string_view> networkIdentifiers(
    const std::vector<SpeciesNetwork>& networks) {
  std::unordered_set<std::string_view> ids;
  for (const SpeciesNetwork& net : networks) ids.insert(net.ids.begin(), net.ids.end());
  return ids;
}

// A protein whose written name holds no table position is skipped. Gene names are never aliases,
// and a name that a position already holds directly is not added, so it keeps resolving directly.
void addProteomeAliases(const std::vector<SpeciesMapping>& mappings, ProteinTable& table) {
  for (const SpeciesMapping& m : mappings) {
    if (!m.proteome) continue;
    for (const ProteomeProtein& p : m.proteome->proteins) {
      const std::string& written = writtenName(p, m.writtenForm);
      const std::uint32_t pos = findHolder(table, written);
      if (pos == ProteinTable::kNone) continue;
      for (IdForm f : {IdForm::FirstWord, IdForm::Accession, IdForm::EntryName}) {
        const std::string& name = nameOf(p, f);
        if (!name.empty() && name != written && findHolder(table, name) == ProteinTable::kNone)
          table.aliases.emplace(name, pos);
      }
    }
  }
}

// route is set before each lookup. If the id does not split, a miss returns with Direct; if it
// splits and misses, route is left as UniprotEntryName.
std::uint32_t resolveSearchId(const ProteinTable& table, std::string_view id,
                              SearchIdRoute& route) {
  route = SearchIdRoute::Direct;
  std::uint32_t pos = findHolder(table, id);
  if (pos != ProteinTable::kNone) return pos;
  if (!table.aliases.empty()) {
    const auto found = table.aliases.find(id);
    if (found != table.aliases.end()) {
      route = SearchIdRoute::ProteomeName;
      return found->second;
    }
  }
  std::string_view accession, entryName;
  if (!splitUniprotId(id, accession, entryName)) return ProteinTable::kNone;
  route = SearchIdRoute::UniprotAccession;
  pos = findHolder(table, accession);
  if (pos != ProteinTable::kNone) return pos;
  route = SearchIdRoute::UniprotEntryName;
  return findHolder(table, entryName);
}

// Species with neither a proteome nor a map were not mapped and get no line. The unmapped count is
// identifiers minus mapped, which cannot wrap because mapped counts among the identifiers.
std::string mappingSummary(const std::vector<SpeciesMapping>& mappings) {
  std::string s;
  for (const SpeciesMapping& m : mappings) {
    if (!m.proteome && !m.map) continue;
    s += "mapping " + m.species + ": ";
    if (m.map) {
      s += "identifiers mapped by " +
           std::string(m.map->files.size() == 1 ? "the map " : "the maps ");
      for (std::size_t f = 0; f < m.map->files.size(); ++f)
        s += (f > 0 ? ", " : "") + m.map->files[f];
      if (m.map->uniprotLayout)
        s += " (column " + m.map->column + (m.map->columnChosen ? ", which holds the most" : "") +
             ")";
      if (m.proteome) s += " to ";
    } else {
      s += "the network writes ";
    }
    if (m.proteome) {
      s += std::string(kFormNames[static_cast<std::size_t>(m.matchedForm)]) + " of proteome " +
           m.proteome->file + " (";
      for (std::size_t f = 0; f < kIdForms; ++f)
        s += (f > 0 ? ", " : "") + std::string(kFormOneName[f]) + " " +
             std::to_string(m.formMatches[f]);
      s += ")";
      if (m.writtenForm != m.matchedForm)
        s += ", written as " + std::string(kFormNames[static_cast<std::size_t>(m.writtenForm)]);
    }
    s += ": " + std::to_string(m.identifiers) + " identifiers, " + std::to_string(m.mapped) +
         " mapped, " + std::to_string(m.identifiers - m.mapped) + " unmapped";
    if (!m.unmappedExamples.empty()) s += " (e.g. " + quotedList(m.unmappedExamples) + ")";
    s += ", " + std::to_string(m.merged) + " merged onto " + std::to_string(m.mergedProteins) +
         " proteins (" + std::to_string(m.united) + " interactions united, " +
         std::to_string(m.joinedEnds) + " between merged identifiers dropped)";
    if (m.severalTaken > 0) s += ", " + std::to_string(m.severalTaken) + " of several proteins";
    s += "; " + std::to_string(m.lost) + " of " + std::to_string(m.interactions) +
         " interactions lost by an unmapped end";
    if (m.proteome)
      s += "; " + std::to_string(m.sequencesWithout) + " of " +
           std::to_string(m.proteome->proteins.size()) + " sequences without any interaction";
    s += "\n";
  }
  return s;
}

std::string searchIdSummary(const ProteinTable& table,
                            const std::vector<std::array<std::size_t, kSearchIdRoutes>>& routes) {
  // Indexed by SearchIdRoute's value, so the order must follow that enum.
  static const char* const kRouteNames[kSearchIdRoutes] = {
      "as written", "as another name of its proteome's protein",
      "as the accession of 'db|ACCESSION|NAME'", "as the entry name of 'db|ACCESSION|NAME'"};
  std::string s;
  for (std::size_t x = 0; x < routes.size() && x < table.species.size(); ++x) {
    const auto& r = routes[x];
    // A species whose hit ends all resolved as written (index 0, Direct) gets no line.
    if (r[1] + r[2] + r[3] == 0) continue;
    s += "search identifiers " + table.species[x] + ":";
    const char* separator = " ";
    for (std::size_t k = 0; k < kSearchIdRoutes; ++k) {
      if (r[k] == 0) continue;
      s += separator + std::to_string(r[k]) + " hit ends " + kRouteNames[k];
      separator = ", ";
    }
    s += "\n";
  }
  return s;
}
