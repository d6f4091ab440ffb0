/*
 * Turns a big-endian binary configuration file into a graph of devices, panels, buttons, bitmaps,
 * IR codes and actions. The loader peeks at the format word, picks a reader whose layout table
 * gives the record sizes and offsets, and that reader maps the file again and follows offsets from
 * record to record, recursively. Objects that several records can share are cached in the store by
 * file offset, while frames, action lists and timers are built anew for each reference. A
 * malformed record sets a sticky abort flag that makes the read methods return early, after which
 * Load empties the roots and the store. On success the caller walks the device lists and may take
 * over the store that keeps their objects alive.
 */
#include "QVFReader.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>
#include <new>

#include "KdxPortApp.h"

namespace kdxport {

namespace {

// Assembles the value byte by byte, so p needs no alignment; action entries, for one, hold their
// words at odd positions. The caller must already have checked that four bytes are there.
uint32_t Be32(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) | (static_cast<uint32_t>(p[2]) << 8) | p[3];
}
uint16_t ReadBe16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
// Reinterprets the 16 bits as signed, so child positions can be negative: 0xFFFE gives -2.
int16_t Be16s(const uint8_t* p) { return static_cast<int16_t>(ReadBe16(p)); }

// The initialisers are positional and must follow the member order of tagQVFLayout. An offset of
// -1 marks a byte this format does not have, and zeros pad the label arrays beyond the label
// count. The offsets depend on each other: key lists start at byte 20 with 4 bytes each, so 8 keys
// put the first label at 20 + 4 * 8 = 52, 16 keys at 84 and 10 keys at 60.
constexpr tagQVFLayout kBaseLayout = {65, 8, 2, {52, 56, 0, 0}, {0, 1, 0, 0}, 60, 64, -1, false, 10, -1, false, false, false};
constexpr tagQVFLayout kA01Layout = {100, 16, 2, {84, 88, 0, 0}, {0, 1, 0, 0}, 92, 96, 97, false, 12, 10, false, false, false};
constexpr tagQVFLayout kB01Layout = {100, 16, 2, {84, 88, 0, 0}, {0, 1, 0, 0}, 92, 96, 97, false, 16, 15, true, true, false};
constexpr tagQVFLayout k60001Layout = {65, 8, 2, {52, 56, 0, 0}, {0, 1, 0, 0}, 60, 64, -1, true, 10, -1, false, false, true};
constexpr tagQVFLayout k60201Layout = {78, 8, 2, {52, 56, 0, 0}, {0, 1, 0, 0}, 60, 64, 65, true, 16, 15, false, false, true};
constexpr tagQVFLayout k60301Layout = {86, 10, 4, {60, 64, 68, 72}, {0, 1, 7, 8}, 76, 80, 81, true, 16, 15, true, true, true};

// Clamps to the number of fonts, and that number itself is a permitted result: with 8 fonts, 8
// stays 8 and 200 becomes 8.
int FontIndex(uint8_t b) {
  const int max = static_cast<int>(App().Fonts().size());
  return b > max ? max : b;
}

}  // namespace

// ---------------------------------------------------------------- source

CQVFSource::~CQVFSource() { Close(); }

// Drops any earlier mapping first, so one object can be reused. On failure the cause is saved
// before Close runs, because its system calls may overwrite errno. An empty regular file opens
// successfully but has no mapping.
bool CQVFSource::Open(const std::string& path) {
  Close();
  m_openError = 0;
  m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (m_fd < 0) {
    m_openError = errno;
    return false;
  }
  struct stat st {};
  if (fstat(m_fd, &st) != 0) {
    m_openError = errno;
    Close();
    return false;
  }
  // fstat succeeded here, so errno holds nothing useful and an error code is chosen by hand.
  if (!S_ISREG(st.st_mode)) {
    m_openError = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    Close();
    return false;
  }
  m_length = static_cast<size_t>(st.st_size);
  // mmap refuses a length of zero, so an empty file stays unmapped and At answers null for it.
  if (m_length > 0) {
    m_map = mmap(nullptr, m_length, PROT_READ, MAP_PRIVATE, m_fd, 0);
    if (m_map == MAP_FAILED) {
      m_openError = errno;
      // MAP_FAILED is not a null pointer; left in place, Close would try to unmap it.
      m_map = nullptr;
      Close();
      return false;
    }
  }
  return true;
}

std::string CQVFSource::OpenFailure() const {
  return std::generic_category().message(m_openError ? m_openError : EIO);
}

// May be called repeatedly. Pointers handed out by At dangle afterwards, so whatever is kept must
// have been copied out. The length is reset last because munmap needs it.
void CQVFSource::Close() {
  if (m_map) munmap(m_map, m_length);
  m_map = nullptr;
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
  m_length = 0;
}

