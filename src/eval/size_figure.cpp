#include "eval/size_figure.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "eval/xml_text.h"

namespace {

constexpr double kWidth = 760;
constexpr double kLeft = 70, kRight = 690, kTop = 70, kBottom = 350;
constexpr const char* kBarColourNoData = "#4682b4";
constexpr const char* kNoSpeciesColour = "#b0b0b0";
constexpr const char* kSpeColour = "#c0392b";
constexpr int kMaxSizeLabels = 30;

// Colours for 1 .. n species held: light to dark, so more species reads as more complete.
std::string speciesColour(std::size_t held, std::size_t speciesCount) {
  static const double stops[][3] = {
      {253, 231, 37}, {94, 201, 98}, {33, 145, 140}, {59, 82, 139}, {68, 1, 84}};
  const double t = speciesCount <= 1
                       ? 1.0
                       : static_cast<double>(held - 1) / static_cast<double>(speciesCount - 1);
  const double at = t * 4.0;
  const std::size_t i = std::min<std::size_t>(3, static_cast<std::size_t>(at));
  const double f = at - static_cast<double>(i);
  char buf[8];
  int rgb[3];
  for (int c = 0; c < 3; ++c)
    rgb[c] = static_cast<int>(std::lround(stops[i][c] + f * (stops[i + 1][c] - stops[i][c])));
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x", rgb[0], rgb[1], rgb[2]);
  return buf;
}

std::string num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", v);
  return buf;
}

std::string text(double x, double y, const std::string& body, const std::string& extra = "") {
  return "<text x=\"" + num(x) + "\" y=\"" + num(y) + "\"" + extra + ">" + xmlDescriptive(body) +
         "</text>\n";
}

// A round step giving at most about six ticks up to `top`.
int tickStep(int top) {
  int step = 1;
  while (true) {
    for (int m : {1, 2, 5})
      if (top / (step * m) <= 6) return step * m;
    step *= 10;
  }
}

}  // namespace

