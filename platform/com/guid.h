// GUIDs: the 128-bit identifiers of classes, interfaces and type libraries.
#ifndef EQCHARTS_PLATFORM_COM_GUID_H
#define EQCHARTS_PLATFORM_COM_GUID_H

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace eq::com {

/// A 128-bit identifier of a class, interface or type library, held in the
/// usual mixed-endian field layout so its 16 bytes match the registry text.
struct Guid {
  uint32_t data1 = 0;
  uint16_t data2 = 0;
  uint16_t data3 = 0;
  std::array<uint8_t, 8> data4{};

  /// Parses "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (braces required, hex in either case).
  static std::optional<Guid> parse(std::string_view text);
  /// Upper-case text with braces, the form parse() accepts.
  std::string toString() const;
  /// The 16 bytes as stored in memory: data1..data3 little-endian, then data4.
  std::array<uint8_t, 16> bytes() const;

  friend auto operator<=>(const Guid&, const Guid&) = default;
};

/// Compile-time GUID from its parts: makeGuid(0x12345678, 0x1234, 0x1234, {..8 bytes..}).
constexpr Guid makeGuid(uint32_t d1, uint16_t d2, uint16_t d3, std::array<uint8_t, 8> d4) {
  return Guid{d1, d2, d3, d4};
}

}  // namespace eq::com

#endif
