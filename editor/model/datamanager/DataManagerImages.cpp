// Image sources (the picture data, shared and kept once) and image uses
// (a source with a transparency, what elements name and the writer saves).
#include "DataManager.h"
#include "model/datamodel/ImageProperty.h"
#include "model/datamodel/ImageSource.h"

// ---------------------------------------------------------------- images

CImageSource* CDataManager::AddImageSource(CImageSource* source) {
  if (!source) return nullptr;
  // The index exists only while EliminateDuplicateImages runs. Different pictures may share a
  // hash, so IsEqual still decides.
  if (m_sourceIndex) {
    auto range = m_sourceIndex->equal_range(source->GetHash());
    for (auto it = range.first; it != range.second; ++it) {
      if (it->second == source) return source;
      if (it->second->IsEqual(*source)) {
        // The caller hands over its source: a twin is freed here, so only the returned pointer may
        // be used afterwards.
        delete source;
        return it->second;
      }
    }
    m_imageSources.Add(source);
    m_sourceIndex->emplace(source->GetHash(), source);
    return source;
  }
  // Checked by pointer first, as a source already listed would otherwise match itself below and be
  // deleted.
  if (m_imageSources.IndexOf(source) >= 0) return source;
  for (CImageSource* s : m_imageSources) {
    // Size and hash first: a byte comparison only for likely twins.
    if (s->GetBytes().size() == source->GetBytes().size() && s->GetHash() == source->GetHash() &&
        s->IsEqual(*source)) {
      delete source;
      return s;
    }
  }
  m_imageSources.Add(source);
  return source;
}

CImageSource* CDataManager::AddImageSourceCopy(const CImageSource* source) {
  if (!source) return nullptr;
  auto* copy = new CImageSource();
  // The caller keeps its own source; only the copy is handed over.
  copy->CopyFrom(*source);
  return AddImageSource(copy);
}

CImageProperty* CDataManager::AddImageUse(CImageSource* source,
                                          const tagTransparency& transparency) {
  // This index exists only during PrepareSave; at other times the whole list is searched.
  if (m_useIndex) {
    for (CImageProperty* p : (*m_useIndex)[source]) {
      if (p->GetTransparency() == transparency) {
        // Compact deletes uses without this mark.
        p->SetUsed(true);
        return p;
      }
    }
  } else {
    for (CImageProperty* p : m_imageProperties) {
      if (p->GetImageSource() == source && p->GetTransparency() == transparency) {
        p->SetUsed(true);
        return p;
      }
    }
  }
  // One source with two transparencies gets two uses; asking again for the first transparency
  // returns the first use.
  CImageProperty* p = CreateImageProperty();
  if (!p) return nullptr;
  p->SetImageSource(source);
  p->SetTransparency(transparency);
  p->SetUsed(true);
  m_imageProperties.Add(p);
  if (m_useIndex) (*m_useIndex)[source].push_back(p);
  return p;
}
