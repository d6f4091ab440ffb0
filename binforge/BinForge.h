/* BinForge: the binary configuration compiler (libbinforge.so).
 *
 * Compiles an XML configuration ("ConfigurationFile") into the remote's binary
 * configuration file. One process-wide last error text and progress value;
 * compiles are run one at a time (a second caller waits for the first).
 */
#ifndef BINFORGE_BINFORGE_H
#define BINFORGE_BINFORGE_H

#ifndef __cplusplus
#include <stdbool.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

#if defined(BINFORGE_BUILDING)
#define BINFORGE_API __attribute__((visibility("default")))
#else
#define BINFORGE_API
#endif

/* Compiles xmlPath into outputPath for the product ("VLN6200", "VLN6100" or
 * "TX1400", case ignored). With dumpText non-zero a text dump of the records is
 * written beside the output. True when the output file was written; otherwise
 * BinForge_GetError tells why and no output file was created or changed. */
BINFORGE_API bool BinForge(const char* xmlPath, const char* outputPath, const char* productId,
                           int dumpText);

/* A copy of the last error text (empty after a successful compile), to be
 * released with BinForge_FreeText. Never null unless memory runs out. */
BINFORGE_API char* BinForge_GetError(void);

/* A copy of what the last successful compile left out of the binary, to be
 * released with BinForge_FreeText: one line (ended by a newline) per picture
 * that could not be converted and per IR code that gives no signal, each
 * naming it and the reason; empty when nothing was left out. Nothing in the
 * binary refers to a picture left out. */
BINFORGE_API char* BinForge_GetOmissions(void);

/* Releases a text handed out by this library. Null is allowed. */
BINFORGE_API void BinForge_FreeText(char* text);

/* Progress of the compile in progress, 0 to 100; 0 when none runs. Safe to call
 * from any thread at any time. */
BINFORGE_API int BinForge_GetProgress(void);

#ifdef __cplusplus
}
#endif

#endif
