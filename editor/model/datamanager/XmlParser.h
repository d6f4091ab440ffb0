// The XML library's parser as the configuration sees it: one object per XML
// version, made by the library's factory, that drives the builder interface
// while reading and the getters while writing. The model links no XML code;
// it only calls through this interface.
#pragma once

#include <string>

class IXmlDataManager;

class CXmlParser {
 public:
  virtual ~CXmlParser() = default;
  // Builds the whole configuration through the manager before it returns;
  // false when the file cannot be read or does not fit the version.
  virtual bool Read(const std::string& path, IXmlDataManager* manager) = 0;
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
