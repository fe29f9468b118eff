// Memory for a whole picture's pixels, mapped with its pages present.
#ifndef EQCHARTS_PLATFORM_FORMS_PICTURE_MEMORY_H
#define EQCHARTS_PLATFORM_FORMS_PICTURE_MEMORY_H

#include <cstddef>
#include <cstdint>

namespace eq::forms {

/// Zero-filled memory for the pixels of a whole picture, mapped with all its
/// pages present. A picture is written whole right away, and taking its pages
/// one fault at a time on first write costs far more than mapping them in one
/// go: in a virtual machine a fault can cost ten microseconds, and an 800 x 600
/// picture has 469 pages. Internal to the forms folder.
class PictureMemory {
 public:
  PictureMemory() = default;
  /// Throws std::bad_alloc when the memory cannot be mapped.
  explicit PictureMemory(size_t bytes);
  ~PictureMemory();
  PictureMemory(PictureMemory&& other) noexcept;
  PictureMemory& operator=(PictureMemory&& other) noexcept;
  PictureMemory(const PictureMemory&) = delete;
  PictureMemory& operator=(const PictureMemory&) = delete;

  uint8_t* data() const { return data_; }
  size_t size() const { return size_; }

 private:
  uint8_t* data_ = nullptr;
  size_t size_ = 0;
};

}  // namespace eq::forms

#endif
