// Ammonia.ocx: the ammonia synthesis bar chart, class Nitrane.

#include <cstring>
#include <memory>
#include <string>

#include <ammonia.h>

#include "controls/barchart/bar_chart_control.h"
#include "controls/chart/class_info.h"
#include "platform/runtime/outside_entry.h"
#include "platform/runtime/run_time_error.h"

namespace eq::nitrane {

namespace {

// CallAmmoniaDll: the outside ammonia library's one entry, bound at its first call.
rt::OutsideEntry<int32_t(double, double, double, AmmoniaRow*, int32_t*, int32_t*)> ammoniaSolver("ammonia.dll",
                                                                                                  "ammoniaSolver");

// Sizes rows_ and bounds the 1-based record number that takeResult accepts.
constexpr int32_t kRowCapacity = 1000;

/// The outside solver's result table: 1,000 records, zeroed with the control
/// and never cleared afterwards, and the number of the record to show.
class AmmoniaSolver final : public barchart::BarSolver {
 public:
  // Resets the record number to 3 before each call; call passes its address, so whatever the
  // outside solver leaves there is what takeResult reads.
  void prepare() override { rowCount_ = 3; }
  void call(double temperature, double pressure, double feed, int32_t* done) override {
    // Hands the outside function the whole row buffer and the record number's address; its int32
    // return value is not used.
    ammoniaSolver()(temperature, pressure, feed, rows_.get(), &rowCount_, done);
  }
  void takeResult(double& reactionDegree) override {
    // The record number is 1-based: 3 reads rows_[2]. Anything outside 1 to 1000 raises
    // SubscriptOutOfRange instead of indexing out of the buffer.
    if (rowCount_ < 1 || rowCount_ > kRowCapacity) {
      rt::raise(rt::ErrorNumber::SubscriptOutOfRange,
                "the ammonia solver returned record number " + std::to_string(rowCount_) + ", outside 1 to 1000");
    }
    // The second double of the record, bit for bit.
    std::memcpy(&reactionDegree, &rows_[static_cast<size_t>(rowCount_ - 1)].ammoniaPercent, sizeof reactionDegree);
  }

 private:
  std::unique_ptr<AmmoniaRow[]> rows_ = std::make_unique<AmmoniaRow[]>(kRowCapacity);  // value-initialised: zeros
  // Zero only until the first prepare sets it to 3.
  int32_t rowCount_ = 0;
};

// makeSolver creates a fresh AmmoniaSolver for each control, so every control has its own
// 1,000-record table.
const barchart::BarChartKind kNitrane = {
    .initialTemperature = 350,
    .initialPressure = 250,
    .initialFeed = 1,
    .initialReactionDegree = 25.16,
    .initialReactionDegreeOld = 150,
    .defaultTemperature = 350,
    .defaultPressure = 250,
    .defaultFeed = 1,
    .defaultReactionDegree = 0,
    .defaultReactionDegreeOld = 150,
    .temperature = {300, 550},
    .pressure = {100, 500},
    .feed = {1, 3},
    .feedReplacement = 3.0,
    .makeSolver = [] { return std::unique_ptr<barchart::BarSolver>(new AmmoniaSolver); },
};

// Names and GUIDs from which barChartTypeLibrary builds the type library.
const barchart::BarChartNames kNames = {
    .typeLibrary = "Ammonia",
    .className = "Nitrane",
    .libid = com::makeGuid(0xB773ADFB, 0x84CD, 0x4782, {0x8A, 0x33, 0xE6, 0x49, 0x35, 0x0C, 0x95, 0x62}),
    .clsid = com::makeGuid(0x52E8C117, 0xBDF5, 0x4B4E, {0x87, 0xB0, 0x43, 0x2E, 0xDF, 0x47, 0x55, 0xD1}),
    .defaultIid = com::makeGuid(0x65B96FB8, 0x7812, 0x4647, {0x90, 0x28, 0x4E, 0x1E, 0xDD, 0x78, 0x98, 0x4F}),
    .eventIid = com::makeGuid(0x6CB66386, 0xA085, 0x464E, {0xBB, 0x34, 0x3F, 0x3C, 0x66, 0x36, 0xC0, 0xCD}),
};

// Built on the first call and shared by every control created afterwards.
const control::ClassInfo& classInfo() {
  static const control::ClassInfo info = chart::chartClassInfo(barchart::barChartTypeLibrary(kNames), "Ammonia");
  return info;
}

// Returns a new control on each call; the caller owns it.
control::ControlObject* makeNitrane() { return new barchart::BarChartControl(classInfo(), kNitrane); }

}  // namespace

}  // namespace eq::nitrane

EQCHARTS_CONTROL_SERVER(eq::nitrane::classInfo, eq::nitrane::makeNitrane)
