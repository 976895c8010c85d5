#pragma once

/// The toolkit's diagnostic print: formats like printf into a 1024-byte buffer
/// (longer output is cut to 1023 characters) and writes it to standard error.
/// No newline is added.
void MOXTErrorOutputDebug(const char* fmt, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;
