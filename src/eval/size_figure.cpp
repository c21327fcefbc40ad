/*
 * Draws the cluster-size histogram as a standalone SVG document. Each cluster size that occurs
 * gets one bar, stacked by how many species each cluster holds when data are given, and an SPE
 * line on a right-hand axis is added when annotations are present. drawSizeFigure takes a vertical
 * Scale from the tallest bar and horizontal Slots from the number of sizes, then appends the
 * heading, grid, bars, SPE axis and legend in that order, so later elements paint over earlier
 * ones. The legend's last row sets the document height, so the legend is built before the svg
 * header is written.
 */
#include "eval/size_figure.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "eval/xml_text.h"

namespace {

constexpr double kWidth = 760;
// The plot area spans x 70 to 690 and y 70 to 350 of a 760-wide canvas; SVG y grows downwards, so
// kBottom is the zero line.
constexpr double kLeft = 70, kRight = 690, kTop = 70, kBottom = 350;
constexpr double kPlotHeight = kBottom - kTop;
constexpr const char* kBarColourNoData = "#4682b4";
constexpr const char* kNoSpeciesColour = "#b0b0b0";
constexpr const char* kSpeColour = "#c0392b";
// Beyond this many sizes, only every few sizes gets a label, so the labels do not overlap.
constexpr int kMaxSizeLabels = 30;

// Colours for 1 .. n species held: light to dark, so more species reads as more complete.
std::string speciesColour(std::size_t held, std::size_t speciesCount) {
  static const double stops[][3] = {
      {253, 231, 37}, {94, 201, 98}, {33, 145, 140}, {59, 82, 139}, {68, 1, 84}};
  // held runs from 1 to speciesCount and maps to t in [0, 1]; with a single species, t is 1 and
  // the last stop is used.
  const double t = speciesCount <= 1
                       ? 1.0
                       : static_cast<double>(held - 1) / static_cast<double>(speciesCount - 1);
  const double at = t * 4.0;
  // Capping the segment at 3 lets t = 1 use segment 3 with f = 1, which lands on the last stop
  // without reading past the table. With 3 species, held 2 gives at = 2, i = 2 and f = 0, the
  // third stop.
  const std::size_t i = std::min<std::size_t>(3, static_cast<std::size_t>(at));
  const double f = at - static_cast<double>(i);
  char buf[8];
  int rgb[3];
  for (int c = 0; c < 3; ++c)
    rgb[c] = static_cast<int>(std::lround(stops[i][c] + f * (stops[i + 1][c] - stops[i][c])));
  // Seven characters and the terminator fill the 8-byte buffer exactly.
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x", rgb[0], rgb[1], rgb[2]);
  return buf;
}

std::string num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", v);
  return buf;
}

std::string text(double x, double y, const std::string& body, const std::string& extra = "") {
  // The body is escaped for XML, so file names and labels containing < or & keep the document
  // well-formed; extra attributes are inserted unescaped and must already be valid markup.
  return "<text x=\"" + num(x) + "\" y=\"" + num(y) + "\"" + extra + ">" + xmlDescriptive(body) +
         "</text>\n";
}

// A round step giving at most about six ticks up to `top`.
int tickStep(int top) {
  // Tries the steps 1, 2, 5, 10, 20, 50 and so on, and takes the first for which top / step is at
  // most 6. For top = 37, steps 1, 2 and 5 give 37, 18 and 7 ticks, which is too many, and 10
  // gives 3, so the step is 10.
  int step = 1;
  while (true) {
    for (int m : {1, 2, 5})
      if (top / (step * m) <= 6) return step * m;
    step *= 10;
  }
}

// The vertical scale: round ticks up to the tallest bar.
struct Scale {
  int step = 1;
  int yTop = 1;
  // Maps 0 clusters to kBottom and yTop clusters to kTop.
  double y(double clusters) const { return kBottom - kPlotHeight * clusters / yTop; }
};

Scale scaleFor(const ClusterStats& s) {
  // Starting at 1 keeps yTop at least 1, so y() does not divide by zero even when there are no
  // clusters.
  int tallest = 1;
  for (const SizeRow& row : s.sizes) tallest = std::max(tallest, row.clusters);
  Scale scale;
  scale.step = tickStep(tallest);
  // Rounds the tallest bar up to a whole step: tallest 37 with step 10 gives yTop 40 and ticks
  // from 0 to 40.
  scale.yTop = (tallest + scale.step - 1) / scale.step * scale.step;
  return scale;
}

// One slot per size that occurs, a bar centred in each; at most kMaxSizeLabels size labels.
struct Slots {
  std::size_t n;
  double slot;
  double barWidth;
  std::size_t labelEvery;
  // There is at least one slot, so an empty histogram still divides the width, and bars are at
  // least 1 unit wide. With 75 sizes each slot is 620 / 75 wide, and labelEvery is ceil(75 / 30) =
  // 3.
  explicit Slots(std::size_t sizes)
      : n(std::max<std::size_t>(1, sizes)),
        slot((kRight - kLeft) / static_cast<double>(n)),
        barWidth(std::max(1.0, slot * 0.7)),
        labelEvery((n + kMaxSizeLabels - 1) / kMaxSizeLabels) {}
  double centre(std::size_t i) const { return kLeft + slot * (static_cast<double>(i) + 0.5); }
};

