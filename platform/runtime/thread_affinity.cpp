// The creating-thread check of a control object.
#include "thread_affinity.h"

#include <sstream>

#include "run_time_error.h"

namespace eq::rt {

void ThreadAffinity::check() const {
  if (onOwnerThread()) return;
  std::ostringstream detail;
  detail << "object belongs to thread " << owner_ << ", called from thread " << std::this_thread::get_id();
  raise(ErrorNumber::WrongThread, detail.str());
}

}  // namespace eq::rt
