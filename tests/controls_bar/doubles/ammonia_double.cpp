// A test double of the outside ammonia library: the same entry and call
// contract, with a behaviour the test selects through the environment
// variable EQCHARTS_AMMONIA_DOUBLE ("keep", "row1000", "row0", "row1001",
// "nodone"), and a record of the calls for the test to read back.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <ammonia.h>

namespace {

struct CallRecord {
  int32_t calls = 0;
  double temperature = 0, pressure = 0, feed = 0;
  int32_t rowCountOnEntry = 0;
  int32_t doneOnEntry = 0;
};
CallRecord record;

}  // namespace

extern "C" {

/// The percentage the double writes into record k (1-based): distinct per record.
__attribute__((visibility("default"))) double ammoniaDoublePercent(int32_t k) { return 10.0 + k / 64.0; }

__attribute__((visibility("default"))) void ammoniaDoubleRecord(int32_t* calls, double* temperature, double* pressure,
                                                                double* feed, int32_t* rowCountOnEntry,
                                                                int32_t* doneOnEntry) {
  *calls = record.calls;
  *temperature = record.temperature;
  *pressure = record.pressure;
  *feed = record.feed;
  *rowCountOnEntry = record.rowCountOnEntry;
  *doneOnEntry = record.doneOnEntry;
}

__attribute__((visibility("default"))) int32_t ammoniaSolver(double temperature, double pressure, double feed,
                                                             AmmoniaRow* rows, int32_t* rowCount, int32_t* done) {
  ++record.calls;
  record.temperature = temperature;
  record.pressure = pressure;
  record.feed = feed;
  record.rowCountOnEntry = *rowCount;
  record.doneOnEntry = *done;

  for (int32_t k = 1; k <= AMMONIA_ROW_CAPACITY; ++k) {
    rows[k - 1] = AmmoniaRow{-1.0, ammoniaDoublePercent(k), -2.0};
  }
  const char* mode = std::getenv("EQCHARTS_AMMONIA_DOUBLE");
  mode = mode ? mode : "keep";
  if (std::strcmp(mode, "row1000") == 0) *rowCount = 1000;
  if (std::strcmp(mode, "row0") == 0) *rowCount = 0;
  if (std::strcmp(mode, "row1001") == 0) *rowCount = 1001;
  if (std::strcmp(mode, "nodone") != 0) *done = 1;
  return 1;
}

}  // extern "C"
