/*
 * Checks a binary image by following its references from the record at offset 0. CheckImage first
 * compares the file with the layout, if one is given, then runs a Walker, whose work stack holds
 * offsets still to visit together with the types allowed there. Visit validates one record and
 * pushes the references it holds; problems are collected, so one finding does not end the check.
 * The extents gathered on the way are compared for overlaps last. ReadActions and ReadIrCode
 * follow the same record offsets on their own, for tests that look at single actions.
 */
#include "BinaryCheck.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>

namespace bftest {

using binforge::Layout;

// Little-endian: the bytes 5F 01 give 0x015F, which is type 351. A read past the end gives 0,
// which callers take as no reference or no length.
uint16_t Get16(const std::vector<uint8_t>& img, uint32_t at) {
  if (at + 2 > img.size()) return 0;
  return static_cast<uint16_t>(img[at] | (img[at + 1] << 8));
}

// Each byte is widened to unsigned before the shift; as a plain int, a byte of 0x80 or more
// shifted by 24 would reach the sign bit.
uint32_t Get32(const std::vector<uint8_t>& img, uint32_t at) {
  if (at + 4 > img.size()) return 0;
  return static_cast<uint32_t>(img[at]) | (static_cast<uint32_t>(img[at + 1]) << 8) |
         (static_cast<uint32_t>(img[at + 2]) << 16) | (static_cast<uint32_t>(img[at + 3]) << 24);
}

// A file that cannot be opened gives an empty vector, not an error.
std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
}

std::string CheckReport::text() const {
  std::string t;
  for (const auto& p : problems) t += p + "\n";
  return t;
}

namespace {

// Segment that holds each record type.
int SegmentOf(uint16_t type) {
  // Type 101 is absent on purpose: an array has no segment of its own, and Visit looks up its
  // owner's instead. A result of -1 makes Visit report the record.
  switch (type) {
    case 151:
    case 152:
      return binforge::SEG_ROOTS;
    case 102:
      return binforge::SEG_SETTINGS;
    case 404:
    case 405:
    case 406:
      return binforge::SEG_ACTIVITIES;
    case 403:
      return binforge::SEG_PAGES;
    case 100:
      return binforge::SEG_STRINGS;
    case 107:
      return binforge::SEG_SCRIPTS;
    case 106:
    case 104:
      return binforge::SEG_FONTS_PORTS;
    case 175:
    case 176:
    case 501:
    case 502:
    case 503:
    case 504:
    case 505:
    case 506:
    case 507:
    case 508:
    case 509:
      return binforge::SEG_ITEMS;
    case 202:
      return binforge::SEG_IMAGES;
    case 103:
      return binforge::SEG_SOUNDS;
    case 105:
      return binforge::SEG_ACTIONLISTS;
    case 302:
    case 303:
    case 304:
    case 305:
    case 306:
    case 307:
    case 351:
    case 352:
    case 354:
    case 355:
    case 356:
    case 357:
      return binforge::SEG_ACTIONS;
    case 402:
      return binforge::SEG_EXTENDERS;
    default:
      return -1;
  }
}

// Rounds up to a multiple of 4: 13 becomes 16, and 16 stays 16.
uint32_t Align4(uint32_t v) { return (v + 3) & ~3u; }

// An aggregate that CheckImage fills by position, so the order of the members up to plainArrays
// must match the initializer there. The image and the report are references and must outlive the
// walk.
struct Walker {
  const std::vector<uint8_t>& img;
  const Layout* layout;
  CheckReport& report;
  // Used as a stack of offset and allowed types; the last reference pushed is visited first.
  std::vector<std::pair<uint32_t, std::set<uint16_t>>> work;
  std::map<uint32_t, uint32_t> extents;  // start -> end
  // Arrays live in the segment of the record that owns them.
  std::map<uint32_t, int> arraySegment;
  // Arrays whose elements are plain numbers. Record 406 enters its array here before the array is
  // visited; otherwise a scene number such as 4 would be followed as an offset.
  std::set<uint32_t> plainArrays;
  const std::set<uint16_t> kItems = {501, 502, 503, 504, 505, 506, 507, 508, 509};

  // Takes up to three unsigned values for the format; those the format does not use are ignored.
  // Text beyond 199 characters is cut.
  void Problem(const char* fmt, uint32_t a, uint32_t b = 0, uint32_t c = 0) {
    char buf[200];
    std::snprintf(buf, sizeof buf, fmt, a, b, c);
    report.problems.emplace_back(buf);
  }