// The one bounds check for file data: returns null unless all n bytes lie inside the mapping.
const uint8_t* CQVFSource::At(uint64_t offset, size_t n) const {
  // Subtracting after the offset test avoids the overflow that offset + n could have. With 100
  // bytes, offset 90 allows n = 10 but not 11; offset 100 with n = 0 still gives a non-null
  // pointer, one past the end.
  if (!m_map || offset > m_length || n > m_length - offset) return nullptr;
  return static_cast<const uint8_t*>(m_map) + offset;
}

// ---------------------------------------------------------------- store

CQVFStore::~CQVFStore() { Clear(); }

// Objects are stored as void pointers, so the kind must match before a caller may cast. A mismatch
// means two records claim the same offset as different types; the flag tells this apart from an
// offset not read yet.
void* CQVFStore::Find(uint32_t offset, CacheKind kind, bool& kindMismatch) const {
  kindMismatch = false;
  auto it = m_cache.find(offset);
  if (it == m_cache.end()) return nullptr;
  if (it->second.kind != kind) {
    kindMismatch = true;
    return nullptr;
  }
  return it->second.object;
}

// The first object at an offset wins; a null or a duplicate is ignored and gets no reference. The
// cache holds one reference on each object it accepts, except devices, which m_devices owns.
void CQVFStore::Add(uint32_t offset, CacheKind kind, void* object) {
  if (!object || !m_cache.emplace(offset, Entry{kind, object}).second) return;
  m_order.push_back(offset);
  switch (kind) {
    case CacheKind::Panel: static_cast<CQVFPanel*>(object)->AddRef(); break;
    case CacheKind::Button: static_cast<CQVFButton*>(object)->AddRef(); break;
    case CacheKind::IrCode: static_cast<CQVFIrCode*>(object)->AddRef(); break;
    case CacheKind::Bitmap: static_cast<CQVFBitmap*>(object)->AddRef(); break;
    case CacheKind::Device: break;
  }
}

// The device lives on the heap behind a unique_ptr, so the returned pointer stays valid when more
// devices are added, until Clear or the store's destruction.
CQVFDevice* CQVFStore::NewDevice() {
  m_devices.push_back(std::make_unique<CQVFDevice>());
  return m_devices.back().get();
}

// Destroys the devices while the cache still holds its references, so the cached objects they
// point to are alive at that moment. Then one reference per entry is given back, in the order of
// insertion, matching those taken in Add.
void CQVFStore::Clear() {
  m_devices.clear();
  for (uint32_t offset : m_order) {
    const Entry& e = m_cache.at(offset);
    switch (e.kind) {
      case CacheKind::Panel: static_cast<CQVFPanel*>(e.object)->Release(); break;
      case CacheKind::Button: static_cast<CQVFButton*>(e.object)->Release(); break;
      case CacheKind::IrCode: static_cast<CQVFIrCode*>(e.object)->Release(); break;
      case CacheKind::Bitmap: static_cast<CQVFBitmap*>(e.object)->Release(); break;
      case CacheKind::Device: break;
    }
  }
  m_order.clear();
  m_cache.clear();
}

// ---------------------------------------------------------------- loader

CQVFLoader::CQVFLoader() : m_store(std::make_unique<CQVFStore>()) {}
CQVFLoader::~CQVFLoader() = default;

void CQVFLoader::StartList(int i) {
  if (i >= 0 && i < 3) m_cursor[static_cast<size_t>(i)] = 0;
}

// Returns the devices of list i one by one, then null at the end; a bad index also gives null.
// StartList rewinds the list.
CQVFDevice* CQVFLoader::NextObject(int i) {
  if (i < 0 || i >= 3) return nullptr;
  auto& list = roots[static_cast<size_t>(i)];
  size_t& c = m_cursor[static_cast<size_t>(i)];
  return c < list.size() ? list[c++] : nullptr;
}

// Hands the caller ownership of the loaded objects. The roots are raw pointers into that store, so
// they are emptied along with it, and a fresh store keeps the loader usable.
std::unique_ptr<CQVFStore> CQVFLoader::TakeStore() {
  auto store = std::move(m_store);
  m_store = std::make_unique<CQVFStore>();
  for (auto& r : roots) r.clear();
  return store;
}

