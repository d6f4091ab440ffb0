// One use of an image in a configuration: the image data with the
// transparency the remote applies and the file name it travels under.
#pragma once

#include <filesystem>

#include "model/datamanager/IXml.h"

class CImageSource;

class CImageProperty : public CDataProperty, public IXmlImage {
 public:
  explicit CImageProperty(CDataManager* manager) : CDataProperty(manager) {}
  ~CImageProperty() override;

  int GetId() override { return m_id; }
  void SetFileName(const char* name) override { m_fileName = name ? name : ""; }
  void SetTransparencyType(const int& kind) override { m_transparency.kind = kind; }
  void SetTransparencyColor(const tagColor& color) override { m_transparency.color = color; }
  void SetTransparencyIndex(int index) override { m_transparency.index = index > 15 ? 15 : index; }
  std::string GetFileName() override { return m_fileName; }
  int GetTransparencyType() override { return m_transparency.kind; }
  tagColor GetTransparencyColor() override { return m_transparency.color; }
  int GetTransparencyIndex() override { return m_transparency.index; }

  void PrepareSave() override;
  std::string Dump() override;
  void ResolveAfterLoad() override;

  virtual void SetUsed(bool used) { m_used = used; }
  virtual tagTransparency GetTransparency() const { return m_transparency; }
  virtual void SetTransparency(const tagTransparency& t) { m_transparency = t; }
  virtual bool LoadImage();
  virtual bool SaveImage();
  // The same; on failure why names the cause.
  bool SaveImageWithReason(std::string& why);
  virtual CImageSource* GetImageSource() const { return m_source; }
  virtual void SetImageSource(CImageSource* source) { m_source = source; }
  virtual CImageProperty& operator=(const CImageProperty& other);
  virtual bool IsEqual(const CImageProperty& other) const;
  virtual bool IsNotEqual(const CImageProperty& other) const { return !IsEqual(other); }

  bool IsOwned() const { return m_owned; }
  // The file of the image inside the configuration's folder, or an empty
  // path (with a log line) when the name leaves that folder.
  std::filesystem::path ResolvePath() const;
  // Why the last LoadImage failed (empty when the file was not reached).
  const std::string& GetLoadError() const { return m_loadError; }

 private:
  std::string m_fileName;
  bool m_owned = false;
  std::string m_loadError;
  tagTransparency m_transparency;
  CImageSource* m_source = nullptr;
};
