// Pieces shared by the reader, the writer and the parser objects.
#pragma once

#include <string>

#include "Markweave.h"
#include "model/datamanager/IXml.h"

namespace markweave {
class CXmlTree;
// Reads the file at `path`; `parsed`, when given, is that file's tree,
// parsed ahead from its bytes, and the file is not looked at again.
bool ReadConfiguration(const std::string& path, IXmlDataManager* manager, int major,
                       std::string& error, CXmlTree* parsed = nullptr);
bool WriteConfiguration(const std::string& path, IXmlDataManager* manager, const char* generator,
                        std::string& error, bool flushToDisk = true);
// The compiler's system-object names for the model's system objects.
const char* SystemObjectName(int modelObject);
int SystemObjectFromName(const std::string& name);
// The wireless time-out: the model keeps the index of its list entry, the
// file holds minutes. Reading also takes an index (0 to 8), as projects
// saved before held.
int WifiTimeOutMinutes(int index);
int WifiTimeOutIndex(int value);
// The media server's media type: the Escient device's network value 1 is
// the index of its word (0 "Music", 1 "Movies", 2 "Radio", 3 "Pictures");
// null, and -1, for what has no word.
const char* MediaTypeName(int value);
int MediaTypeFromName(const std::string& name);
// Settings' value words compared the way the compiler compares them
// (case ignored), also ignoring blanks, so that "Level 1" and "Level1" match.
bool SameWord(const std::string& a, const std::string& b);
}  // namespace markweave
