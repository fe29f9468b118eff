// Ethylene.ocx: the ethane dehydrogenation bar chart, class Olefane.

#include <memory>
#include <string>

#include <ethyl.h>

#include "controls/barchart/bar_chart_control.h"
#include "controls/chart/class_info.h"
#include "platform/runtime/fp_flags.h"
#include "platform/runtime/outside_entry.h"

namespace eq::olefane {

namespace {

// CallEthyleneDll: the ethyl library's entry, bound at its first call.
rt::OutsideEntry<void(double, double, double, double*, int32_t*)> ethyleneSolver("ethyl.dll", "ethyleneSolver");

/// The conversion is a fraction, 0.0 at the start of each solve; the chart
/// shows it as a percentage.
class EthyleneSolver final : public barchart::BarSolver {
 public:
  void prepare() override { conversion_ = 0.0; }
  void call(double temperature, double pressure, double feed, int32_t* done) override {
    ethyleneSolver()(temperature, pressure, feed, &conversion_, done);
  }
  void takeResult(double& reactionDegree) override {
    reactionDegree = conversion_ * 100;
    // Also sees a flag that the solver left raised.
    rt::checkFpFlags();
  }

 private:
  double conversion_ = 0.0;
};

const barchart::BarChartKind kOlefane = {
    .initialTemperature = 800,
    .initialPressure = 1,
    .initialFeed = 0.4,
    .initialReactionDegree = 75.5,
    .initialReactionDegreeOld = 150,
    .defaultTemperature = 800,
    .defaultPressure = 1,
    .defaultFeed = 0.4,
    .defaultReactionDegree = 75.5,
    .defaultReactionDegreeOld = 150,
    .temperature = {500, 1100},
    .pressure = {1, 50},
    .feed = {0, 0.5},
    .feedReplacement = 0.4,
    .makeSolver = [] { return std::unique_ptr<barchart::BarSolver>(new EthyleneSolver); },
};

const barchart::BarChartNames kNames = {
    .typeLibrary = "Ethylene",
    .className = "Olefane",
    .libid = com::makeGuid(0x2D94FB10, 0x5C96, 0x41F6, {0xB1, 0x8A, 0x55, 0xDD, 0xFB, 0xA7, 0x0E, 0x41}),
    .clsid = com::makeGuid(0x0811E7CB, 0x4A1C, 0x40DC, {0xBB, 0x9B, 0x72, 0x6F, 0x3B, 0x9D, 0xE0, 0xB4}),
    .defaultIid = com::makeGuid(0x9E81BF5C, 0x697F, 0x407C, {0xA8, 0xBC, 0x5C, 0x3C, 0xCE, 0x44, 0xB2, 0xE3}),
    .eventIid = com::makeGuid(0xCD629CFB, 0x051C, 0x40F8, {0xAB, 0xE8, 0x0D, 0xFC, 0x01, 0x06, 0xDE, 0xD6}),
};

const control::ClassInfo& classInfo() {
  static const control::ClassInfo info = chart::chartClassInfo(barchart::barChartTypeLibrary(kNames), "Ethylene");
  return info;
}

control::ControlObject* makeOlefane() { return new barchart::BarChartControl(classInfo(), kOlefane); }

}  // namespace

}  // namespace eq::olefane

EQCHARTS_CONTROL_SERVER(eq::olefane::classInfo, eq::olefane::makeOlefane)