  // Queues the record named by the field at `from + field`; 0 means that the field is unset and is
  // no problem. For an array the caller passes its own segment, which is stored now because the
  // array itself does not tell who owns it. Whether the target is inside the file is left to
  // Visit.
  void Ref(uint32_t from, uint32_t field, std::set<uint16_t> types, int ownerSegment = -1) {
    const uint32_t target = Get32(img, from + field);
    if (target == 0) return;
    if (ownerSegment >= 0) arraySegment[target] = ownerSegment;
    work.emplace_back(target, std::move(types));
  }

  // The end is exclusive: in a segment at 100 with size 48, a record from 100 to 148 still fits.
  // `seg` indexes the layout arrays, so a negative value must be sorted out before the call.
  bool InSegment(uint32_t at, uint32_t end, int seg) const {
    if (!layout) return true;
    return at >= layout->start[seg] && end <= layout->start[seg] + layout->size[seg];
  }

  // Size in bytes, header and trailing data included, or 0 for an unknown type. Trailing data is
  // padded to 4: an image with 13 data bytes takes 24 + 16 = 40.
  uint32_t SizeOf(uint32_t at, uint16_t type) {
    switch (type) {
      case 151:
        return 48;
      case 152:
        return 32;
      case 102:
        return 276;
      case 404:
        return 28;
      case 403:
        return 32;
      case 106:
        return 12;
      case 405:
        return 52;
      case 406:
        return 40;
      case 501:
        return 60;
      case 502:
      case 505:
        return 56;
      case 503:
        return 48;
      case 504:
        return 52;
      case 506:
      case 507:
        return 44;
      case 508:
      case 509:
        return 40;
      case 175:
        return 16;
      case 176:
        return 24;
      case 202:
        return 24 + Align4(Get32(img, at + 4));
      case 103:
        return 12 + Align4(Get32(img, at + 4));
      case 105:
        return 8;
      case 351:
        return 28 + Align4(Get16(img, at + 18));
      case 352:
      case 355:
      case 356:
        return 24;
      case 302:
      case 303:
      case 305:
      case 307:
        return 12;
      case 304:
        return 8;
      case 306:
        return 20;
      case 354:
        return 48 + Align4(Get16(img, at + 34));
      case 357:
        return 28;
      case 402:
        return 32;
      case 104:
        return 8;
      case 101:
        // Eight header bytes, then four for each element: two elements take 16 bytes.
        return 8 + 4 * Get16(img, at + 6);
      case 100:
        return 12 + Align4(Get16(img, at + 4));
      case 107:
        return 12 + Align4(Get32(img, at + 4));
      default:
        return 0;
    }
  }