// Works in two steps: a short look at the header to choose the reader, then the full load by that
// reader. The model is selected before the load and deselected with 0 afterwards, and progress
// reaches 100 on each path, including failures.
bool CQVFLoader::OpenAndRead(const std::string& path) {
  CKdxPortApp& app = App();
  bool result = false;
  if (path.empty()) {
    app.SetLastErrorById(IDS_EMPTY_PATH);
  } else {
    std::unique_ptr<CQVFReader> reader;
    {
      // Lives only in this block, so the probe's mapping is gone before the reader opens the file
      // for itself.
      CQVFSource file;
      if (!file.Open(path)) {
        app.SetLastErrorById(IDS_OPEN_QVF);
        app.SetLastReason(path + ": " + file.OpenFailure());
        app.SetProgress(100);
        return false;
      }
      // Forty bytes are just enough to cover the format word at 36 to 39.
      if (const uint8_t* h = file.At(0, 40)) {
        app.SetProgress(4);
        uint32_t format = Be32(h + 36);
        if (app.IsKnownFormat(format)) {
          app.SelectModelByFormat(format);
          switch (format) {
            case 0x1:
            case 0x20001:
            case 0x80001: reader = std::make_unique<CQVFReader>(this); break;
            case 0xA01: reader = std::make_unique<CQVFReaderA01>(this); break;
            case 0xB01: reader = std::make_unique<CQVFReaderB01>(this); break;
            case 0x60001: reader = std::make_unique<CQVFReader60001>(this); break;
            case 0x60201: reader = std::make_unique<CQVFReader60201>(this); break;
            case 0x60301: reader = std::make_unique<CQVFReader60301>(this); break;
            default: break;
          }
        }
        if (!reader) {
          // No text of its own: the export ends with its general failure.
          char word[16];
          std::snprintf(word, sizeof word, "0x%X", format);
          app.SetLastReason(path + ": the format " + word + " is not one of a supported model");
        }
      } else {
        app.SetLastReason(path + ": " + std::to_string(file.Length()) +
                          " bytes are too few for the header of a legacy configuration");
      }
    }
    if (reader) {
      app.SetProgress(5);
      result = reader->Load(path);
      reader.reset();
    }
    app.SelectModelByFormat(0);
  }
  app.SetProgress(100);
  return result;
}

// ---------------------------------------------------------------- reader

// Bounds the nesting of record reads and the number of records that are
// built afresh for every reference (frames, action lists, timers), so that
// a record naming itself, or a web of records naming each other many
// times, ends the load instead of exhausting the stack or memory.
struct ReadGuard {
  CQVFReader& r;
  bool ok;
  ReadGuard(CQVFReader& reader, bool uncached) : r(reader) {
    // The depth is raised even when the guard then refuses, because the destructor lowers it in
    // either case. The budget is charged only for a read that is allowed to go on.
    ++r.m_depth;
    ok = r.m_depth <= kMaxReadDepth;
    if (ok && uncached) {
      if (r.m_budget == 0)
        ok = false;
      else
        --r.m_budget;
    }
    if (!ok) r.Abort();
  }
  ~ReadGuard() { --r.m_depth; }
};

// The readers built here differ only in the layout they pass on; this base one serves the formats
// 0x1, 0x20001 and 0x80001.
CQVFReader::CQVFReader(CQVFLoader* loader) : CQVFReader(loader, kBaseLayout) {}
CQVFReader::CQVFReader(CQVFLoader* loader, const tagQVFLayout& layout) : m_layout(layout), m_loader(loader) {}
CQVFReader::~CQVFReader() = default;
CQVFReaderA01::CQVFReaderA01(CQVFLoader* loader) : CQVFReader(loader, kA01Layout) {}
CQVFReaderB01::CQVFReaderB01(CQVFLoader* loader) : CQVFReader(loader, kB01Layout) {}
CQVFReader60001::CQVFReader60001(CQVFLoader* loader) : CQVFReader(loader, k60001Layout) {}
CQVFReader60201::CQVFReader60201(CQVFLoader* loader) : CQVFReader(loader, k60201Layout) {}
CQVFReader60301::CQVFReader60301(CQVFLoader* loader) : CQVFReader(loader, k60301Layout) {}

