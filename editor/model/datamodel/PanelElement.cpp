/*
 * Implements the two item kinds that show images: a panel with at most one, and a status field
 * with a list. With a data manager, images are shared by reference count and an element only
 * releases its use; without one, the element also deletes the image itself. ImageFor picks between
 * sharing and copying when elements are copied. For saving, PrepareSave registers each image with
 * its transparency and notes the resulting id; ResolveAfterLoad goes the other way and then
 * discards the ids.
 */
#include "PanelElement.h"

#include "DragPayload.h"
#include "ImageProperty.h"
#include "ImageSource.h"
#include "PageElement.h"
#include "logbrook/Logbrook.h"
#include "model/datamanager/DataFactory.h"
#include "model/datamanager/DataManager.h"
#include "model/strings/StringTable.h"

namespace {

// Items support only no transparency or the bitmap's own. Any other kind is replaced by a default
// value, so its color, index and pixel are lost as well.
tagTransparency ItemTransparency(const tagTransparency& t) {
  if (t.kind == TRANSPARENCY_NONE || t.kind == TRANSPARENCY_BITMAP) return t;
  return tagTransparency{};
}

std::string TransparencyLines(const tagTransparency& t) {
  std::string s = StrFormat("Transparency Type\t\t: %s\r\n", TransparencyName(t.kind));
  s += StrFormat("Transparency Color\t\t: %s\r\n", t.color.ToString().c_str());
  s += StrFormat("Trnasparency Index\t\t: %d\r\n", t.index);
  s += StrFormat("Transparency Pixel Pos.\t: %s\r\n", t.pixel.ToString().c_str());
  return s;
}

// An image for this configuration: shared within it, otherwise copied in.
CImageSource* ImageFor(CDataManager* own, CImageSource* theirs, CDataManager* theirManager) {
  if (!theirs) return nullptr;
  // Both elements live in the same configuration, so the very same object is returned. No
  // reference is added here; callers do that themselves.
  if (own && own == theirManager) return theirs;
  if (own) {
    auto* copy = new CImageSource();
    copy->CopyFrom(*theirs);
    // The result of AddImageSource must be used from here on, not the local pointer, as the
    // manager decides which object represents the image.
    return own->AddImageSource(copy);
  }
  auto* copy = new CImageSource();
  copy->CopyFrom(*theirs);
  // Without a manager the caller owns this copy and has to delete it, as DropImage and DropImages
  // do.
  return copy;
}

}  // namespace

// ---------------------------------------------------------------- panel

CPanelElement::CPanelElement(CDataManager* manager) : CItemElement(manager) {
  m_transparency.kind = TRANSPARENCY_BITMAP;
}

CPanelElement::~CPanelElement() {
  if (m_manager) m_manager->RemovePanelId(this);
  DropImage();
}

// Gives up the panel's one reference. The object is deleted only without a manager, because then
// nobody else looks after it. Calling it with no image does nothing.
void CPanelElement::DropImage() {
  if (!m_image) return;
  m_image->Release();
  if (!m_manager) delete m_image;
  m_image = nullptr;
}

// Copies only the three color parts and leaves alpha alone, since alpha 0 is how a panel records
// "no fill". Changing the color therefore does not switch filling back on.
void CPanelElement::SetBackgroundColor(const tagColor& c) {
  m_backColor.red = c.red;
  m_backColor.green = c.green;
  m_backColor.blue = c.blue;
}

// A valid image dictates the size; the stored dimension counts only without one.
tagDimension CPanelElement::GetDimension() {
  if (m_image && m_image->IsValid()) return m_image->GetSize();
  return m_dimension;
}

void CPanelElement::PrepareSave() {
  if (m_deleted) return;
  // Reset first, so a panel that lost its image does not save the id of an earlier run.
  m_imageXmlId = 0;
  if (m_manager && m_image)
    if (CImageProperty* p = m_manager->AddImageUse(m_image, m_transparency))
      m_imageXmlId = p->GetObjectId();
}

// Turns the saved image id back into a counted pointer. Without a manager or a matching property,
// the present image and transparency stay as they are.
void CPanelElement::ResolveAfterLoad() {
  m_used = true;
  if (CImageProperty* p = m_manager ? m_manager->FindImage(m_imageXmlId) : nullptr) {
    // An image already held is left alone; dropping and taking it again would be needless and
    // could free it in between.
    if (p->GetImageSource() && p->GetImageSource()->IsValid() && p->GetImageSource() != m_image) {
      DropImage();
      m_image = p->GetImageSource();
      m_image->AddRef();
    }
    // Transparency belongs to the saved property, so it is taken over even if the image itself is
    // unusable.
    SetTransparency(p->GetTransparency());
  }
  if (m_image) m_dimension = m_image->GetSize();
  m_imageXmlId = 0;
}

