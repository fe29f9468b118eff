// Standard output that keeps the reason of a failed write.
#include "host/standard_output.h"

#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace eq::host {

DescriptorOutput::DescriptorOutput(int descriptor) : descriptor_(descriptor) {
  setp(buffer_.data(), buffer_.data() + buffer_.size());
}

DescriptorOutput::~DescriptorOutput() { drain(); }

DescriptorOutput::int_type DescriptorOutput::overflow(int_type c) {
  if (!drain()) return traits_type::eof();
  // An eof argument only asks for a flush, so after draining it reports success with not_eof and
  // stores nothing.
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  return c;
}

int DescriptorOutput::sync() { return drain() ? 0 : -1; }

bool DescriptorOutput::drain() {
  for (const char* at = pbase(); failure_ == 0 && at < pptr();) {
    const ssize_t n = ::write(descriptor_, at, static_cast<size_t>(pptr() - at));
    // A write interrupted by a signal is retried from the same position.
    if (n < 0 && errno == EINTR) continue;
    // A write of zero bytes is recorded as EIO, so the loop cannot spin without progress.
    if (n <= 0) failure_ = n < 0 ? errno : EIO;
    else at += n;
  }
  // The put area is reset even after a failure, so unwritten bytes and later output are dropped
  // instead of retried.
  setp(buffer_.data(), buffer_.data() + buffer_.size());
  return failure_ == 0;
}

std::optional<int> flushFailure(std::ostream& out) {
  out.flush();
  if (out) return std::nullopt;
  const auto* buffer = dynamic_cast<const DescriptorOutput*>(out.rdbuf());
  if (buffer && buffer->failure() != 0) return buffer->failure();
  // A stream buffer that keeps no errno still fails the flush with EIO.
  return EIO;
}

}  // namespace eq::host
