/* The C interface of the VastrelNative composition core. */
#ifndef VASTREL_H
#define VASTREL_H

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define VASTREL_EXPORT __attribute__((visibility("default")))
#else
#define VASTREL_EXPORT
#endif

/* Releases a string returned by the core. Null is ignored. */
VASTREL_EXPORT void vastrel_free(char* text);

#ifdef __cplusplus
}
#endif

#endif
