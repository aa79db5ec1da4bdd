// The byte store of pictures. Its allocator leaves new bytes as they are, so a picture of tens of
// megabytes is not zeroed on one thread first: whoever makes one either writes every byte (a
// decoder, a resize, a copy) or clears it in parallel bands, which also spreads the first touch
// of its pages over the cores.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace vt {

// Stores of this many bytes and more are mapped on their own, in large pages where the system
// has them (see the .cc); below it, the heap's own reuse is cheaper.
inline constexpr std::size_t kOwnMappingBytes = std::size_t{4} << 20;

void* allocate_pixel_bytes(std::size_t bytes);
void free_pixel_bytes(void* p, std::size_t bytes) noexcept;

template <class T>
struct UninitialisedAllocator {
  using value_type = T;

  UninitialisedAllocator() = default;
  template <class U>
  UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept {}

  T* allocate(std::size_t n) {
    if (n > std::size_t(-1) / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T*>(allocate_pixel_bytes(n * sizeof(T)));
  }
  void deallocate(T* p, std::size_t n) noexcept { free_pixel_bytes(p, n * sizeof(T)); }

  // Made without a value: left as it is.
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }

  template <class U>
  friend bool operator==(const UninitialisedAllocator&, const UninitialisedAllocator<U>&) {
    return true;
  }
};

// Unoptimised builds (debug, sanitizers) would construct every byte one call at a time, many
// times slower than clearing them: there the store is a plain vector.
#if defined(__OPTIMIZE__)
using PixelBytes = std::vector<std::uint8_t, UninitialisedAllocator<std::uint8_t>>;
#else
using PixelBytes = std::vector<std::uint8_t>;
#endif

}  // namespace vt