// Panels on these two brand page types are fixed and give no payload. Control is tested before
// shift, so holding both copies the panel instead of carrying only its appearance.
std::unique_ptr<CDragPayload> CPanelElement::GetDragObject(const tagKeyModifiers& mod) {
  int t = ParentPageType();
  if (t == PAGETYPE_ESCIENT || t == PAGETYPE_LUTRON) return nullptr;
  auto payload = std::make_unique<CDragPayload>();
  payload->elements.push_back(this);
  payload->code = mod.control ? DRAG_COPY_PANEL
                  : mod.shift ? DRAG_PANEL_APPEARANCE
                              : DRAG_MOVE_PANEL;
  return payload;
}

// A panel accepts nothing but another panel's appearance; whole items are dropped on the page.
bool CPanelElement::CanDrop(const CDragPayload* payload) const {
  int t = ParentPageType();
  if (!payload || t == PAGETYPE_ESCIENT || t == PAGETYPE_LUTRON) return false;
  return payload->code == DRAG_PANEL_APPEARANCE;
}

CItemElement* CPanelElement::Clone(CDataManager* target, CSubstitutionTable* table) {
  CPanelElement* p =
      target ? target->CreatePanel() : CDataFactory::GetInstance()->CreatePanel(nullptr);
  if (!p) return nullptr;
  // CopyFrom clears the pointer again at its end, so the table is attached only while the copy is
  // made.
  p->SetSubstitutionTable(table);
  p->CopyFrom(*this);
  return p;
}

void CPanelElement::SetTransparency(const tagTransparency& t) {
  m_transparency = ItemTransparency(t);
}

// Takes a copy of the source, so the caller keeps its own object. A null or invalid source leaves
// the panel without an image but with its last dimension.
void CPanelElement::SetImage(CImageSource* source) {
  // Has to come before DropImage, which could otherwise delete the very object about to be copied.
  if (source == m_image) return;
  DropImage();
  if (!source || !source->IsValid()) return;
  if (m_manager) {
    m_image = m_manager->AddImageSourceCopy(source);
  } else {
    m_image = new CImageSource();
    m_image->CopyFrom(*source);
  }
  if (m_image) {
    m_image->AddRef();
    m_dimension = m_image->GetSize();
  }
}

// Unlike SetImage, uses the given object itself. Without a manager, DropImage will later delete
// it, so ownership then passes to the panel.
void CPanelElement::AttachImage(CImageSource* source) {
  if (source == m_image) return;
  DropImage();
  if (source && source->IsValid()) {
    m_image = source;
    m_image->AddRef();
    m_dimension = m_image->GetSize();
  }
}

// Copies appearance, script and image, but not the parent page or group; the caller places the
// copy.
void CPanelElement::CopyFrom(CPanelElement& o) {
  if (&o == this) return;
  m_label = o.m_label;
  m_script = o.m_script;
  m_systemObject = o.m_systemObject;
  SetTransparency(o.m_transparency);
  m_alignment = o.m_alignment;
  m_position = o.m_position;
  m_dimension = o.m_dimension;
  m_textColor = o.m_textColor;
  SetBackgroundColor(o.m_backColor);
  // Needed because SetBackgroundColor does not carry alpha over: a source with alpha 0 sets no
  // fill here, and any other alpha clears it.
  SetNoFill(o.m_backColor.alpha == 0);
  m_font = o.m_font;
  m_gid = o.m_gid;
  if (m_manager) {
    // Gives the same object within one configuration, a copy from another, and null if the source
    // has no image, which also clears this panel's.
    CImageSource* next = ImageFor(m_manager, o.m_image, o.m_manager);
    if (m_image) m_image->Release();
    m_image = next;
    if (m_image) m_image->AddRef();
  } else if (!o.m_image) {
    DropImage();
  } else if (m_image) {
    // Both have an image and there is no manager, so the contents are overwritten in place and the
    // reference already held stays valid.
    m_image->CopyFrom(*o.m_image);
  } else {
    m_image = ImageFor(nullptr, o.m_image, o.m_manager);
    m_image->AddRef();
  }
  m_substitution = nullptr;
}