// Checks the header, walks the device chains once to count them and once to build, then reads the
// configuration name. A failure after the header checks leaves the roots and the store empty, so
// no half-built graph remains visible.
bool CQVFReader::Load(const std::string& path) {
  CKdxPortApp& app = App();
  if (path.empty()) {
    app.SetLastErrorById(IDS_EMPTY_PATH);
    return false;
  }
  if (!m_file.Open(path)) {
    app.SetLastErrorById(IDS_OPEN_QVF);
    app.SetLastReason(path + ": " + m_file.OpenFailure());
    return false;
  }
  bool result = false;
  try {
    m_abort = 0;
    // Allows uncached records in proportion to the file size: a file of 100,000 bytes may build
    // 54,096 of them.
    m_budget = m_file.Length() / 2 + 4096;
    const uint8_t* h = m_file.At(0, 60);
    if (!h) {
      app.SetLastErrorById(IDS_LOAD_ERROR);
    } else if (Be32(h + 32) != 0x51564600u) {  // "QVF\0"
      app.SetLastErrorById(IDS_WRONG_MAGIC);
    } else if (!(Be32(h + 36) & 1)) {
      app.SetLastErrorById(IDS_WRONG_VERSION);
    } else {
      const uint32_t format = Be32(h + 36);
      m_loader->m_formatWord = format;
      // The extra word at 60 is read and not used; a short read is ignored.
      const uint64_t declared = Be32(h + 40);
      // Only a file shorter than declared is refused; extra bytes at the end are accepted.
      if (m_file.Length() < declared) {
        app.SetLastErrorById(IDS_HEADER_SIZE);
        app.SetLastReason(path + ": the file holds " + std::to_string(m_file.Length()) +
                          " bytes, its header states " + std::to_string(declared));
      } else {
        const uint32_t heads[3] = {Be32(h + 48), Be32(h + 52), Be32(h + 56)};
        // Counting pass; a chain that comes back to a record already met
        // would never end, so it aborts the load.
        int count = 0;
        // One set serves all three chains, so a device record that appears in two of them also
        // aborts the load.
        std::unordered_set<uint32_t> seen;
        for (uint32_t head : heads) {
          for (uint32_t off = head; off != 0 && m_abort == 0;) {
            if (!seen.insert(off).second) {
              Abort();
              break;
            }
            // Without building, this merely moves off to the next link, or to 0 at the end or on
            // failure.
            ReadDevice(off, false);
            ++count;
          }
        }
        // Integer division keeps the bar at or below 95: 7 devices give steps of 12, while more
        // than 90 give steps of 0. Skipped devices are counted too.
        const int step = count > 0 ? 90 / count : 0;
        // The result can be ignored, since a failure stays in m_abort and stops the loops below.
        ReadSettings(Be32(h + 44));
        int progress = 5;
        for (size_t list = 0; list < 3; ++list) {
          for (uint32_t off = heads[list]; off != 0 && m_abort == 0;) {
            app.SetProgress(progress);
            // Null is normal here for a record flagged to be skipped; off has still moved on, so
            // the chain continues.
            if (CQVFDevice* dev = ReadDevice(off, true)) m_loader->roots[list].push_back(dev);
            progress += step;
          }
        }
        if (m_abort == 0) {
          m_loader->m_name = ReadString(Be32(h));
        }
        // Tested again because reading the name can itself abort.
        if (m_abort == 0) {
          result = true;
        } else {
          // The roots point into the store, so they are emptied before it is.
          for (auto& r : m_loader->roots) r.clear();
          m_loader->Store().Clear();
        }
      }
    }
  } catch (const std::exception& e) {
    app.SetLastErrorById(IDS_LOAD_ERROR);
    app.SetLastReason(path + ": " + e.what());
    for (auto& r : m_loader->roots) r.clear();
    m_loader->Store().Clear();
    result = false;
  }
  app.SetProgress(95);
  m_file.Close();
  return result;
}

// An offset of 0 means there is no settings record and counts as success.
bool CQVFReader::ReadSettings(uint32_t offset) {
  if (offset == 0 || m_abort) return m_abort == 0;
  const uint8_t* rec = m_file.At(offset, static_cast<size_t>(m_layout.settingsSize));
  if (!rec) {
    Abort();
    return false;
  }
  const uint32_t flags = Be32(rec);
  // Bit i becomes setting i: flags of 5 give 1, 0, 1.
  for (size_t i = 0; i < 3; ++i) m_loader->m_settings[i] = (flags >> i) & 1;
  m_loader->m_rfChannel = m_layout.channelOffset >= 0 ? rec[m_layout.channelOffset] : 0;
  return true;
}

// A string is one length byte followed by that many characters, without a terminator. Offset 0 and
// lengths from 128 up give an empty string without aborting; a string running past the end of the
// file aborts.
std::string CQVFReader::ReadString(uint32_t offset) {
  if (offset == 0 || m_abort) return {};
  const uint8_t* len = m_file.At(offset, 1);
  if (!len) {
    Abort();
    return {};
  }
  if (*len >= 128) return {};
  // Widened to 64 bits so that an offset of 0xFFFFFFFF plus 1 cannot wrap round to the start of
  // the file.
  const uint8_t* chars = m_file.At(uint64_t{offset} + 1, *len);
  if (!chars) {
    Abort();
    return {};
  }
  return std::string(reinterpret_cast<const char*>(chars), *len);
}

