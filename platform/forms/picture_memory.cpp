// Memory for a whole picture's pixels, mapped with its pages present.
#include "platform/forms/picture_memory.h"

#include <sys/mman.h>

#include <new>
#include <utility>

namespace eq::forms {

PictureMemory::PictureMemory(size_t bytes) : size_(bytes) {
  // A zero-byte request maps nothing and leaves data_ null, so the destructor then skips munmap.
  if (bytes == 0) return;
  // Anonymous mappings come zero-filled; MAP_POPULATE asks for every page to be present now rather
  // than at first touch.
  void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  data_ = static_cast<uint8_t*>(p);
}

// data_ is null for a zero-sized, default-built or moved-from object, which owns nothing to unmap.
PictureMemory::~PictureMemory() {
  if (data_ != nullptr) munmap(data_, size_);
}

// The source is left null and zero-sized, so its destructor unmaps nothing.
PictureMemory::PictureMemory(PictureMemory&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

// The self-move check keeps the object from unmapping its own pages and then holding them.
PictureMemory& PictureMemory::operator=(PictureMemory&& other) noexcept {
  if (this != &other) {
    if (data_ != nullptr) munmap(data_, size_);
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

}  // namespace eq::forms
