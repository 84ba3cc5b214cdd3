#pragma once
// Whether this test code is built with AddressSanitizer: GCC says so with
// __SANITIZE_ADDRESS__, clang only through __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define GEMVANE_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GEMVANE_TEST_ASAN 1
#endif
#endif
#ifndef GEMVANE_TEST_ASAN
#define GEMVANE_TEST_ASAN 0
#endif
