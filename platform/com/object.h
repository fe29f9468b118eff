// The root interface and the reference-counting smart pointer.
#ifndef EQCHARTS_PLATFORM_COM_OBJECT_H
#define EQCHARTS_PLATFORM_COM_OBJECT_H

#include <cstdint>
#include <utility>

#include "platform/com/guid.h"
#include "platform/com/result.h"

namespace eq::com {

/// Root of every interface: lookup by interface id and reference counting.
/// Each interface type carries `static constexpr Guid iid`.
class Object {
 public:
  static constexpr Guid iid = makeGuid(0x6C0E2F50, 0x3D4A, 0x4B8E, {0x9A, 0x51, 0x2E, 0x7B, 0x60, 0x14, 0xC3, 0x00});

  /// ok and a retained pointer in *out; noInterface and *out = nullptr otherwise;
  /// nullPointer when out is null.
  virtual Result queryInterface(const Guid& iid, void** out) = 0;
  virtual uint32_t addRef() = 0;
  virtual uint32_t release() = 0;

 protected:
  ~Object() = default;
};

/// Owning pointer to an interface. Taking ownership is explicit:
/// Ptr<T>::adopt(p) takes a reference the caller already owns,
/// Ptr<T>::retain(p) adds one.
template <class T>
class Ptr {
 public:
  Ptr() = default;
  Ptr(std::nullptr_t) {}
  static Ptr adopt(T* p) { Ptr r; r.p_ = p; return r; }
  static Ptr retain(T* p) { if (p) p->addRef(); return adopt(p); }
  Ptr(const Ptr& o) : p_(o.p_) { if (p_) p_->addRef(); }
  Ptr(Ptr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  Ptr& operator=(Ptr o) noexcept { std::swap(p_, o.p_); return *this; }
  ~Ptr() { if (p_) p_->release(); }

  T* get() const { return p_; }
  T* operator->() const { return p_; }
  T& operator*() const { return *p_; }
  explicit operator bool() const { return p_ != nullptr; }
  /// Gives up ownership without releasing.
  T* detach() { return std::exchange(p_, nullptr); }
  /// Address for an out-parameter; releases what is held first.
  T** put() { *this = nullptr; return &p_; }
  void** putVoid() { return reinterpret_cast<void**>(put()); }

  /// queryInterface into another pointer type; empty on failure.
  template <class U>
  Ptr<U> query() const {
    Ptr<U> r;
    if (p_) p_->queryInterface(U::iid, r.putVoid());
    return r;
  }

 private:
  T* p_ = nullptr;
};

}  // namespace eq::com

#endif