std::string drawHeading(const Evaluation& r) {
  std::string svg = text(kLeft, 28, "Cluster sizes of " + r.options.clusterFile,
                         " font-size=\"16\" font-weight=\"bold\"");
  std::string subtitle = std::to_string(r.stats.clusters) + " clusters";
  if (r.hasTruth) {
    const double spe = specificityPercent(r.truthStats.all);
    char buf[96];
    // %s receives either a fixed word or a temporary string that lives until the end of this full
    // expression, so the pointer lasts through the call.
    std::snprintf(buf, sizeof buf, "; SPE %s over %d scored clusters",
                  std::isnan(spe) ? "undefined" : (num(spe) + "%").c_str(),
                  r.truthStats.all.annotatedClusters);
    subtitle += buf;
  }
  if (!r.nodes.hasData) subtitle += "; species unknown (no --data)";
  return svg + text(kLeft, 48, subtitle, " fill=\"#444\"");
}

// The grid and the left axis, in clusters.
std::string drawLeftAxis(const Scale& scale) {
  std::string svg;
  // Draws one grid line and one label per tick, from 0 up to and including yTop.
  for (int v = 0; v <= scale.yTop; v += scale.step) {
    const double y = scale.y(v);
    svg += "<line x1=\"" + num(kLeft) + "\" y1=\"" + num(y) + "\" x2=\"" + num(kRight) +
           "\" y2=\"" + num(y) + "\" stroke=\"#e0e0e0\"/>\n";
    svg += text(kLeft - 6, y + 4, std::to_string(v), " text-anchor=\"end\"");
  }
  // The axis title is rotated about its own anchor point, so it reads from bottom to top beside
  // the axis.
  return svg + text(18, (kTop + kBottom) / 2, "clusters",
                    " text-anchor=\"middle\" transform=\"rotate(-90 18 " +
                        num((kTop + kBottom) / 2) + ")\"");
}

// One bar: a segment per number of species held (one segment without data), fewest below.
std::string drawBar(const Evaluation& r, const SizeRow& row, const Scale& scale, double x,
                    double width) {
  std::string svg;
  double below = 0;
  // Segments stack upwards: below holds the clusters already drawn, so each rectangle starts where
  // the previous one ended. A zero count draws nothing.
  auto segment = [&](int clusters, const std::string& colour, const std::string& what) {
    if (clusters == 0) return;
    const double y = scale.y(below + clusters);
    svg += "<rect x=\"" + num(x) + "\" y=\"" + num(y) + "\" width=\"" + num(width) +
           "\" height=\"" + num(scale.y(below) - y) + "\" fill=\"" + colour + "\"><title>size " +
           std::to_string(row.size) + what + ": " + std::to_string(clusters) +
           (clusters == 1 ? " cluster" : " clusters") + "</title></rect>\n";
    below += clusters;
  };
  const std::size_t speciesCount = r.nodes.species.size();
  if (r.nodes.hasData) {
    // Index k of bySpeciesHeld is the number of species held; k = 0, no species of the data, gets
    // grey, and the rest get the species scale.
    for (std::size_t k = 0; k < row.bySpeciesHeld.size(); ++k)
      segment(row.bySpeciesHeld[k], k == 0 ? kNoSpeciesColour : speciesColour(k, speciesCount),
              ", " + std::to_string(k) + " species");
  } else {
    segment(row.clusters, kBarColourNoData, "");
  }
  return svg;
}

// The bars with their size labels, then the bottom axis.
std::string drawBars(const Evaluation& r, const Scale& scale, const Slots& slots) {
  std::string svg;
  for (std::size_t i = 0; i < r.stats.sizes.size(); ++i) {
    const SizeRow& row = r.stats.sizes[i];
    const double centre = slots.centre(i);
    svg += drawBar(r, row, scale, centre - slots.barWidth / 2, slots.barWidth);
    // Labels follow the slot position, not the size value, so with labelEvery 3 the first, fourth
    // and seventh bars are labelled.
    if (i % slots.labelEvery == 0)
      svg += text(centre, kBottom + 16, std::to_string(row.size), " text-anchor=\"middle\"");
  }
  svg += "<line x1=\"" + num(kLeft) + "\" y1=\"" + num(kBottom) + "\" x2=\"" + num(kRight) +
         "\" y2=\"" + num(kBottom) + "\" stroke=\"#333\"/>\n";
  return svg + text((kLeft + kRight) / 2, kBottom + 36, "cluster size (nodes)",
                    " text-anchor=\"middle\"");
}

