// Per-class counts of live objects, class objects and locks, and the unload
// answer each library gives from them.
#include "platform/control/module_counts.h"

#include <map>
#include <mutex>

namespace eq::control {

namespace counts {
namespace {

struct Counts {
  long objects = 0;       // control objects
  long classObjects = 0;  // class objects handed out and not yet released
  long locks = 0;
};

std::mutex mutex;
std::map<const ClassInfo*, Counts>& table() {
  static std::map<const ClassInfo*, Counts> t;
  return t;
}

void add(const ClassInfo& info, long Counts::*count, long delta) {
  std::lock_guard<std::mutex> g(mutex);
  table()[&info].*count += delta;
}

}  // namespace

void objectCreated(const ClassInfo& info) { add(info, &Counts::objects, +1); }
void objectDestroyed(const ClassInfo& info) { add(info, &Counts::objects, -1); }
void classObjectCreated(const ClassInfo& info) { add(info, &Counts::classObjects, +1); }
void classObjectDestroyed(const ClassInfo& info) { add(info, &Counts::classObjects, -1); }

void lock(const ClassInfo& info, bool on) {
  std::lock_guard<std::mutex> g(mutex);
  Counts& c = table()[&info];
  // An unlock without a lock is the caller's mistake; the count never goes negative.
  if (on) ++c.locks;
  else if (c.locks > 0) --c.locks;
}

static bool idleLocked(const Counts& c) { return c.objects == 0 && c.classObjects == 0 && c.locks == 0; }

bool idle(const ClassInfo& info) {
  std::lock_guard<std::mutex> g(mutex);
  auto it = table().find(&info);
  return it == table().end() || idleLocked(it->second);
}

bool allIdle() {
  std::lock_guard<std::mutex> g(mutex);
  for (const auto& [info, c] : table()) {
    if (!idleLocked(c)) return false;
  }
  return true;
}

long liveObjects() {
  std::lock_guard<std::mutex> g(mutex);
  long n = 0;
  for (const auto& [info, c] : table()) n += c.objects;
  return n;
}

}  // namespace counts

namespace server {

com::Result canUnloadNow(const ClassInfo& info) { return counts::idle(info) ? com::res::ok : com::res::falseOk; }

com::Result canUnloadNow() { return counts::allIdle() ? com::res::ok : com::res::falseOk; }

}  // namespace server
}  // namespace eq::control
