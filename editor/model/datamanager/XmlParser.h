// The XML library's parser as the configuration sees it: one object per XML
// version, made by the library's factory, that drives the builder interface
// while reading and the getters while writing. The model links no XML code;
// it only calls through this interface.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class IXmlDataManager;

class CXmlParser {
 public:
  virtual ~CXmlParser() = default;
  // Builds the whole configuration through the manager before it returns;
  // false when the file cannot be read or does not fit the version.
  virtual bool Read(const std::string& path, IXmlDataManager* manager) = 0;
  // Fills the buffer with up to `size` next bytes of a file and returns
  // their count: 0 at its end, -1 when it cannot be read.
  using ByteSource = std::function<int(char* buffer, int size)>;
  // Parses the file at `path` from its bytes as they arrive, while the file
  // is still being unpacked, so that the next Read of that same path builds
  // from this parse; that Read does not look at the file again, which may
  // then be gone. True when the parse is kept: only one that succeeded, of
  // a source that ended at 0. A parser that prepares nothing (the default)
  // returns false, and so does one that failed: Read then reads the file.
  // `sizeHint` is the expected length of the file.
  virtual bool Prepare(const std::string& path, std::uint64_t sizeHint, const ByteSource& source) {
    (void)path;
    (void)sizeHint;
    (void)source;
    return false;
  }
  // Writes what the getters deliver; the generator text may be null.
  virtual bool Write(const std::string& path, IXmlDataManager* manager, const char* generator) = 0;
  // Whether Write forces the file to the disk before it replaces the old
  // one (the default). A file written into a work folder and packed into an
  // archive right away needs no flush of its own: the archive is flushed.
  void SetFlushToDisk(bool flush) { m_flushToDisk = flush; }
  bool GetFlushToDisk() const { return m_flushToDisk; }
  // Why the last Read or Write failed (empty after success).
  virtual std::string GetLastError() const { return {}; }

 private:
  bool m_flushToDisk = true;
};
