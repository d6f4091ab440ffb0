// What the document's files share: the reader and writer of a product's
// configuration version.
#pragma once

#include <memory>

#include "markweave/Markweave.h"

namespace editordoc {

inline std::unique_ptr<CXmlParser> MakeParser(int major, int minor) {
  return CXmlParserFactory().CreateXmlParser(major, minor);
}

}  // namespace editordoc