CQVFBitmap* CQVFReader::ReadBitmap(uint32_t offset) {
  if (offset == 0 || m_abort) return nullptr;
  bool mismatch = false;
  if (void* found = m_loader->Store().Find(offset, CacheKind::Bitmap, mismatch)) return static_cast<CQVFBitmap*>(found);
  if (mismatch) {
    Abort();
    return nullptr;
  }
  int status = BMPREAD_READ_ERROR;
  // Asks for zero bytes because the record size is not known yet; this only checks the offset, and
  // the remaining length goes to the decoder as its limit.
  const uint8_t* at = m_file.At(offset, 0);
  std::vector<uint8_t> record = ReadBitmapRecord(at, at ? m_file.Length() - offset : 0, status);
  auto* bitmap = new CQVFBitmap(std::move(record), status);
  // Only a fully decoded bitmap enters the cache. Until then nobody holds a reference, so it can
  // be deleted directly.
  if (bitmap->GetRecord().empty() || bitmap->GetReadStatus() != BMPREAD_OK) {
    Abort();
    delete bitmap;
    return nullptr;
  }
  m_loader->Store().Add(offset, CacheKind::Bitmap, bitmap);
  return bitmap;
}

tagJumpTarget CQVFReader::PanelTarget(uint32_t value) {
  // ReadPanel overwrites its argument with the next panel's offset; a jump needs only this one
  // panel, so the new value is dropped.
  uint32_t off = value;
  CQVFPanel* panel = ReadPanel(off);
  return panel ? tagJumpTarget::Panel(panel) : tagJumpTarget{};
}

// Decodes one 9-byte entry: the kind, a target word at byte 1 and a value word at byte 5. With a
// list, the result is put into it and null is returned; without one, as for timers, the caller
// receives the action. Null therefore does not signal an error, and callers must look at m_abort.
CQVFAction* CQVFReader::DecodeAction(const uint8_t* e, CQVFActionList* list) {
  if (m_abort || !e) return nullptr;
  const int kind = e[0];
  const uint32_t target = Be32(e + 1);
  const uint32_t value = Be32(e + 5);
  const bool inList = App().HasInListJumps();
  CQVFAction* built = nullptr;
  switch (kind) {
    case 0: break;
    case ACTION_IRCODE:
      built = ReadIrCode(value);
      break;
    case ACTION_BUTTONALIAS:
      if (CQVFButton* b = ReadButton(value)) built = new CQVFLinkAction(ACTION_BUTTONALIAS, b, nullptr, -1);
      break;
    // A final jump is a property of the list, not an action in it, so built stays null. Back and
    // forward jumps are dropped for models without in-list jumps.
    case ACTION_FINALJUMP: {
      tagJumpTarget t;
      if (IsSpecialJump(value)) {
        if (inList || (value != JUMP_BACK && value != JUMP_FORWARD)) t = tagJumpTarget::Special(value);
      } else {
        t = PanelTarget(value);
      }
      if (list && !t.IsNull()) list->SetFinalJump(t);
      break;
    }
    case ACTION_DELAY:
      built = new CQVFDelayAction(static_cast<int32_t>(value));
      break;
    case ACTION_KEYALIAS:
    case ACTION_DEVICEALIAS: {
      // A device alias has no key, hence the -1. ReadDevice advances off, which is not needed
      // further, and builds the device now if its chain has not been reached yet.
      uint32_t off = target;
      if (CQVFDevice* d = ReadDevice(off, true))
        built = new CQVFLinkAction(kind, nullptr, d, kind == ACTION_KEYALIAS ? static_cast<int32_t>(value) : -1);
      break;
    }
    case ACTION_TIMER:
      built = ReadTimer(value);
      break;
    case ACTION_BEEP:
      built = CQVFBeepAction::FromValue(value);
      break;
    // Models with in-list jumps keep this as an ordinary action at its place in the list. For the
    // others it becomes the final jump of the list.
    case ACTION_PANELJUMP:
      if (inList) {
        if (IsSpecialJump(value)) {
          built = new CQVFPanelJumpAction(tagJumpTarget::Special(value));
        } else {
          tagJumpTarget t = PanelTarget(value);
          if (t.IsPanel()) built = new CQVFPanelJumpAction(t);
        }
      } else if (IsSpecialJump(value)) {
        if (list && value != JUMP_BACK && value != JUMP_FORWARD) list->SetFinalJump(tagJumpTarget::Special(value));
      } else {
        tagJumpTarget t = PanelTarget(value);
        if (list && t.IsPanel()) list->SetFinalJump(t);
      }
      break;
    default:
      Abort();
      break;
  }
  if (!built) return nullptr;
  // IR codes belong to the offset cache until a list or timer holds them.
  auto discard = [](CQVFAction* a) {
    if (a->GetKind() != ACTION_IRCODE) delete a;
  };
  if (m_abort) {
    discard(built);
    return nullptr;
  }
  if (list) {
    // A refused action has no owner and must be freed here, unless the cache holds it.
    if (!list->Add(built)) discard(built);
    return nullptr;
  }
  return built;
}

