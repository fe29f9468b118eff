// Each solver library is bound the way the controls bind it: loaded by path,
// the entry resolved by name, its internals out of reach. (That the dynamic
// symbol table holds the entry alone is a test of its own, in CMakeLists.txt.)
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>

#include "ethyl.h"
#include "vitrasolve.h"

namespace {

struct Library {
  const char* path;
  const char* entry;
  const char* internals[4];
};

const Library kLibraries[] = {
    {VITRASOLVE_LIBRARY_PATH, "sulfuricSolver",
     {"newtonSolve", "sulfurResidual", "sulfurSlope", "sulfurKp"}},
    {ETHYL_LIBRARY_PATH, "ethyleneSolver",
     {"newtonSolve", "ethyleneResidual", "ethyleneSlope", "ethyleneKp"}},
};

TEST(SolverLibraries, BindByNameAndRun) {
  for (const Library& library : kLibraries) {
    SCOPED_TRACE(library.path);
    void* handle = dlopen(library.path, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(nullptr, handle) << dlerror();
    EXPECT_NE(nullptr, dlsym(handle, library.entry)) << dlerror();
    for (const char* internal : library.internals) {
      EXPECT_EQ(nullptr, dlsym(handle, internal)) << internal << " must stay hidden";
    }
    dlclose(handle);
  }

  void* vitrasolve = dlopen(VITRASOLVE_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(nullptr, vitrasolve) << dlerror();
  const auto sweep = reinterpret_cast<sulfuricSolverFn>(dlsym(vitrasolve, "sulfuricSolver"));
  ASSERT_NE(nullptr, sweep);
  SweepPoint points[SWEEP_POINT_COUNT] = {};
  std::int32_t done = 0;
  sweep(0, points, &done);
  EXPECT_EQ(1, done);
  EXPECT_EQ(300.000030517578125, points[0].temperature);
  EXPECT_EQ(700.000030517578125, points[SWEEP_POINT_COUNT - 1].temperature);
  dlclose(vitrasolve);

  void* ethyl = dlopen(ETHYL_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(nullptr, ethyl) << dlerror();
  const auto equilibrium = reinterpret_cast<ethyleneSolverFn>(dlsym(ethyl, "ethyleneSolver"));
  ASSERT_NE(nullptr, equilibrium);
  double conversion = -1.0;
  done = 0;
  equilibrium(800, 1, 0.4, &conversion, &done);
  EXPECT_EQ(1, done);
  EXPECT_NEAR(0.75491, conversion, 5e-5);
  dlclose(ethyl);
}

}  // namespace