std::string CPanelElement::Dump() {
  std::string s = "PANEL\r\n" + CItemElement::Dump();
  s += StrFormat("User Defined Label\t\t: %s\r\n", m_label.c_str());
  s += StrFormat("System Object Configured\t: %s\r\n", SystemObjectName(m_systemObject));
  s += TransparencyLines(m_transparency);
  s += StrFormat("Text Alignment\t\t: %s\r\n", m_alignment.ToString().c_str());
  s += StrFormat("Position\t\t\t: %s\r\n", m_position.ToString().c_str());
  s += StrFormat("Dimension\t\t: %s\r\n", m_dimension.ToString().c_str());
  s += StrFormat("Text Color\t\t: %s\r\n", m_textColor.ToString().c_str());
  s += StrFormat("Background Color\t\t: %s\r\n", m_backColor.ToString().c_str());
  s += std::string("No Fill\t\t\t: ") + (m_backColor.alpha == 0 ? "TRUE\r\n" : "FALSE\r\n");
  s += StrFormat("Font\t\t\t: %s\r\n", m_font.ToString().c_str());
  s += StrFormat("GID (Special Action)\t: %s\r\n", GidName(m_gid.gid));
  // Usually 0 outside of saving and loading, even if the panel has an image.
  s += StrFormat("XML ID of Image Property\t: %d\r\n", m_imageXmlId);
  s += std::string("Obj address of Image Src\t: ") + (m_image ? "Valid\r\n" : "NULL\r\n");
  return s + "\r\n";
}

// ---------------------------------------------------------------- status field

CStatusFieldElement::CStatusFieldElement(CDataManager* manager) : CItemElement(manager) {
  m_transparency.kind = TRANSPARENCY_BITMAP;
}

CStatusFieldElement::~CStatusFieldElement() {
  if (m_manager) m_manager->RemoveStatusFieldId(this);
  DropImages();
}

// Releases once per list entry, so each entry must have been given its own AddRef. The list is
// cleared last, since the loop still walks it.
void CStatusFieldElement::DropImages() {
  for (CImageSource* s : m_images) {
    s->Release();
    if (!m_manager) delete s;
  }
  m_images.RemoveAll();
}

// The first image sets the size for the whole field; later images do not influence it.
tagDimension CStatusFieldElement::GetDimension() {
  CImageSource* first = m_images.GetAt(0);
  if (first) return first->GetSize();
  return m_dimension;
}

int CStatusFieldElement::GetImage(int index) {
  // Bounds are checked against the same list GetImageCount counts.
  if (index < 0 || index >= GetImageCount()) return -1;
  // The ids exist only from PrepareSave onward or before ResolveAfterLoad, so at other times there
  // is nothing to return.
  return m_imageXmlIds[static_cast<std::size_t>(index)];
}

void CStatusFieldElement::PrepareSave() {
  if (m_deleted) return;
  // Cleared first, so saving twice does not list the images twice. An image that gets no property
  // is left out, and later ids move up by one.
  m_imageXmlIds.clear();
  if (!m_manager) return;
  for (CImageSource* s : m_images)
    if (CImageProperty* p = m_manager->AddImageUse(s, m_transparency))
      m_imageXmlIds.push_back(p->GetObjectId());
}

// Rebuilds the image list from the saved ids in their order. Ids that find nothing are skipped, so
// the list may end up shorter than the id list.
void CStatusFieldElement::ResolveAfterLoad() {
  m_used = true;
  DropImages();
  CImageProperty* first = nullptr;
  for (std::size_t i = 0; i < m_imageXmlIds.size(); ++i) {
    CImageProperty* p = m_manager ? m_manager->FindImage(m_imageXmlIds[i]) : nullptr;
    // Remembered before the image is checked, so the transparency is still restored when the first
    // property has no image.
    if (i == 0) first = p;
    if (!p) continue;
    if (!p->GetImageSource()) {
      KP_LOG(4, "CStatusFieldElement::ResolveAfterLoad", "Image not found");
      continue;
    }
    m_images.Add(p->GetImageSource());
  }
  if (first) SetTransparency(first->GetTransparency());
  // Counting over the finished list gives exactly one reference per entry, which is what
  // DropImages releases.
  for (CImageSource* s : m_images) s->AddRef();
  if (m_images.GetAt(0)) m_dimension = m_images.GetAt(0)->GetSize();
  m_imageXmlIds.clear();
}

// Unlike a panel, a status field has no page type that blocks dragging and no appearance mode;
// shift is ignored.
std::unique_ptr<CDragPayload> CStatusFieldElement::GetDragObject(const tagKeyModifiers& mod) {
  auto payload = std::make_unique<CDragPayload>();
  payload->elements.push_back(this);
  payload->code = mod.control ? DRAG_COPY_STATUSFIELD : DRAG_MOVE_STATUSFIELD;
  return payload;
}

