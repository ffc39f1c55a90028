#pragma once

// CORVANE_TEST_SANITIZED is 1 in a program built with AddressSanitizer or ThreadSanitizer, whose runtimes own the
// heap, the locks and their own system calls: GCC says so with __SANITIZE_ADDRESS__ and __SANITIZE_THREAD__, clang
// only through __has_feature.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define CORVANE_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define CORVANE_TEST_SANITIZED 1
#endif
#endif
#ifndef CORVANE_TEST_SANITIZED
#define CORVANE_TEST_SANITIZED 0
#endif
