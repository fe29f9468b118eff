// An open file descriptor that is closed when it goes out of scope.
#ifndef EQCHARTS_PLATFORM_RUNTIME_DESCRIPTOR_H
#define EQCHARTS_PLATFORM_RUNTIME_DESCRIPTOR_H

#include <unistd.h>

namespace eq::rt {

/// Owns a descriptor from open() or openat(); -1 (a failed open) owns nothing.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace eq::rt

#endif
