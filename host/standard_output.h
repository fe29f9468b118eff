// Standard output written through a buffer that remembers why a write failed:
// the record is the result the user asked for, and one that did not arrive
// fails the run with the reason.
#ifndef EQCHARTS_HOST_STANDARD_OUTPUT_H
#define EQCHARTS_HOST_STANDARD_OUTPUT_H

#include <array>
#include <optional>
#include <ostream>
#include <streambuf>
#include <string>

namespace eq::host {

/// A stream buffer that writes to a descriptor. A failed write fails the
/// stream (badbit, at the flush or the overflow that made it) and keeps its
/// errno; what is written after it is dropped.
class DescriptorOutput : public std::streambuf {
 public:
  explicit DescriptorOutput(int descriptor);
  ~DescriptorOutput() override;
  DescriptorOutput(const DescriptorOutput&) = delete;
  DescriptorOutput& operator=(const DescriptorOutput&) = delete;

  /// errno of the first write that failed; 0 while none has.
  int failure() const { return failure_; }

 protected:
  int_type overflow(int_type c) override;
  int sync() override;

 private:
  bool drain();

  int descriptor_;
  int failure_ = 0;
  std::array<char, 8192> buffer_{};
};

/// Flushes `out`. Nothing when everything written to it arrived, else the errno
/// of the write that failed (ENOSPC, ...) when `out` writes through a
/// DescriptorOutput, EIO when the stream does not say.
std::optional<int> flushFailure(std::ostream& out);

}  // namespace eq::host

#endif
