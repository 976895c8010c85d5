#ifdef A // x
#if defined(B) && C > 2
#ifndef D
#endif
