#include "render/image/pixel_bytes.h"

#include <cstdlib>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace vt {

namespace {

constexpr std::size_t kBigPage = std::size_t{2} << 20;

std::size_t mapped_size(std::size_t bytes) { return (bytes + kBigPage - 1) & ~(kBigPage - 1); }

}  // namespace

void* allocate_pixel_bytes(std::size_t bytes) {
#if defined(__linux__)
  if (bytes >= kOwnMappingBytes) {
    // A picture of tens of megabytes in 4 KiB pages costs a fault per page when first written
    // and as much again to unmap: on a virtual machine that was most of a render's system time.
    // Aligned to 2 MiB and marked, its pages come as transparent huge pages where the system
    // allows them (a fraction of the faults), and as plain pages where it does not.
    const std::size_t size = mapped_size(bytes);
    void* raw = mmap(nullptr, size + kBigPage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                     -1, 0);
    if (raw == MAP_FAILED) throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (start + kBigPage - 1) & ~(std::uintptr_t{kBigPage} - 1);
    if (aligned > start) munmap(raw, aligned - start);
    const std::uintptr_t end = start + size + kBigPage;
    if (end > aligned + size) munmap(reinterpret_cast<void*>(aligned + size), end - aligned - size);
    void* p = reinterpret_cast<void*>(aligned);
    madvise(p, size, MADV_HUGEPAGE);
    return p;
  }
#endif
  return ::operator new(bytes);
}

void free_pixel_bytes(void* p, std::size_t bytes) noexcept {
  if (p == nullptr) return;
#if defined(__linux__)
  if (bytes >= kOwnMappingBytes) {
    munmap(p, mapped_size(bytes));
    return;
  }
#endif
  ::operator delete(p, bytes);
}

}  // namespace vt
