// What differs between the bar charts: their solver and where it writes.
#ifndef EQCHARTS_CONTROLS_BARCHART_BAR_CHART_KIND_H
#define EQCHARTS_CONTROLS_BARCHART_BAR_CHART_KIND_H

#include <cstdint>
#include <memory>

namespace eq::barchart {

/// The solver of one bar-chart control and the storage it writes into, owned
/// by the control object for its whole life.
class BarSolver {
 public:
  virtual ~BarSolver() = default;
  /// First step of each solve, before the conditions are brought into range.
  virtual void prepare() = 0;
  /// Calls the outside entry with the conditions in range and the done word's
  /// address. Binding failures raise FileNotFound / EntryPointNotFound.
  virtual void call(double temperature, double pressure, double feed, int32_t* done) = 0;
  /// Stores the result into reactionDegree, or raises without touching it.
  virtual void takeResult(double& reactionDegree) = 0;
};

/// A closed range [low, high], bounds included.
struct Range {
  double low;
  double high;
};

/// Everything in which the two bar-chart controls differ.
struct BarChartKind {
  // What InitProperties assigns.
  double initialTemperature;
  double initialPressure;
  double initialFeed;
  double initialReactionDegree;
  double initialReactionDegreeOld;
  // Defaults of the property-bag keys, for reading and writing alike.
  double defaultTemperature;
  double defaultPressure;
  double defaultFeed;
  double defaultReactionDegree;
  double defaultReactionDegreeOld;
  // Ranges applied at GetData.
  Range temperature;
  Range pressure;
  Range feed;
  /// What a feed outside its range becomes.
  double feedReplacement;
  /// A fresh solver with its storage, one per control object.
  std::unique_ptr<BarSolver> (*makeSolver)();
};

}  // namespace eq::barchart

#endif