// Builds a new list for each reference, owned by the caller. The second byte is the entry count
// and entries of 9 bytes start at offset + 2, so entry 3 is at offset + 29.
CQVFActionList* CQVFReader::ReadActionList(uint32_t offset) {
  if (offset == 0 || m_abort) return nullptr;
  ReadGuard guard(*this, true);
  if (!guard.ok) return nullptr;
  const uint8_t* rec = m_file.At(offset, 2);
  if (!rec) {
    Abort();
    return nullptr;
  }
  const int count = rec[1];
  auto* list = new CQVFActionList();
  for (int i = 0; i < count && m_abort == 0; ++i) {
    const uint8_t* entry = m_file.At(uint64_t{offset} + 2 + 9u * static_cast<unsigned>(i), 9);
    if (!entry) {
      Abort();
      break;
    }
    DecodeAction(entry, list);
  }
  if (m_abort) {
    delete list;
    return nullptr;
  }
  return list;
}

// Each 9-byte entry holds signed x and y, the child's offset and its type. Types from 128 up are
// skipped, 1 is a button and the rest are frames. Reading stops quietly at kMaxChildren, but a
// child that cannot be read, including one with offset 0, aborts the load.
bool CQVFReader::ReadChildren(CQVFFrame* frame, uint64_t at, int count) {
  for (int i = 0; i < count && m_abort == 0 && frame->GetChildCount() < kMaxChildren; ++i) {
    const uint8_t* e = m_file.At(at + 9u * static_cast<unsigned>(i), 9);
    if (!e) {
      Abort();
      break;
    }
    const int type = e[8];
    if (type >= 128) continue;
    const int x = Be16s(e), y = Be16s(e + 2);
    const uint32_t childOffset = Be32(e + 4);
    CQVFWidget* child = nullptr;
    if (type == 1)
      child = ReadButton(childOffset);
    else
      child = ReadFrame(childOffset);
    if (!child) {
      Abort();
      break;
    }
    // A refused frame is fresh and has no references, so it is freed here. A button is kept alive
    // by the cache's reference and must not be deleted.
    if (frame->AddChild(child, x, y) < 0 && child->GetRefCount() == 0) delete child;
  }
  return m_abort == 0;
}

CQVFFrame* CQVFReader::ReadFrame(uint32_t offset) {
  if (offset == 0 || m_abort) return nullptr;
  ReadGuard guard(*this, true);
  if (!guard.ok) return nullptr;
  // A frame that contains itself would be read forever.
  if (!m_activeFrames.insert(offset).second) {
    Abort();
    return nullptr;
  }
  // Removes the offset on each way out, early returns and exceptions included; a leftover entry
  // would make the next use of this frame abort.
  struct Leave {
    std::unordered_set<uint32_t>& s;
    uint32_t o;
    ~Leave() { s.erase(o); }
  } leave{m_activeFrames, offset};
  // The long form spends four bytes on colours instead of one packed byte, hence 23 against 20. In
  // both, the child count is the last byte and the children follow directly.
  const int size = m_layout.longFrame ? 23 : 20;
  const uint8_t* rec = m_file.At(offset, static_cast<size_t>(size));
  if (!rec) {
    Abort();
    return nullptr;
  }
  auto* frame = new CQVFFrame();
  frame->SetSize(ReadBe16(rec), ReadBe16(rec + 2));
  frame->SetLabel(ReadString(Be32(rec + 4)));
  if (CQVFBitmap* bg = ReadBitmap(Be32(rec + 8))) frame->SetBackground(bg);
  frame->SetFontIndex(FontIndex(rec[16]));
  if (m_layout.longFrame) {
    // The bytes run in reverse: byte 17 is colour 3 and byte 20 is colour 0.
    for (int i = 0; i < 4; ++i) frame->SetColour(3 - i, rec[17 + i]);
  } else {
    const uint8_t c = rec[17];
    // Four 2-bit colours, highest bits first: 0x1B gives 0, 1, 2, 3.
    for (int i = 0; i < 4; ++i) frame->SetColour(i, (c >> (6 - 2 * i)) & 3);
  }
  ReadChildren(frame, uint64_t{offset} + static_cast<unsigned>(size), rec[size - 1]);
  if (m_abort) {
    delete frame;
    return nullptr;
  }
  return frame;
}