  void Visit(uint32_t at, const std::set<uint16_t>& expected) {
    // All four header bytes must be readable, since bytes 2 and 3 are indexed directly further
    // down.
    if (at % 4 != 0 || at + 4 > img.size()) {
      Problem("reference to 0x%x lies outside the file or is unaligned", at);
      return;
    }
    const uint16_t type = Get16(img, at);
    // Tested before the check for known records, so a second reference that expects another type
    // is still reported.
    if (!expected.count(type)) {
      Problem("record at 0x%x has type %u, which the reference does not expect", at, type);
      return;
    }
    auto seen = report.records.find(at);
    // Ends the walk on cycles, such as a button whose action jumps back to the page that lists it.
    if (seen != report.records.end()) return;
    // A record that does not fit is left out of the report's records and its references are not
    // followed, so the code below can index within the size.
    const uint32_t size = SizeOf(at, type);
    if (size == 0 || at + size > img.size()) {
      Problem("record at 0x%x (type %u) runs past the end of the file", at, type);
      return;
    }
    report.records[at] = type;
    extents[at] = at + size;
    // Byte 3 of every record must equal byte 3 of the root.
    if (!img.empty() && img[at + 3] != img[3]) {
      Problem("record at 0x%x carries configuration kind %u, the root %u", at, img[at + 3], img[3]);
    }
    const int byte2 =
        (type == 102 || type == 403 || type == 404 || type == 501 || type == 507 || type == 175)
            ? 1
            : ((type == 405 || type == 176) ? 2 : 0);
    if (img[at + 2] != byte2) {
      Problem("record at 0x%x (type %u) has header byte %u", at, type, img[at + 2]);
    }
    // An array takes the segment its owner stored through Ref. A record without a segment is
    // reported even when there is no layout; with a known segment and no layout, InSegment accepts
    // any place.
    int seg = type == 101 ? (arraySegment.count(at) ? arraySegment[at] : -1) : SegmentOf(type);
    if (seg < 0 || !InSegment(at, at + size, seg)) {
      Problem("record at 0x%x (type %u) lies outside its segment", at, type);
    }
    // Each case names the fields that hold references and the types they may lead to. A new
    // reference field must be added here, or the records behind it stay unvisited.
    switch (type) {
      case 151:
        Ref(at, 16, {100});
        Ref(at, 20, {100});
        Ref(at, 24, {404, 405, 406});
        Ref(at, 28, {404, 405, 406});
        Ref(at, 32, {101}, seg);
        Ref(at, 36, {101}, seg);
        // The settings are required, unlike the other references of the root, so their absence is
        // reported before Ref skips the 0.
        if (Get32(img, at + 44) == 0) Problem("user root at 0x%x has no settings", at);
        Ref(at, 44, {102});
        break;
      case 152:
        Ref(at, 16, {100});
        Ref(at, 20, {100});
        Ref(at, 24, {101}, seg);
        Ref(at, 28, {101}, seg);
        break;
      case 102:
        Ref(at, 256, {100});
        break;
      case 404:
        Ref(at, 4, {100});
        Ref(at, 8, {101}, seg);
        Ref(at, 12, {101}, seg);
        Ref(at, 20, {100});
        Ref(at, 24, {107});
        break;
      case 403:
        Ref(at, 4, {100});
        Ref(at, 12, {101}, seg);
        Ref(at, 16, {101}, seg);
        Ref(at, 20, {100});
        Ref(at, 24, {107});
        break;
      case 106:
        Ref(at, 4, {100});
        break;
      case 405:
        Ref(at, 4, {100});
        Ref(at, 8, {101}, seg);
        Ref(at, 12, {101}, seg);
        Ref(at, 40, {100});
        Ref(at, 44, {100});
        Ref(at, 48, {100});
        break;
      case 406:
        Ref(at, 4, {100});
        Ref(at, 8, {101}, seg);
        Ref(at, 12, {101}, seg);
        Ref(at, 20, {402});
        Ref(at, 28, {101}, seg);
        if (Get32(img, at + 32) != 0) plainArrays.insert(Get32(img, at + 32));
        Ref(at, 32, {101}, seg);
        Ref(at, 36, {100});
        break;
      case 501:
      case 502:
      case 503:
      case 504:
      case 505:
      case 506:
      case 507:
      case 508:
      case 509:
        Ref(at, 4, {100});
        Ref(at, 8, {106});
        Ref(at, 28, {101}, seg);
        // The items share their first three references; what follows depends on the type. Types
        // 502, 506 and 508 have none beyond those.
        if (type == 501) {
          Ref(at, 48, {105});
          Ref(at, 52, {100});
          Ref(at, 56, {107});
        } else if (type == 507) {
          Ref(at, 40, {100});
        } else if (type == 505) {
          Ref(at, 48, kItems);
          Ref(at, 52, kItems);
        } else if (type == 503) {
          Ref(at, 40, kItems);
          Ref(at, 44, kItems);
        } else if (type == 504 || type == 509) {
          Ref(at, 36, kItems);
        }
        break;
      case 175:
        Ref(at, 8, {105});
        Ref(at, 12, {107});
        break;
      case 176:
        Ref(at, 8, {105});
        Ref(at, 12, {100});
        Ref(at, 16, {501});
        Ref(at, 20, {107});
        break;
      case 202:
        // Pixel data must directly follow the 24-byte record: an image at 0x100 needs the offset
        // 0x118.
        if (Get32(img, at + 12) != at + 24)
          Problem("image at 0x%x has data offset 0x%x", at, Get32(img, at + 12));
        break;
      case 103:
        if (Get32(img, at + 8) != 0 && Get32(img, at + 8) != at + 12)
          Problem("sound at 0x%x has data offset 0x%x", at, Get32(img, at + 8));
        break;
      case 105:
        Ref(at, 4, {101}, seg);
        break;
      case 351:
        Ref(at, 4, {100});
        Ref(at, 8, {402});
        // With a length, the data must start right after the 28 fixed bytes; without one, the
        // offset must be 0. A code at 0x200 thus has 0x21C or 0.
        if (Get32(img, at + 20) != (Get16(img, at + 18) ? at + 28 : 0))
          Problem("IR code at 0x%x has data offset 0x%x", at, Get32(img, at + 20));
        break;
      case 352:
        Ref(at, 4, {100});
        Ref(at, 8, {402});
        break;
      case 305:
        Ref(at, 4, {404, 405, 406});
        Ref(at, 8, {403});
        break;
      case 303:
        Ref(at, 4, {404, 405, 406});
        break;
      case 302:
        Ref(at, 4, {404, 405, 406});
        Ref(at, 8, kItems);
        break;
      case 307:
        Ref(at, 4, {103});
        break;
      case 306:
      case 355:
        Ref(at, 8, {402});
        break;
      case 354:
        Ref(at, 4, {100});
        Ref(at, 8, {402});
        if (Get32(img, at + 44) != (Get16(img, at + 34) ? at + 48 : 0))
          Problem("serial action at 0x%x has command offset 0x%x", at, Get32(img, at + 44));
        break;
      case 356:
        Ref(at, 8, {402});
        Ref(at, 20, {357, 355});
        break;
      case 357:
        Ref(at, 8, {402});
        Ref(at, 20, {355});
        break;
      case 402:
        Ref(at, 4, {100});
        Ref(at, 24, {101}, seg);
        break;
      case 100:
      case 107: {
        const uint32_t len = type == 100 ? Get16(img, at + 4) : Get32(img, at + 4);
        const uint32_t text = Get32(img, at + 8);
        // Length and offset are either both 0 or both set. The length counts the closing zero, so
        // "Menu" has length 5 and its zero lies at `at + 16`.
        if ((len == 0) != (text == 0) || (text != 0 && text != at + 12)) {
          Problem("text record at 0x%x has length %u and text offset 0x%x", at, len, text);
        } else if (len > 0 && img[at + 12 + len - 1] != 0) {
          Problem("text of record at 0x%x is not zero-ended", at);
        }
        break;
      }
      case 101: {
        const uint16_t kind = Get16(img, at + 4);
        const uint16_t count = Get16(img, at + 6);
        if (count == 0) Problem("empty reference array at 0x%x", at);
        std::set<uint16_t> want;
        // The element kind stands for a family of types: 404 also admits 405 and 406, and 406
        // means strings. An unknown kind leaves the set empty, so its non-zero elements are
        // reported again when visited.
        switch (kind) {
          case 404:
            want = {404, 405, 406};
            break;
          case 403:
            want = {403};
            break;
          case 402:
            want = {402};
            break;
          case 175:
            want = {175, 176};
            break;
          case 176:
            want = {176};
            break;
          case 500:
            want = kItems;
            break;
          case 200:
            want = {202};
            break;
          case 300:
            want = {302, 303, 304, 305, 306, 307, 351, 352, 354, 355, 356};
            break;
          case 104:
            want = {104};
            break;
          case 406:
            want = {100};
            break;
          default:
            Problem("array at 0x%x has unknown element kind %u", at, kind);
            break;
        }
        for (uint32_t i = 0; i < count; ++i) {
          const uint32_t target = Get32(img, at + 8 + 4 * i);
          if (plainArrays.count(at)) continue;  // scene numbers, not references
          if (target == 0) {
            // An image array marks a missing image with 0.
            if (kind != 200) Problem("array at 0x%x holds a null element %u", at, i);
          } else
            work.emplace_back(target, want);
        }
        break;
      }
      default:
        break;
    }
  }
};

}  // namespace

