#pragma once

// Each program decides how its large blocks are allocated (the window faults them in side by
// side, the command line advises huge pages). ZELVORA_REPLACE_NEW_AND_DELETE(allocate), written
// once at namespace scope in the file of a program's allocator, replaces every form of operator
// new with `allocate` (a function that takes a size and returns a block of std::malloc's, or
// throws std::bad_alloc) and every form of operator delete with std::free, so that no block is
// allocated one way and freed another (a sanitizer's own nothrow form, say, with this free).

#include <cstddef>
#include <cstdlib>
#include <new>

#define ZELVORA_REPLACE_NEW_AND_DELETE(allocate)                           \
  void* operator new(std::size_t size) {                                   \
    return allocate(size);                                                 \
  }                                                                        \
  void* operator new[](std::size_t size) {                                 \
    return allocate(size);                                                 \
  }                                                                        \
  void* operator new(std::size_t size, const std::nothrow_t&) noexcept {   \
    try {                                                                  \
      return allocate(size);                                               \
    } catch (...) {                                                        \
      return nullptr;                                                      \
    }                                                                      \
  }                                                                        \
  void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { \
    try {                                                                  \
      return allocate(size);                                               \
    } catch (...) {                                                        \
      return nullptr;                                                      \
    }                                                                      \
  }                                                                        \
  void operator delete(void* block) noexcept {                             \
    std::free(block);                                                      \
  }                                                                        \
  void operator delete[](void* block) noexcept {                           \
    std::free(block);                                                      \
  }                                                                        \
  void operator delete(void* block, std::size_t) noexcept {                \
    std::free(block);                                                      \
  }                                                                        \
  void operator delete[](void* block, std::size_t) noexcept {              \
    std::free(block);                                                      \
  }                                                                        \
  void operator delete(void* block, const std::nothrow_t&) noexcept {      \
    std::free(block);                                                      \
  }                                                                        \
  void operator delete[](void* block, const std::nothrow_t&) noexcept {    \
    std::free(block);                                                      \
  }