CQVFButton* CQVFReader::ReadButton(uint32_t offset) {
  if (offset == 0 || m_abort) return nullptr;
  bool mismatch = false;
  if (void* found = m_loader->Store().Find(offset, CacheKind::Button, mismatch)) return static_cast<CQVFButton*>(found);
  if (mismatch) {
    Abort();
    return nullptr;
  }
  // Comes after the cache lookup, so a cached button costs no depth. Buttons are built once per
  // offset and need no budget.
  ReadGuard guard(*this, false);
  if (!guard.ok) return nullptr;
  // Four colour sets start at byte 34: four bytes each make 50, one packed byte each makes 38.
  const int size = m_layout.longButton ? 50 : 38;
  const uint8_t* rec = m_file.At(offset, static_cast<size_t>(size));
  if (!rec) {
    Abort();
    return nullptr;
  }
  auto* button = new CQVFButton();
  // Cached before its parts: an alias back to the button ends here.
  m_loader->Store().Add(offset, CacheKind::Button, button);
  button->SetSize(ReadBe16(rec), ReadBe16(rec + 2));
  if (CQVFActionList* list = ReadActionList(Be32(rec + 4))) button->SetActionList(list);
  button->SetLabel(ReadString(Be32(rec + 8)));
  button->SetSecondText(ReadString(Be32(rec + 12)));
  button->SetFontIndex(FontIndex(rec[16]));
  for (int s = 0; s < 4; ++s)
    if (CQVFBitmap* b = ReadBitmap(Be32(rec + 18 + 4 * s))) button->SetBitmap(s / 2, s % 2, b);
  for (int s = 0; s < 4; ++s) {
    if (m_layout.longButton) {
      const uint8_t* c = rec + 34 + 4 * s;
      for (int i = 0; i < 4; ++i) button->SetColour(s / 2, s % 2, 3 - i, c[i]);
    } else {
      const uint8_t c = rec[34 + s];
      for (int i = 0; i < 4; ++i) button->SetColour(s / 2, s % 2, i, (c >> (6 - 2 * i)) & 3);
    }
  }
  // On abort the button is not deleted, because the store already holds it and Load clears the
  // store.
  return m_abort ? nullptr : button;
}

// Reads one panel and moves offset on to the next in the chain, or to 0 on failure, so callers can
// loop until it is 0.
CQVFPanel* CQVFReader::ReadPanel(uint32_t& offset) {
  if (offset == 0 || m_abort) {
    offset = 0;
    return nullptr;
  }
  const uint32_t here = offset;
  const uint8_t* rec = m_file.At(here, 10);
  if (!rec) {
    Abort();
    offset = 0;
    return nullptr;
  }
  // Taken before the cache lookup, so a chain also continues past a panel that a jump has already
  // loaded.
  offset = Be32(rec);
  bool mismatch = false;
  if (void* found = m_loader->Store().Find(here, CacheKind::Panel, mismatch)) return static_cast<CQVFPanel*>(found);
  if (mismatch) {
    Abort();
    offset = 0;
    return nullptr;
  }
  ReadGuard guard(*this, false);
  if (!guard.ok) {
    offset = 0;
    return nullptr;
  }
  // Packs two fields: bit 31 is the hidden flag and the low 24 bits are the name's offset, so
  // 0x80001234 is a hidden panel named at 0x1234.
  const uint32_t word = Be32(rec + 4);
  auto* panel = new CQVFPanel();
  // Cached before its children are read, so a button on this panel that jumps back to it finds it
  // instead of recursing.
  m_loader->Store().Add(here, CacheKind::Panel, panel);
  panel->SetName(ReadString(word & 0xFFFFFF));
  panel->SetHidden((word >> 31) != 0);
  ReadChildren(panel, uint64_t{here} + 10, rec[9]);
  if (m_abort) {
    offset = 0;
    return nullptr;
  }
  return panel;
}

// Follows the same moving-offset rule as ReadPanel. Without building it only steps along the
// chain, which the counting pass uses.
CQVFDevice* CQVFReader::ReadDevice(uint32_t& offset, bool building) {
  if (offset == 0 || m_abort) {
    offset = 0;
    return nullptr;
  }
  const uint32_t here = offset;
  const uint8_t* rec = m_file.At(here, static_cast<size_t>(m_layout.deviceSize));
  if (!rec) {
    Abort();
    offset = 0;
    return nullptr;
  }
  offset = Be32(rec);
  if (!building) return nullptr;
  const uint8_t flags = rec[m_layout.flagsOffset];
  // Such a record yields no device, but offset already names the next one.
  if (flags & 0x80) return nullptr;
  bool mismatch = false;
  if (void* found = m_loader->Store().Find(here, CacheKind::Device, mismatch)) return static_cast<CQVFDevice*>(found);
  const uint32_t next = offset;
  if (mismatch) {
    Abort();
    offset = 0;
    return nullptr;
  }
  ReadGuard guard(*this, false);
  if (!guard.ok) {
    offset = 0;
    return nullptr;
  }
  CQVFDevice* dev = m_loader->Store().NewDevice();
  // Cached before its parts, so an alias back to this device resolves to the same, still
  // incomplete, object.
  m_loader->Store().Add(here, CacheKind::Device, dev);
  dev->SetParenthesised(flags & 0x40);
  dev->SetMinus(flags & 0x20);
  dev->SetAngled(flags & 0x02);
  dev->SetReadOnly(flags & 0x01);
  if (m_layout.plusFlag) dev->SetPlus(flags & 0x10);
  dev->SetName(ReadString(Be32(rec + 4)));
  for (int i = 0; i < 2; ++i)
    if (CQVFBitmap* b = ReadBitmap(Be32(rec + 8 + 4 * i))) dev->SetIcon(i, b);
  if (CQVFActionList* l = ReadActionList(Be32(rec + 16))) dev->SetDeviceActionList(l);
  for (int k = 0; k < m_layout.keyCount; ++k)
    if (CQVFActionList* l = ReadActionList(Be32(rec + 20 + 4 * k))) dev->SetKeyActionList(k, l);
  for (int i = 0; i < m_layout.labelCount; ++i)
    dev->SetKeyLabel(m_layout.labelSlots[i], ReadString(Be32(rec + m_layout.labelOffsets[i])));
  if (m_layout.rfOffset >= 0) dev->SetRfExtender(rec[m_layout.rfOffset]);
  // A panel chain that comes back to one of its panels would never end.
  std::unordered_set<uint32_t> seen;
  for (uint32_t p = Be32(rec + m_layout.firstPanelOffset); p != 0 && m_abort == 0;) {
    if (!seen.insert(p).second) {
      Abort();
      break;
    }
    if (CQVFPanel* panel = ReadPanel(p)) dev->AddPanel(panel);
  }
  if (m_abort) {
    offset = 0;
    return nullptr;
  }
  offset = next;
  return dev;
}