CheckReport CheckImage(const std::vector<uint8_t>& img, const Layout* lp) {
  CheckReport report;
  char buf[200];
  if (img.size() % 4 != 0) report.problems.emplace_back("file size is not a multiple of 4");
  const Layout empty;
  const Layout& layout = lp ? *lp : empty;
  if (lp && img.size() != layout.imageSize) {
    std::snprintf(buf, sizeof buf, "file size %zu differs from the laid-out size %u", img.size(),
                  layout.imageSize);
    report.problems.emplace_back(buf);
  }
  // Segments must follow one another, each starting at the aligned end of the one before: start 0
  // and size 50 put the next at 52. The loop does not run without a layout.
  uint32_t expectStart = 0;
  for (int s = 0; lp && s < binforge::SEG_COUNT; ++s) {
    if (layout.start[s] != expectStart) {
      std::snprintf(buf, sizeof buf, "segment %d starts at 0x%x, expected 0x%x", s, layout.start[s],
                    expectStart);
      report.problems.emplace_back(buf);
    }
    if (layout.extent[s] != layout.size[s]) {
      std::snprintf(buf, sizeof buf, "segment %d: written extent %u, sized %u", s, layout.extent[s],
                    layout.size[s]);
      report.problems.emplace_back(buf);
    }
    expectStart = Align4(layout.start[s] + layout.size[s]);
  }
  if (img.empty()) return report;
  Walker w{img, lp, report, {}, {}, {}, {}};
  // The root has no reference to it, so it is queued by hand; it must be of type 151 or 152.
  w.work.emplace_back(0, std::set<uint16_t>{151, 152});
  while (!w.work.empty()) {
    // Copied out, not bound by reference: the entry is popped, and Visit may reallocate the vector
    // while it runs.
    auto [at, types] = w.work.back();
    w.work.pop_back();
    w.Visit(at, types);
  }
  // No two records reached may overlap.
  uint32_t lastEnd = 0, lastStart = 0;
  // The map is ordered by start, so each record is compared with its predecessor: one ending at
  // 0x60 and the next starting at 0x58 overlap, while equal values only touch.
  for (const auto& [start, end] : w.extents) {
    if (start < lastEnd) {
      std::snprintf(buf, sizeof buf, "record at 0x%x overlaps the record at 0x%x", start,
                    lastStart);
      report.problems.emplace_back(buf);
    }
    lastEnd = end;
    lastStart = start;
  }
  return report;
}