std::string drawSizeFigure(const Evaluation& r) {
  const ClusterStats& s = r.stats;
  const bool data = r.nodes.hasData;
  const bool truth = r.hasTruth;
  const std::size_t speciesCount = r.nodes.species.size();
  int tallest = 1;
  for (const SizeRow& row : s.sizes) tallest = std::max(tallest, row.clusters);
  const int step = tickStep(tallest);
  const int yTop = (tallest + step - 1) / step * step;
  const double plotHeight = kBottom - kTop;
  auto yOf = [&](double clusters) { return kBottom - plotHeight * clusters / yTop; };

  std::string svg = "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
  svg += text(kLeft, 28, "Cluster sizes of " + r.options.clusterFile,
              " font-size=\"16\" font-weight=\"bold\"");
  std::string subtitle = std::to_string(s.clusters) + " clusters";
  if (truth) {
    const double spe = specificityPercent(r.truthStats.all);
    char buf[96];
    std::snprintf(buf, sizeof buf, "; SPE %s over %d scored clusters",
                  std::isnan(spe) ? "undefined" : (num(spe) + "%").c_str(),
                  r.truthStats.all.annotatedClusters);
    subtitle += buf;
  }
  if (!data) subtitle += "; species unknown (no --data)";
  svg += text(kLeft, 48, subtitle, " fill=\"#444\"");

  // Grid and left axis.
  for (int v = 0; v <= yTop; v += step) {
    const double y = yOf(v);
    svg += "<line x1=\"" + num(kLeft) + "\" y1=\"" + num(y) + "\" x2=\"" + num(kRight) +
           "\" y2=\"" + num(y) + "\" stroke=\"#e0e0e0\"/>\n";
    svg += text(kLeft - 6, y + 4, std::to_string(v), " text-anchor=\"end\"");
  }
  svg += text(
      18, (kTop + kBottom) / 2, "clusters",
      " text-anchor=\"middle\" transform=\"rotate(-90 18 " + num((kTop + kBottom) / 2) + ")\"");

  // Bars, one slot per size that occurs.
  const std::size_t n = std::max<std::size_t>(1, s.sizes.size());
  const double slot = (kRight - kLeft) / static_cast<double>(n);
  const double barWidth = std::max(1.0, slot * 0.7);
  const std::size_t labelEvery = (n + kMaxSizeLabels - 1) / kMaxSizeLabels;
  std::string spePoints, speLines, speDots;  // lines first, so the dots stay on top
  for (std::size_t i = 0; i < s.sizes.size(); ++i) {
    const SizeRow& row = s.sizes[i];
    const double centre = kLeft + slot * (static_cast<double>(i) + 0.5);
    const double x = centre - barWidth / 2;
    double below = 0;
    auto segment = [&](int clusters, const std::string& colour, const std::string& what) {
      if (clusters == 0) return;
      const double y = yOf(below + clusters);
      svg += "<rect x=\"" + num(x) + "\" y=\"" + num(y) + "\" width=\"" + num(barWidth) +
             "\" height=\"" + num(yOf(below) - y) + "\" fill=\"" + colour + "\"><title>size " +
             std::to_string(row.size) + what + ": " + std::to_string(clusters) +
             (clusters == 1 ? " cluster" : " clusters") + "</title></rect>\n";
      below += clusters;
    };
    if (data) {
      for (std::size_t k = 0; k < row.bySpeciesHeld.size(); ++k)
        segment(row.bySpeciesHeld[k], k == 0 ? kNoSpeciesColour : speciesColour(k, speciesCount),
                ", " + std::to_string(k) + " species");
    } else {
      segment(row.clusters, kBarColourNoData, "");
    }
    if (i % labelEvery == 0)
      svg += text(centre, kBottom + 16, std::to_string(row.size), " text-anchor=\"middle\"");
    if (truth) {
      const SizeScore& sc = r.truthStats.bySize[i];
      if (sc.annotated == 0) {
        if (!spePoints.empty())
          speLines += "<polyline fill=\"none\" points=\"" + spePoints + "\"/>\n";
        spePoints.clear();
        continue;
      }
      const double spe = 100.0 * sc.correct / sc.annotated;
      const double y = kBottom - plotHeight * spe / 100.0;
      spePoints += (spePoints.empty() ? "" : " ") + num(centre) + "," + num(y);
      speDots += "<circle cx=\"" + num(centre) + "\" cy=\"" + num(y) +
                 "\" r=\"4\" stroke=\"white\" stroke-width=\"1.5\"><title>size " +
                 std::to_string(row.size) + ": SPE " + num(spe) + "% (" +
                 std::to_string(sc.correct) + " of " + std::to_string(sc.annotated) +
                 " scored clusters correct)</title></circle>\n";
    }
  }
  if (!spePoints.empty()) speLines += "<polyline fill=\"none\" points=\"" + spePoints + "\"/>\n";
  svg += "<line x1=\"" + num(kLeft) + "\" y1=\"" + num(kBottom) + "\" x2=\"" + num(kRight) +
         "\" y2=\"" + num(kBottom) + "\" stroke=\"#333\"/>\n";
  svg +=
      text((kLeft + kRight) / 2, kBottom + 36, "cluster size (nodes)", " text-anchor=\"middle\"");

  // SPE axis on the right, and its line above the bars.
  if (truth) {
    svg += "<g fill=\"" + std::string(kSpeColour) + "\">\n";
    for (int v = 0; v <= 100; v += 25)
      svg += text(kRight + 6, kBottom - plotHeight * v / 100.0 + 4, std::to_string(v));
    svg += text(kWidth - 22, (kTop + kBottom) / 2, "SPE (%)",
                " text-anchor=\"middle\" transform=\"rotate(90 " + num(kWidth - 22) + " " +
                    num((kTop + kBottom) / 2) + ")\"");
    svg += "</g>\n<g stroke=\"" + std::string(kSpeColour) + "\" stroke-width=\"2\" fill=\"" +
           kSpeColour + "\">\n" + speLines + speDots + "</g>\n";
  }

  // Legend.
  double lx = kLeft, ly = kBottom + 62;
  auto legend = [&](const std::string& colour, const std::string& label, bool line) {
    if (line)
      svg += "<line x1=\"" + num(lx) + "\" y1=\"" + num(ly - 4) + "\" x2=\"" + num(lx + 14) +
             "\" y2=\"" + num(ly - 4) + "\" stroke=\"" + colour + "\" stroke-width=\"2\"/>\n";
    else
      svg += "<rect x=\"" + num(lx) + "\" y=\"" + num(ly - 10) +
             "\" width=\"12\" height=\"12\" fill=\"" + colour + "\"/>\n";
    svg += text(lx + 18, ly, label);
    lx += 26 + 7.0 * static_cast<double>(label.size());
    if (lx > kRight - 60) {
      lx = kLeft;
      ly += 20;
    }
  };
  if (data) {
    svg += text(lx, ly, "species held:");
    lx += 96;
    if (!s.bySpeciesHeld.empty() && s.bySpeciesHeld[0] > 0) legend(kNoSpeciesColour, "none", false);
    for (std::size_t k = 1; k <= speciesCount; ++k)
      legend(speciesColour(k, speciesCount), std::to_string(k), false);
  } else {
    legend(kBarColourNoData, "clusters", false);
  }
  if (truth) legend(kSpeColour, "SPE of the clusters of that size", true);
  // The height follows the legend, which takes more rows when there are many species.
  const double height = ly + 18;
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
         num(kWidth) + "\" height=\"" + num(height) + "\" viewBox=\"0 0 " + num(kWidth) + " " +
         num(height) + "\" font-family=\"DejaVu Sans, Verdana, sans-serif\" font-size=\"12\">\n" +
         svg + "</svg>\n";
}
