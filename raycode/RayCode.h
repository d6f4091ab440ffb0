/* RayCode: the IR code translator library (libraycode.so).
 *
 * Validates IR codes and converts them between their record forms (ECF, HEX,
 * SIF, protected) and their text forms. Plain C exports; one process-wide
 * last error text, so one caller thread at a time.
 *
 * Buffers: every IrData and text buffer belongs to the caller. Output records
 * must offer RAYCODE_OUTPUT_ROOM bytes behind pdata; the library never writes
 * more than that and fails with RAYCODE_ERR_OUTPUT instead. Text buffers of
 * ConvertToString must offer RAYCODE_TEXT_ROOM bytes. Blocks and texts that the
 * library returns as new allocations are released with RayCode_Free.
 */
#ifndef RAYCODE_RAYCODE_H
#define RAYCODE_RAYCODE_H

#include <stdint.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

#if defined(RAYCODE_BUILDING)
#define RAYCODE_API __attribute__((visibility("default")))
#else
#define RAYCODE_API
#endif

/* Format codes (shared with Linkwell's enumIRFormat). */
enum {
    IR_FORMAT_UNKNOWN = 0,
    IR_FORMAT_ECF = 1,
    IR_FORMAT_HEX = 2,
    IR_FORMAT_SIF = 3,
    IR_FORMAT_PROTECTED = 4
};

/* Results of the five conversion exports. */
enum {
    RAYCODE_OK = 0,
    RAYCODE_ERR_INVALID = -1, /* input invalid or of a refused format */
    RAYCODE_ERR_OUTPUT = -8   /* output pointer missing or conversion failed */
};

/* Room the caller gives behind an output record's pdata (the compiler's size). */
#define RAYCODE_OUTPUT_ROOM 32786u
/* Room of a text buffer given to ConvertToString. */
#define RAYCODE_TEXT_ROOM (3u * 65536u + 32u)
/* HEX code block: 4 header words plus at most 512 data words (1032 bytes). */
#define RAYCODE_HEX_MAX_DATA 512u
#define RAYCODE_HEX_BLOCK_WORDS (4u + RAYCODE_HEX_MAX_DATA)
/* Room of the SIF buffer that Hex2SIF fills when called from ConvertToSIF. */
#define RAYCODE_SIF_ROOM 32785u

/* One IR code: format, byte count and the image (caller-owned). */
typedef struct IrData {
    uint16_t format;
    uint16_t len;
    uint8_t* pdata;
} IrData;

/* Tolerance record of the clean-up and frame comparison (16 bytes).
 * Passed in pairs: [0] modulated codes, [1] unmodulated codes (type 0x0100). */
typedef struct IrTolerance {
    int8_t markMin;
    int8_t markMax;
    uint16_t markPercent;
    int8_t pairMin;
    int8_t pairMax;
    uint16_t pairPercent;
    uint8_t spare;
    uint8_t carrierPercent;
    uint8_t reserved[6];
} IrTolerance;

/* Conversions: 0, -1 or -8; last error text set on failure. */
RAYCODE_API int16_t ConvertFromString(const char* text, IrData* out);
RAYCODE_API int16_t ConvertToString(IrData* in, char* text);
RAYCODE_API int16_t ConvertToECF(IrData* in, IrData* out);
RAYCODE_API int16_t ConvertToHEX(IrData* in, IrData* out);
RAYCODE_API int16_t ConvertToSIF(IrData* in, IrData* out);

/* Validation; format 0 is detected and written back into the record. */
RAYCODE_API int16_t GetIRType(IrData* data);  /* format code, 0 when invalid */
RAYCODE_API uint8_t IsValidIRCode(IrData* data); /* 1 valid, 0 invalid */

/* HEX words (4 header words, then 2 x (once + repeat) data words, at most 512)
 * to SIF; *size is the room on entry and the SIF length on exit. 1 / 0. */
RAYCODE_API uint8_t Hex2SIF(const uint16_t* hex, uint8_t* sif, uint16_t* size);
/* SIF bytes to a HEX block of RAYCODE_HEX_BLOCK_WORDS words. 1 / 0. */
RAYCODE_API uint8_t IxuSIF2HEX(const uint8_t* sif, uint8_t len, uint16_t* hex);
/* Finds the repeated part of a once-only timing code in place (block of
 * RAYCODE_HEX_BLOCK_WORDS words); tol points to a pair of records. */
RAYCODE_API bool CleanupIRCmd(uint16_t* hex, const IrTolerance* tol);

RAYCODE_API uint8_t VKQ_IsIRvalid(const char* hexText);
RAYCODE_API uint8_t VKQ_IsSIFvalid(const uint8_t* sif);
/* New SIF block in *sif (release with RayCode_Free), its length in *len. */
RAYCODE_API uint8_t VKQ_IR2SIF(const char* hexText, uint8_t** sif, uint32_t* len);
/* New HEX text (release with RayCode_Free) or NULL. */
RAYCODE_API char* VKQ_SIF2IR(const uint8_t* sif, uint8_t len);
/* New 48-byte block holding the version text (release with RayCode_Free). */
RAYCODE_API bool VKQ_APIVersion(char** version);
/* Copies the version text "2.1.26" with its NUL; always 1. */
RAYCODE_API int16_t VKQ_RequestVKQ_APISoftwareVersion(char* buffer);
/* New copy of the last error text, or NULL when it is empty. */
RAYCODE_API char* VKQ_GetLastError(void);

RAYCODE_API char* ZMT_GetLastError(void); /* always NULL */
RAYCODE_API char* ZMT_GetJobName(void);   /* always NULL */
RAYCODE_API int32_t ZMT_GetProgress(void); /* always 0 */

/* Releases a block or text that an export of this library returned. */
RAYCODE_API void RayCode_Free(void* block);

#ifdef __cplusplus
}
#endif

#endif
