/*
 * KdxPort: turns configuration files of earlier remote generations (".qvf")
 * into the XML configuration in three dialects.
 *
 * One conversion runs at a time in a process. Texts handed out by
 * ZMT_GetLastError and ZMT_GetJobName are new allocations that the caller
 * releases with KdxPort_Free.
 */
#ifndef KDXPORT_KDXPORT_H
#define KDXPORT_KDXPORT_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(KDXPORT_BUILD)
#define KDXPORT_API __attribute__((visibility("default")))
#else
#define KDXPORT_API
#endif

/* Conversions: 1 on success, 0 on failure (text in ZMT_GetLastError). */
KDXPORT_API uint8_t ZMT_QVF2XML_V_1_0(const char* source, const char* target);
KDXPORT_API uint8_t ZMT_QVF2XML_V_2_0(const char* source, const char* target, const char* model);
KDXPORT_API uint8_t ZMT_QVF2XML_V_3_0(const char* source, const char* target, const char* model);
/* Writing the legacy format is not offered: always 0, job state untouched. */
KDXPORT_API uint8_t ZMT_XML2QVF(const char* source, const char* target);

/* Copies of the job state texts, NULL when empty; free with KdxPort_Free. */
KDXPORT_API char* ZMT_GetLastError(void);
KDXPORT_API char* ZMT_GetJobName(void);
KDXPORT_API int32_t ZMT_GetProgress(void);
/* Why the last conversion failed (file and the system's reason), for the
 * caller's message log; NULL when no step knew more. The last error text
 * stays exactly the library's string. Free with KdxPort_Free. */
KDXPORT_API char* KdxPort_GetLastReason(void);

KDXPORT_API void KdxPort_Free(char* text);

#ifdef __cplusplus
}
#endif

#endif