// The 16-bit length counts the whole record with its header. With a 12-byte header, a length of 20
// leaves (20 - 12) / 2 = 4 data words; an odd last byte is ignored.
CQVFIrCode* CQVFReader::ReadIrCode(uint32_t offset) {
  if (offset == 0 || m_abort) return nullptr;
  bool mismatch = false;
  if (void* found = m_loader->Store().Find(offset, CacheKind::IrCode, mismatch)) return static_cast<CQVFIrCode*>(found);
  if (mismatch) {
    Abort();
    return nullptr;
  }
  const uint8_t* lenp = m_file.At(offset, 2);
  const int header = m_layout.irDatabase ? 12 : 6;
  const int length = lenp ? ReadBe16(lenp) : 0;
  // Records shorter than their header or longer than 4 header words and
  // 512 data words do not fit the code object: refused.
  if (!lenp || length < header || (length - header) / 2 > kIrMaxWords) {
    Abort();
    return nullptr;
  }
  const uint8_t* rec = m_file.At(offset, static_cast<size_t>(length));
  if (!rec) {
    Abort();
    return nullptr;
  }
  std::string name = ReadString(Be32(rec + 2));
  // Checked before the code object exists, so there is nothing to free.
  if (m_abort) return nullptr;
  std::vector<uint16_t> words(static_cast<size_t>((length - header) / 2));
  for (size_t i = 0; i < words.size(); ++i) words[i] = ReadBe16(rec + header + 2 * i);
  auto* ir = new CQVFIrCode();
  // Only the longer header has the three extra words at bytes 6 to 11; the other form passes
  // zeros.
  if (m_layout.irDatabase)
    ir->Build(words, name, ReadBe16(rec + 6), ReadBe16(rec + 8), ReadBe16(rec + 10));
  else
    ir->Build(words, name, 0, 0, 0);
  m_loader->Store().Add(offset, CacheKind::IrCode, ir);
  return ir;
}

// A timer holds two 9-byte action entries, at 12 and 21, which fill the record to exactly 30
// bytes. Either action may be another timer, so the set of active timers stops one that contains
// itself.
CQVFTimerAction* CQVFReader::ReadTimer(uint32_t offset) {
  if (offset == 0 || m_abort) return nullptr;
  ReadGuard guard(*this, true);
  if (!guard.ok) return nullptr;
  if (!m_activeTimers.insert(offset).second) {
    Abort();
    return nullptr;
  }
  struct Leave {
    std::unordered_set<uint32_t>& s;
    uint32_t o;
    ~Leave() { s.erase(o); }
  } leave{m_activeTimers, offset};
  const uint8_t* rec = m_file.At(offset, 30);
  if (!rec) {
    Abort();
    return nullptr;
  }
  auto* timer = new CQVFTimerAction();
  timer->startDays = rec[4];
  timer->startTime = ReadBe16(rec + 6);
  timer->stopDays = rec[8];
  timer->stopTime = ReadBe16(rec + 10);
  // Decoded without a list, so the action comes back here and is handed to the timer. Null leaves
  // that action unset.
  if (CQVFAction* a = DecodeAction(rec + 12, nullptr)) timer->SetStartAction(a);
  if (CQVFAction* a = DecodeAction(rec + 21, nullptr)) timer->SetStopAction(a);
  if (m_abort) {
    delete timer;
    return nullptr;
  }
  return timer;
}

}  // namespace kdxport
