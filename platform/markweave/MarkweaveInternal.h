// Pieces shared by the reader, the writer and the parser objects.
#pragma once

#include <string>

#include "Markweave.h"
#include "model/datamanager/IXml.h"

namespace markweave {
bool ReadConfiguration(const std::string& path, IXmlDataManager* manager, int major,
                       std::string& error);
bool WriteConfiguration(const std::string& path, IXmlDataManager* manager, const char* generator,
                        std::string& error, bool flushToDisk = true);
// The compiler's system-object names for the model's system objects.
const char* SystemObjectName(int modelObject);
int SystemObjectFromName(const std::string& name);
}  // namespace markweave
