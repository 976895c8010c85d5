#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

/// printf to standard output, then flushes it. Returns the character count.
int printf_flush(const char* format, ...) __attribute__((format(printf, 1, 2)));

/// fprintf to stream; flushes it when it is standard output or standard error.
/// Returns the character count.
int fprintf_flush(FILE* stream, const char* format, ...) __attribute__((format(printf, 2, 3)));

/// Sum of the squared differences of the four bytes of two RGBA8 colours.
uint32_t SQColDist(const unsigned char* colourA, const unsigned char* colourB);

/// Stable bottom-up merge sort of count elements of size bytes at base, using
/// scratch (count x size bytes) as the second buffer. compare follows the usual
/// three-way convention; ties keep their input order.
void moxmergesort(void* base, void* scratch, size_t count, size_t size,
                  int (*compare)(const void*, const void*));
