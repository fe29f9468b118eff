// Binding outside entries by library file name and entry name.
#include "outside_entry.h"

#include <dlfcn.h>
#include <link.h>

#include <system_error>

#include "ascii_text.h"
#include "library_file.h"
#include "run_time_error.h"

namespace eq::rt {
namespace fs = std::filesystem;
namespace {

// One lock for the search path and for loading, so dlerror() belongs to our call.
std::mutex& loaderMutex() {
  static std::mutex mutex;
  return mutex;
}

std::vector<fs::path>& searchFolders() {
  static std::vector<fs::path> folders;
  return folders;
}

bool endsWithDll(const std::string& name) {
  return name.size() >= 4 && equalIgnoringAsciiCase(std::string_view(name).substr(name.size() - 4), ".dll");
}

// Folder of the loaded object that holds `address`, or empty when it cannot be
// told without depending on the current directory.
fs::path folderOfObject(const void* address) {
  if (!address) return {};
  Dl_info info{};
  link_map* map = nullptr;
  if (dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0 || !map) return {};
  fs::path object;
  if (map->l_name == nullptr || map->l_name[0] == '\0') {
    // The main program: its link-map name is empty and dladdr would give
    // argv[0], which may be relative.
    std::error_code ec;
    object = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
  } else {
    object = map->l_name;
  }
  if (!object.is_absolute()) return {};
  return object.parent_path();
}

std::string listFolders(const std::vector<fs::path>& folders) {
  if (folders.empty()) return "no folders";
  std::string text;
  for (const fs::path& folder : folders) {
    if (!text.empty()) text += ", ";
    text += folder.string();
  }
  return text;
}

struct Loaded {
  void* handle;
  fs::path path;
};

Loaded loadFirstFound(const std::vector<fs::path>& folders, const std::string& objectName,
                      const std::string& libraryFile) {
  for (const fs::path& folder : folders) {
    const fs::path candidate = folder / objectName;
    // The first name found is the library, even when it is no library or fails
    // to load: a later folder never stands in for a broken earlier one. Kept
    // open for the life of the process, so entries handed out stay valid.
    if (void* handle = loadSharedLibrary(candidate, candidate.string() + " (from " + libraryFile + ")"))
      return {handle, candidate};
  }
  raise(ErrorNumber::FileNotFound, objectName + " (from " + libraryFile + ") not found in " + listFolders(folders));
}

}  // namespace

void setLibrarySearchPath(std::vector<fs::path> folders) {
  for (const fs::path& folder : folders)
    if (!folder.is_absolute())
      raise(ErrorNumber::InvalidProcedureCall,
            "library search folder \"" + folder.string() + "\" is not an absolute path");
  for (fs::path& folder : folders) folder = folder.lexically_normal();
  std::lock_guard lock(loaderMutex());
  searchFolders() = std::move(folders);
}

std::vector<fs::path> librarySearchPath() {
  std::lock_guard lock(loaderMutex());
  return searchFolders();
}

std::string sharedObjectName(const std::string& libraryFile) {
  const bool plainName = !libraryFile.empty() && libraryFile.find_first_of(std::string("/\\\0", 3)) == std::string::npos &&
                         libraryFile.find("..") == std::string::npos;
  std::string base = plainName && endsWithDll(libraryFile) ? libraryFile.substr(0, libraryFile.size() - 4) : libraryFile;
  if (!plainName || base.empty() || base == ".")
    raise(ErrorNumber::FileNotFound, "library file name \"" + libraryFile + "\" is not a plain file name");
  return "lib" + base + ".so";
}

void* resolveOutsideEntry(const void* caller, const std::string& libraryFile, const std::string& entry) {
  const std::string objectName = sharedObjectName(libraryFile);
  std::lock_guard lock(loaderMutex());
  std::vector<fs::path> folders;
  if (fs::path own = folderOfObject(caller); !own.empty()) folders.push_back(own);
  for (const fs::path& folder : searchFolders())
    if (folders.empty() || folder != folders.front()) folders.push_back(folder);

  const Loaded library = loadFirstFound(folders, objectName, libraryFile);
  // dlsym also searches the library's dependencies; only the library's own
  // definitions count as its entries.
  void* address = entry.empty() ? nullptr : dlsym(library.handle, entry.c_str());
  link_map* libraryMap = nullptr;
  link_map* definingMap = nullptr;
  Dl_info info{};
  const bool own = address && dlinfo(library.handle, RTLD_DI_LINKMAP, &libraryMap) == 0 &&
                   dladdr1(address, &info, reinterpret_cast<void**>(&definingMap), RTLD_DL_LINKMAP) != 0 &&
                   definingMap == libraryMap;
  if (!own) raise(ErrorNumber::EntryPointNotFound, "entry '" + entry + "' not found in " + library.path.string());
  return address;
}

}  // namespace eq::rt
