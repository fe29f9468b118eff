// Vitrane in a folder without libintegration.so: GetData fails at the fit
// after plotting, and a click fails at the read-out.
#include <gtest/gtest.h>

#include "vitrane_host.h"

namespace eq::testing {
namespace {

TEST(MissingIntegrationLibrary, GetDataFailsAfterPlottingAndClicksFailAtTheReadOut) {
  TempRegistry folder("vitrane-test");
  const fs::path lib = EQCHARTS_LIBRARY_DIR;
  const fs::path control = copyControlLibrary(lib, "Vitrane.ocx", folder.folder());
  fs::create_symlink(lib / "libvitrasolve.so", folder.folder() / "libvitrasolve.so");
  container::registerLibrary(control);

  VitraneHost host;
  const VitraneHost::Call call = host.call(id::GetData);
  EXPECT_EQ(call.result, com::res::exception);
  EXPECT_EQ(call.error.number, 53) << call.error.description;
  EXPECT_EQ(call.value, com::Variant(int32_t{0})) << "a failed method's result";
  EXPECT_NE(call.error.description.find("integration"), std::string::npos) << call.error.description;
  EXPECT_EQ(host.countEvents(id::DataReady), 0);

  const Json state = host.state();
  const Json& plot = state.control("PicXYArea");
  EXPECT_EQ(plot["persistent"].size(), 100u);
  EXPECT_TRUE(plot["enabled"].flag());
  EXPECT_TRUE(plot["autoRedraw"].flag());
  EXPECT_EQ(plot["drawWidth"].num(), 2);

  // hasData stayed 0: CmdTemperature does nothing.
  EXPECT_EQ(host.callOk(id::CmdTemperature), 0);
  EXPECT_EQ(host.countEvents(id::TemperatureOut), 0);

  // The plot box takes the click, whose read-out cannot bind Kvalu.
  const double left = plot["twips"]["left"].num() + plot["twips"]["width"].num() / 2;
  const double top = plot["twips"]["top"].num() + plot["twips"]["height"].num() / 2;
  // The container hears of the failed handler both ways: its result and its site.
  EXPECT_EQ(host.control().mouseDown(1, 0, float(left / 15), float(top / 15)), com::res::exception);
  ASSERT_EQ(host.site().handlerFailures().size(), 1u);
  EXPECT_EQ(host.site().handlerFailures()[0].error.number, 53);
  EXPECT_EQ(host.countEvents(id::TemperatureOut), 0);
  EXPECT_EQ(host.state().control("PicXYArea")["transient"].size(), 0u);
  EXPECT_EQ(host.get(id::Temperature).toDouble(), 600.0);
}

}  // namespace
}  // namespace eq::testing