CItemElement* CStatusFieldElement::Clone(CDataManager* target, CSubstitutionTable* table) {
  CStatusFieldElement* f = target ? target->CreateStatusField()
                                  : CDataFactory::GetInstance()->CreateStatusField(nullptr);
  if (!f) return nullptr;
  f->SetSubstitutionTable(table);
  f->CopyFrom(*this);
  return f;
}

void CStatusFieldElement::SetTransparency(const tagTransparency& t) {
  m_transparency = ItemTransparency(t);
}

// Only these three types show a value that needs a format; the rest get an empty text.
std::string CStatusFieldElement::GetDefaultFormatText() const {
  switch (m_type) {
    case STATUSFIELD_PAGENUMBERSTATUS:
      return LoadStringById(IDS_STATUS_FORMAT_PAGENUMBER);
    case STATUSFIELD_TIMESTATUS:
      return LoadStringById(IDS_STATUS_FORMAT_TIME);
    case STATUSFIELD_DATESTATUS:
      return LoadStringById(IDS_STATUS_FORMAT_DATE);
    default:
      return std::string();
  }
}

void CStatusFieldElement::AppendImage(CImageSource* source) {
  if (!source || !source->IsValid()) return;
  // Passing null as the other manager means the image never counts as shared, so a copy is made
  // even if it comes from this configuration.
  CImageSource* s = ImageFor(m_manager, source, nullptr);
  if (!s) return;
  s->AddRef();
  m_images.Add(s);
  // Only the first image sets the dimension, in line with GetDimension.
  if (m_images.GetSize() == 1) m_dimension = s->GetSize();
}

void CStatusFieldElement::CopyFrom(CStatusFieldElement& o) {
  // Essential here: copying onto itself would empty the image list below before reading it.
  if (&o == this) return;
  m_format = o.m_format;
  m_type = o.m_type;
  m_systemObject = o.m_systemObject;
  SetTransparency(o.m_transparency);
  m_alignment = o.m_alignment;
  m_position = o.m_position;
  m_dimension = o.m_dimension;
  m_textColor = o.m_textColor;
  // Taken over whole, alpha included, so no separate no-fill step is needed as with panels.
  m_backColor = o.m_backColor;
  m_font = o.m_font;
  m_gid = o.m_gid;
  // The old images go before the new ones are fetched, so the result holds only the source's
  // images, in the same order.
  DropImages();
  for (CImageSource* theirs : o.m_images) {
    CImageSource* s = ImageFor(m_manager, theirs, o.m_manager);
    if (!s) continue;
    s->AddRef();
    m_images.Add(s);
  }
  m_substitution = nullptr;
}

std::string CStatusFieldElement::Dump() {
  std::string s = "STATUS FIELD\r\n" + CItemElement::Dump();
  s += StrFormat("Status Field Type\t\t: %s\r\n", StatusFieldName(m_type));
  s += StrFormat("Format String\t\t: %s\r\n", m_format.c_str());
  s += StrFormat("System Object Configured\t: %s\r\n", SystemObjectName(m_systemObject));
  s += TransparencyLines(m_transparency);
  s += StrFormat("Text Alignment\t\t: %s\r\n", m_alignment.ToString().c_str());
  s += StrFormat("Position\t\t\t: %s\r\n", m_position.ToString().c_str());
  s += StrFormat("Dimension\t\t: %s\r\n", m_dimension.ToString().c_str());
  s += StrFormat("Text Color\t\t: %s\r\n", m_textColor.ToString().c_str());
  s += StrFormat("Background Color\t\t: %s\r\n", m_backColor.ToString().c_str());
  s += StrFormat("Font\t\t\t: %s\r\n", m_font.ToString().c_str());
  s += StrFormat("GID (Special Action)\t: %s\r\n", GidName(m_gid.gid));
  // After loading, this count is 0 while the member images below are still listed; the two agree
  // only around a save.
  s += StrFormat("Num of Img Prop XML IDs\t: %d\r\n", static_cast<int>(m_imageXmlIds.size()));
  for (std::size_t i = 0; i < m_imageXmlIds.size(); ++i)
    s += StrFormat("XML ID of Image Prop[%d]\t: %d\r\n", static_cast<int>(i), m_imageXmlIds[i]);
  s += StrFormat("Number of member Images\t: %d\r\n", m_images.GetSize());
  for (int i = 0; i < m_images.GetSize(); ++i)
    s += StrFormat("Obj address of Image[%d]\t: ", i) +
         (m_images.GetAt(i) ? "Valid\r\n" : "NULL\r\n");
  return s + "\r\n";
}