// The SPE of each size as points joined by a line, broken where a size has no scored
// cluster; the lines come first, so the points stay on top.
std::string drawSpeLine(const Evaluation& r, const Slots& slots) {
  std::string points, lines, dots;
  const auto endLine = [&]() {
    if (!points.empty()) lines += "<polyline fill=\"none\" points=\"" + points + "\"/>\n";
    points.clear();
  };
  for (std::size_t i = 0; i < r.stats.sizes.size(); ++i) {
    // bySize is indexed in step with stats.sizes, one score per size.
    const SizeScore& sc = r.truthStats.bySize[i];
    // A size with no scored cluster ends the current polyline, so the line shows a gap there
    // instead of joining across it.
    if (sc.annotated == 0) {
      endLine();
      continue;
    }
    const double centre = slots.centre(i);
    const double spe = 100.0 * sc.correct / sc.annotated;
    // SPE uses the full plot height for 0 to 100 percent, independent of the cluster scale.
    const double y = kBottom - kPlotHeight * spe / 100.0;
    points += (points.empty() ? "" : " ") + num(centre) + "," + num(y);
    dots += "<circle cx=\"" + num(centre) + "\" cy=\"" + num(y) +
            "\" r=\"4\" stroke=\"white\" stroke-width=\"1.5\"><title>size " +
            std::to_string(r.stats.sizes[i].size) + ": SPE " + num(spe) + "% (" +
            std::to_string(sc.correct) + " of " + std::to_string(sc.annotated) +
            " scored clusters correct)</title></circle>\n";
  }
  endLine();
  return lines + dots;
}

// The SPE axis on the right, and the SPE line above the bars.
std::string drawSpeAxis(const Evaluation& r, const Slots& slots) {
  std::string svg = "<g fill=\"" + std::string(kSpeColour) + "\">\n";
  // Ticks at 0, 25, 50, 75 and 100 percent share the SPE line's scale.
  for (int v = 0; v <= 100; v += 25)
    svg += text(kRight + 6, kBottom - kPlotHeight * v / 100.0 + 4, std::to_string(v));
  svg += text(kWidth - 22, (kTop + kBottom) / 2, "SPE (%)",
              " text-anchor=\"middle\" transform=\"rotate(90 " + num(kWidth - 22) + " " +
                  num((kTop + kBottom) / 2) + ")\"");
  // The group's fill colours the dots and its stroke colours the polylines, which set their own
  // fill to none.
  return svg + "</g>\n<g stroke=\"" + std::string(kSpeColour) + "\" stroke-width=\"2\" fill=\"" +
         kSpeColour + "\">\n" + drawSpeLine(r, slots) + "</g>\n";
}

// The legend below the axis, in rows that wrap at the plot's right edge.
struct Legend {
  std::string svg;
  // Starts one row below the size-axis title.
  double x = kLeft, y = kBottom + 62;
  void add(const std::string& colour, const std::string& label, bool line) {
    if (line)
      svg += "<line x1=\"" + num(x) + "\" y1=\"" + num(y - 4) + "\" x2=\"" + num(x + 14) +
             "\" y2=\"" + num(y - 4) + "\" stroke=\"" + colour + "\" stroke-width=\"2\"/>\n";
    else
      svg += "<rect x=\"" + num(x) + "\" y=\"" + num(y - 10) +
             "\" width=\"12\" height=\"12\" fill=\"" + colour + "\"/>\n";
    svg += text(x + 18, y, label);
    // The advance allows 7 units per label character plus room for the swatch; past kRight - 60,
    // the next entry starts a new row 20 units lower.
    x += 26 + 7.0 * static_cast<double>(label.size());
    if (x > kRight - 60) {
      x = kLeft;
      y += 20;
    }
  }
};

Legend drawLegend(const Evaluation& r) {
  Legend legend;
  if (r.nodes.hasData) {
    legend.svg += text(legend.x, legend.y, "species held:");
    // Leaves room for the "species held:" caption before the first swatch.
    legend.x += 96;
    const VecInt& held = r.stats.bySpeciesHeld;
    // The "none" entry appears only when some cluster holds no species of the data.
    if (!held.empty() && held[0] > 0) legend.add(kNoSpeciesColour, "none", false);
    const std::size_t speciesCount = r.nodes.species.size();
    for (std::size_t k = 1; k <= speciesCount; ++k)
      legend.add(speciesColour(k, speciesCount), std::to_string(k), false);
  } else {
    legend.add(kBarColourNoData, "clusters", false);
  }
  if (r.hasTruth) legend.add(kSpeColour, "SPE of the clusters of that size", true);
  return legend;
}

}  // namespace

std::string drawSizeFigure(const Evaluation& r) {
  const Scale scale = scaleFor(r.stats);
  const Slots slots(r.stats.sizes.size());
  // The white background comes first, so everything else is painted on top of it.
  std::string svg = "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
  svg += drawHeading(r);
  svg += drawLeftAxis(scale);
  svg += drawBars(r, scale, slots);
  if (r.hasTruth) svg += drawSpeAxis(r, slots);
  const Legend legend = drawLegend(r);
  svg += legend.svg;
  // The height follows the legend, which takes more rows when there are many species.
  const double height = legend.y + 18;
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
         num(kWidth) + "\" height=\"" + num(height) + "\" viewBox=\"0 0 " + num(kWidth) + " " +
         num(height) + "\" font-family=\"DejaVu Sans, Verdana, sans-serif\" font-size=\"12\">\n" +
         svg + "</svg>\n";
}
