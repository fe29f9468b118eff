// Each solver library is bound the way the controls bind it: loaded by path,
// the entry resolved by name. Its dynamic symbol table must hold that entry
// and nothing else of ours.
#include <dlfcn.h>
#include <elf.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "ethyl.h"
#include "vitrasolve.h"

namespace {

// Defined global and weak symbols of the ELF file's dynamic symbol table.
std::set<std::string> exportedSymbols(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << "cannot open " << path;
  const std::vector<char> image((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
  std::set<std::string> names;
  if (image.size() < sizeof(Elf64_Ehdr)) {
    ADD_FAILURE() << path << " is too short for an ELF header";
    return names;
  }
  Elf64_Ehdr header;
  std::memcpy(&header, image.data(), sizeof header);
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64) {
    ADD_FAILURE() << path << " is not a 64-bit ELF file";
    return names;
  }
  auto section = [&](std::size_t index) {
    Elf64_Shdr s;
    std::memcpy(&s, image.data() + header.e_shoff + index * header.e_shentsize, sizeof s);
    return s;
  };
  for (std::size_t i = 0; i < header.e_shnum; ++i) {
    const Elf64_Shdr dynsym = section(i);
    if (dynsym.sh_type != SHT_DYNSYM) {
      continue;
    }
    const Elf64_Shdr strtab = section(dynsym.sh_link);
    for (std::size_t k = 0; k < dynsym.sh_size / sizeof(Elf64_Sym); ++k) {
      Elf64_Sym sym;
      std::memcpy(&sym, image.data() + dynsym.sh_offset + k * sizeof sym, sizeof sym);
      const unsigned bind = ELF64_ST_BIND(sym.st_info);
      if (sym.st_shndx == SHN_UNDEF || sym.st_name == 0 || (bind != STB_GLOBAL && bind != STB_WEAK)) {
        continue;
      }
      names.insert(image.data() + strtab.sh_offset + sym.st_name);
    }
  }
  return names;
}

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

TEST(SolverLibraries, ExportTheirEntryOnly) {
  for (const Library& library : kLibraries) {
    SCOPED_TRACE(library.path);
    EXPECT_EQ(std::set<std::string>{library.entry}, exportedSymbols(library.path));
  }
}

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
