// Late-bound calls by DISPID, error details, and the type information that describes them.
#ifndef EQCHARTS_PLATFORM_COM_DISPATCH_H
#define EQCHARTS_PLATFORM_COM_DISPATCH_H

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/object.h"
#include "platform/com/variant.h"

namespace eq::com {

using DispId = int32_t;

enum class InvokeKind : int { Method = 1, PropertyGet = 2, PropertyLet = 4 };

/// Type of a member's value (property type, or a method's result).
enum class ValueType { Void, Int16, Int32, Single, Double, Bool, String };

/// Error details of a failed call: the run time's number and text.
struct ErrorInfo {
  int32_t number = 0;
  std::string description;
  std::string source;  ///< the member or handler that failed
};

/// One slot of an interface: a method, a property get or a property let.
struct MemberDesc {
  std::string name;
  DispId id = 0;
  InvokeKind kind = InvokeKind::Method;
  ValueType type = ValueType::Void;  ///< property type or method result
  std::string letArgumentName;       ///< for a let: the name of its by-value argument
  std::string helpString;            ///< empty when the member has none
};

struct InterfaceDesc {
  std::string name;
  Guid iid;
  bool dual = false;          ///< both vtable and dispatch
  bool hidden = false;
  bool nonExtensible = false;
  bool automation = false;
  bool dispatchable = false;
  std::vector<MemberDesc> members;  ///< in slot order (a get before its let)

  /// The first member with this id and kind, or nullptr.
  const MemberDesc* find(DispId id, InvokeKind kind) const;
  /// Case-insensitive lookup of a name; nullptr when unknown.
  const MemberDesc* findName(std::string_view name) const;
};

struct ClassDesc {
  std::string name;
  Guid clsid;
  bool control = true;
  bool creatable = false;  ///< the classes are controls, created through their container
};

/// Type information of one control library: default interface, class and event interface.
struct TypeLibraryDesc {
  std::string name;
  Guid libid;
  uint16_t majorVersion = 1;
  uint16_t minorVersion = 0;
  uint32_t locale = 1033;
  bool controlLibrary = true;
  std::string importedLibrary = "automation";  ///< the library the base dispatch interface comes from
  InterfaceDesc defaultInterface;
  ClassDesc coClass;
  InterfaceDesc eventInterface;

  /// Text form carried as the library's type description resource; parse() reads it back.
  std::string serialize() const;
  /// Throws RuntimeError(BadFileFormat) with the line number on malformed text.
  static TypeLibraryDesc parse(std::string_view text);
};

/// Late-bound access to an object's members.
class Dispatch : public Object {
 public:
  static constexpr Guid iid = makeGuid(0x6C0E2F55, 0x3D4A, 0x4B8E, {0x9A, 0x51, 0x2E, 0x7B, 0x60, 0x14, 0xC3, 0x05});

  /// ok and *id; unknownName when no member has that name (case-insensitive).
  virtual Result idOfName(std::string_view name, DispId* id) = 0;
  /// Calls a member. args are the let value (one) or method arguments (none here).
  /// ok: *result holds a get's value or a method's result (left Empty for a let).
  /// memberNotFound: no member with that id and kind. badParamCount: a let without exactly
  /// one value, or a get or method with any. A let value that does not convert to the
  /// member's type is a failure of the call: exception with the run time's number
  /// (13 type mismatch, 6 overflow) and a text naming the argument.
  /// exception: the member failed; *error (when given) holds the run time's number and text
  /// and the member's name as source. fail: an internal error (number 0, text in *error).
  /// notImplemented: the member is described but the object binds no code to it.
  /// wrongThread: called off the object's thread. A method that ran and failed (exception,
  /// fail, outOfMemory) sets *result to 0 in its type; every other failure leaves *result as it was.
  virtual Result invoke(DispId id, InvokeKind kind, std::span<const Variant> args, Variant* result,
                        ErrorInfo* error) = 0;
  /// The type information that describes this object's members; owned by the object's library.
  virtual Result typeLibrary(const TypeLibraryDesc** out) = 0;

 protected:
  ~Dispatch() = default;
};

}  // namespace eq::com

#endif
