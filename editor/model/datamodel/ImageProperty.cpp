/*
 * Ties one use of a picture to its transparency and file name, and moves the picture between its
 * file and the data manager. While m_owned is true the property must delete the source itself;
 * once the manager has taken it, the pointer is only borrowed. PrepareSave has to run before
 * SaveImage, because it makes the name from which ResolvePath builds the target. LoadImage
 * likewise needs the name that ResolveAfterLoad clears.
 */
#include "ImageProperty.h"

#include <cctype>
#include <sstream>

#include "ImageSource.h"
#include "logbrook/Logbrook.h"
#include "model/datamanager/DataManager.h"

CImageProperty::~CImageProperty() {
  if (m_manager) m_manager->RemoveImageId(this);
  if (m_owned) delete m_source;
}

void CImageProperty::PrepareSave() {
  if (m_source && m_source->IsValid()) {
    int type = m_source->GetImageType();
    // The extension has to agree with SaveImageWithReason, which converts whatever is neither BMP
    // nor PNG. A JPEG with id 12 is therefore named .\Bitmaps\Bitmap_id12.bmp. A GIF gets the same
    // ending but keeps its transparency kind below, since its transparent colour survives as
    // alpha.
    m_fileName =
        StrFormat(".\\Bitmaps\\Bitmap_id%d.", m_id) + (type == IMAGETYPE_PNG ? "png" : "bmp");
    if ((type == IMAGETYPE_BMP || type == IMAGETYPE_JPEG) &&
        m_transparency.kind == TRANSPARENCY_BITMAP)
      m_transparency.kind = TRANSPARENCY_NONE;
  } else {
    m_fileName.clear();
  }
}

void CImageProperty::ResolveAfterLoad() {
  m_used = true;
  m_fileName.clear();
}

// Example: .\Bitmaps\Bitmap_id12.bmp gets forward slashes, loses its leading ./ and is appended to
// the loaded folder. An empty name counts as absolute and so yields no path.
std::filesystem::path CImageProperty::ResolvePath() const {
  std::string name = m_fileName;
  for (char& c : name)
    if (c == '\\') c = '/';
  if (name.rfind("./", 0) == 0) name.erase(0, 2);
  bool absolute = name.empty() || name[0] == '/' || (name.size() >= 2 && name[1] == ':');
  bool escapes = false;
  std::stringstream parts(name);
  std::string part;
  std::filesystem::path relative;
  while (std::getline(parts, part, '/')) {
    // One such part refuses the whole name, even where the path would end up inside the folder
    // again.
    if (part == "..") escapes = true;
    if (part.empty() || part == ".") continue;
    relative /= part;
  }
  if (absolute || escapes || relative.empty()) {
    KP_LOG(4, "CImageProperty::LoadImage",
           "Image file name \"" + m_fileName + "\" leaves the project folder");
    return {};
  }
  std::string folder = m_manager ? m_manager->GetLoadedFolder() : std::string();
  return std::filesystem::path(folder) / relative;
}

bool CImageProperty::LoadImage() {
  // Never load into data that the root shares with other uses.
  if (!m_source || !m_owned) {
    m_source = new CImageSource();
    m_owned = true;
  }
  std::filesystem::path path = ResolvePath();
  bool ok = !path.empty() && m_source->LoadFromFile(path);
  // Copied now because the failure branch deletes the source that holds the text.
  m_loadError = ok || path.empty() ? std::string() : m_source->GetLoadError();
  if (ok) {
    if (m_manager) {
      // The root now owns it, or deleted it in favour of an equal one.
      m_source = m_manager->AddImageSource(m_source);
      m_owned = false;
    }
  } else {
    if (m_owned) delete m_source;
    // A failed load leaves no picture at all, not the one held before.
    m_source = nullptr;
    m_owned = false;
  }
  return ok;
}

bool CImageProperty::SaveImage() {
  std::string why;
  return SaveImageWithReason(why);
}

bool CImageProperty::SaveImageWithReason(std::string& why) {
  why.clear();
  // Having no picture to write counts as success.
  if (!m_source) return true;
  std::filesystem::path path = ResolvePath();
  if (path.empty()) {
    why = "its file name \"" + m_fileName + "\" leaves the project folder";
    return false;
  }
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  // The error code decides, since create_directories also returns false when the folder already
  // exists.
  if (ec) {
    why = "the folder " + path.parent_path().string() + " cannot be made: " + ec.message();
    return false;
  }
  int type = m_source->GetImageType();
  const bool convert = type != IMAGETYPE_BMP && type != IMAGETYPE_PNG;
  if (m_source->SaveToFile(path, convert)) return true;
  const tagDimension size = m_source->GetSize();
  std::string kind = m_source->GetTypeExtension();
  for (char& c : kind) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  why = StrFormat("the %s picture of %d x %d pixels ", kind.empty() ? "unknown" : kind.c_str(),
                  size.width, size.height) +
        (convert ? "could not be converted to BMP" : "could not be stored as " + path.string());
  return false;
}

CImageProperty& CImageProperty::operator=(const CImageProperty& other) {
  // Without this test an owned source would be deleted below and then taken over again as a
  // dangling pointer.
  if (&other == this) return *this;
  m_transparency = other.m_transparency;
  if (other.m_source) {
    // Without a manager the property fills a source of its own. Under the same manager both share
    // one pointer, and a different manager is asked for its own copy. The file name is not carried
    // over.
    if (!m_manager) {
      if (!m_source || !m_owned) {
        m_source = new CImageSource();
        m_owned = true;
      }
      m_source->CopyFrom(*other.m_source);
    } else if (m_manager == other.m_manager) {
      if (m_owned) delete m_source;
      m_owned = false;
      m_source = other.m_source;
    } else {
      if (m_owned) delete m_source;
      m_owned = false;
      m_source = m_manager->AddImageSourceCopy(other.m_source);
    }
  } else {
    if (m_owned) delete m_source;
    m_owned = false;
    m_source = nullptr;
  }
  return *this;
}

bool CImageProperty::IsEqual(const CImageProperty& other) const {
  // Sources are compared by address, so equal pictures held in two separate sources count as
  // different.
  return m_transparency == other.m_transparency && m_source == other.m_source;
}

std::string CImageProperty::Dump() {
  std::string s = "IMAGE PROPERTY\r\n" + CDataObject::Dump();
  s += StrFormat("File Name\t\t: %s\r\n", m_fileName.c_str());
  s += "Is Image Owned\t\t: ";
  s += BoolText(m_owned);
  s += StrFormat("Transparency Type\t\t: %s\r\n", TransparencyName(m_transparency.kind));
  s += StrFormat("Transparency Color\t\t: %s\r\n", m_transparency.color.ToString().c_str());
  s += StrFormat("Trnasparency Index\t\t: %d\r\n", m_transparency.index);
  s += StrFormat("Transparency Pixel Pos.\t: %s\r\n", m_transparency.pixel.ToString().c_str());
  s += "Obj addr of Image Source\t: ";
  s += m_source ? "Valid\r\n" : "NULL\r\n";
  return s + "\r\n";
}
