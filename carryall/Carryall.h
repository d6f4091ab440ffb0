/* libcarryall.so: the download library that stand-alone packages carry.
 * Four functions, bound by name at run time; 0 or a negative error code. */
#ifndef CARRYALL_CARRYALL_H
#define CARRYALL_CARRYALL_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(CARRYALL_BUILDING)
#define CARRYALL_API __attribute__((visibility("default")))
#else
#define CARRYALL_API
#endif

/* Called over and over while a download runs, so that the caller's window
 * stays alive; the arguments carry nothing. */
typedef int32_t (*CarryallPump)(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                                int32_t, int32_t, int32_t, int32_t, int32_t, int32_t);

CARRYALL_API int32_t StartDownloadSession(const char* model, int32_t reserved);
CARRYALL_API int32_t CloseDownloadSession(const char* model, int32_t reserved);
/* Returns when the download has ended. */
CARRYALL_API int32_t DownloadConfigurationFile(const char* model, int32_t reserved,
                                               const char* configurationPath, CarryallPump pump,
                                               int32_t reserved2);
/* The running download's progress, 0 to 100. */
CARRYALL_API int32_t GetActivityProgress(int32_t* progress);

typedef int32_t (*StartDownloadSessionFn)(const char*, int32_t);
typedef int32_t (*CloseDownloadSessionFn)(const char*, int32_t);
typedef int32_t (*DownloadConfigurationFileFn)(const char*, int32_t, const char*, CarryallPump,
                                               int32_t);
typedef int32_t (*GetActivityProgressFn)(int32_t*);

#ifdef __cplusplus
}
#endif

#endif
