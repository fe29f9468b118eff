// Hosting a Vitrane control in the tests: the shared control host with the
// members by DISPID, and failures of the calls a test relies on thrown.
#ifndef EQCHARTS_TESTS_CONTROLS_VITRANE_VITRANE_HOST_H
#define EQCHARTS_TESTS_CONTROLS_VITRANE_VITRANE_HOST_H

#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>

#include "tests/support/control_host.h"

namespace eq::testing {

namespace fs = std::filesystem;

/// DISPIDs of _Vitrane and __Vitrane.
namespace id {
constexpr com::DispId SulfurDioxideFeed = 0x68030003;
constexpr com::DispId Temperature = 0x68030002;
constexpr com::DispId hDC = 0x68030001;
constexpr com::DispId hWnd = 0x68030000;
constexpr com::DispId CmdTemperature = 0x6003000c;
constexpr com::DispId GetData = 0x6003000f;
constexpr com::DispId DataReady = 1;
constexpr com::DispId TemperatureOut = 2;
}  // namespace id

/// A new Vitrane, initialised and sized.
class VitraneHost : public ControlHost {
 public:
  explicit VitraneHost(bool runMode = true, float widthTwips = 11340, float heightTwips = 8265)
      : ControlHost("Vitralab.Vitrane", runMode) {
    initNew();
    checkResult(control().setExtent(widthTwips, heightTwips), "setExtent");
  }

  com::Variant get(com::DispId member) {
    CallOutcome out = invoke(member, com::InvokeKind::PropertyGet);
    checkResult(out.result, "get", &out.error);
    return out.value;
  }
  void let(com::DispId member, const com::Variant& value) {
    CallOutcome out = invoke(member, com::InvokeKind::PropertyLet, std::span(&value, 1));
    checkResult(out.result, "let", &out.error);
  }
  /// Calls a method; the result code, its value and error details come back.
  using Call = CallOutcome;
  Call call(com::DispId member) { return callMethod(member); }
  /// Calls a method that must succeed and returns its 32-bit result.
  int32_t callOk(com::DispId member) {
    Call c = call(member);
    if (com::failed(c.result)) throw std::runtime_error("call failed: " + c.error.description);
    return c.value.toInt32();
  }
};

}  // namespace eq::testing

#endif
