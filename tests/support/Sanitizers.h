#pragma once

// ZELVORA_ASAN is defined in a build with AddressSanitizer, whose shadow memory swamps the
// resident size and the address space that memory tests measure.

#if defined(__SANITIZE_ADDRESS__)
#define ZELVORA_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZELVORA_ASAN 1
#endif
#endif
