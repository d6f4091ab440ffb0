// Image files come from project folders and the gallery: any bytes must be
// judged without reading outside them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "model/datamodel/ImageSource.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> bytes(data, data + size);
  CImageSource source;
  if (source.LoadFromBytes(bytes)) {
    (void)source.GetSize();
    CImageSource copy;
    copy.CopyFrom(source);
    (void)copy.IsEqual(source);
    // Whatever loads must also be writable, as BMP where the project file
    // needs it.
    std::vector<std::uint8_t> out;
    std::string reason;
    if (!source.GetFileBytes(true, out, reason) || out.empty()) std::abort();
    CImageSource back;
    if (!back.LoadFromBytes(out)) std::abort();
  }
  (void)CImageSource::ConvertBmp16To24(bytes);
  return 0;
}