std::vector<ActionEntry> ReadActions(const std::vector<uint8_t>& image, uint32_t owner) {
  std::vector<ActionEntry> out;
  if (owner + 60 > image.size()) return out;
  uint32_t list = 0;
  switch (Get16(image, owner)) {
    case 501:
      list = Get32(image, owner + 48);
      break;
    case 175:
    case 176:
      list = Get32(image, owner + 8);
      break;
    default:
      return out;
  }
  // Each hop, from owner to list to array, is checked for 0, range and type; a broken link gives
  // an empty result.
  if (list == 0 || list + 8 > image.size() || Get16(image, list) != 105) return out;
  const uint32_t array = Get32(image, list + 4);
  if (array == 0 || array + 8 > image.size() || Get16(image, array) != 101) return out;
  const uint16_t count = Get16(image, array + 6);
  if (array + 8 + 4u * count > image.size()) return out;
  for (uint16_t i = 0; i < count; ++i) {
    ActionEntry e;
    e.offset = Get32(image, array + 8 + 4u * i);
    // An action outside the image ends the list; those read before it are kept.
    if (e.offset + 8 > image.size()) break;
    e.type = Get16(image, e.offset);
    // Where the main value lies depends on the type: a delay of 300 is the 32-bit number at offset
    // 16, a special action's code a 16-bit one at offset 4.
    switch (e.type) {
      case 306:
        e.value = Get32(image, e.offset + 16);
        break;
      case 305:
        e.value = Get32(image, e.offset + 8);
        break;
      case 304:
        e.value = Get16(image, e.offset + 4);
        break;
      default:
        break;
    }
    out.push_back(e);
  }
  return out;
}

std::vector<uint8_t> ReadIrCode(const std::vector<uint8_t>& image, const ActionEntry& action) {
  const uint32_t at = action.offset;
  // Added in 64 bits, so an offset near the top of the 32-bit range cannot wrap round and pass the
  // test.
  if (uint64_t(at) + 28 > image.size() || Get16(image, at) != 351) return {};
  const uint32_t size = Get16(image, at + 18);
  const uint32_t data = Get32(image, at + 20);
  if (size == 0 || data == 0 || uint64_t(data) + size > image.size()) return {};
  return std::vector<uint8_t>(image.begin() + data, image.begin() + data + size);
}

// The offsets come in ascending order, as the map is sorted by them.
std::vector<uint32_t> RecordsOfType(const CheckReport& report, uint16_t type) {
  std::vector<uint32_t> out;
  for (const auto& [at, t] : report.records)
    if (t == type) out.push_back(at);
  return out;
}

}  // namespace bftest
