/*
 * Turns records in a binary image back into named text values, reading the bytes directly at fixed
 * positions. A record begins with a 16-bit type code, and its references are 32-bit offsets from
 * the start of the image, with 0 for none. DecodeUserRoot starts at offset 0 and yields the
 * offsets that DecodeActivity and DecodeExtender take, while DecodeActionsOf goes from an owner to
 * its actions. Nothing is kept between calls, so offsets have to be used with the image they came
 * from.
 */
#include "RecordDecoder.h"

#include <cstdio>

#include "BinaryCheck.h"

namespace bftest {

namespace {

std::string Num(uint32_t v) { return std::to_string(v); }

// Writes bytes as pairs of digits with blanks between them, so 13 and 10 give "0D 0A". A length
// that runs past the end of the image yields a shorter text.
std::string HexBytes(const std::vector<uint8_t>& img, uint32_t at, uint32_t length) {
  std::string out;
  for (uint32_t i = 0; i < length && at + i < img.size(); ++i) {
    char b[4];
    std::snprintf(b, sizeof b, "%02X", img[at + i]);
    out += (out.empty() ? "" : " ") + std::string(b);
  }
  return out;
}

// Tells three cases apart: no reference, a reference to a record of another type, and an extender,
// which is shown by the identifier string that DecodeExtender also reads at +4.
std::string ExtenderOf(const std::vector<uint8_t>& img, uint32_t ref) {
  if (ref == 0) return "none";
  if (Get16(img, ref) != 402) return "not an extender";
  return StringText(img, Get32(img, ref + 4));
}

std::string RecordName(uint16_t type) {
  switch (type) {
    case 302:
      return "BUTTONALIAS";
    case 303:
      return "KEYALIAS";
    case 304:
      return "SPECIALACTION";
    case 305:
      return "JUMP";
    case 306:
      return "DELAY";
    case 307:
      return "SOUNDACTION";
    case 351:
      return "IRCODE";
    case 352:
      return "DBCODE";
    case 354:
      return "SERIALACTION";
    case 355:
      return "RELAYACTION";
    case 356:
      return "POWERSENSEACTION";
    case 357:
      return "BOOLEANSTATEMENT";
    default:
      // An unlisted type keeps its number in the text, so a failed comparison shows which record
      // was found.
      return "record " + std::to_string(type);
  }
}

}  // namespace

// A missing reference, a record that is not a string and an empty string all give an empty result.
// Callers that need to tell a missing one apart test the offset first.
std::string StringText(const std::vector<uint8_t>& img, uint32_t ref) {
  if (ref == 0 || Get16(img, ref) != 100) return {};
  const uint32_t length = Get16(img, ref + 4), at = Get32(img, ref + 8);
  // The sum is formed in 64 bits, because a large offset plus the length could wrap around in 32
  // bits and pass the check.
  if (length == 0 || at == 0 || uint64_t(at) + length > img.size()) return {};
  // The stored length includes the terminating byte, which is left out here: "Go" is stored with
  // length 3.
  return std::string(img.begin() + at, img.begin() + at + length - 1);
}

// For text held inside a record instead of behind an offset. It ends at the first zero byte, or
// after room bytes if the field is filled completely.
std::string TextInPlace(const std::vector<uint8_t>& img, uint32_t at, uint32_t room) {
  std::string s;
  for (uint32_t i = 0; i < room && at + i < img.size() && img[at + i]; ++i)
    s += static_cast<char>(img[at + i]);
  return s;
}

// The count is at +6 and the elements follow from +8 in steps of four bytes, so element 2 is at
// +16. Elements are returned raw: for most callers they are offsets, for the scene numbers of an
// activity the values themselves.
std::vector<uint32_t> ArrayElements(const std::vector<uint8_t>& img, uint32_t array) {
  std::vector<uint32_t> out;
  if (array == 0 || Get16(img, array) != 101) return out;
  const uint16_t n = Get16(img, array + 6);
  for (uint16_t i = 0; i < n; ++i) out.push_back(Get32(img, array + 8 + 4u * i));
  return out;
}

std::string ActivityName(const std::vector<uint8_t>& img, uint32_t ref) {
  if (ref == 0) return "none";
  return StringText(img, Get32(img, ref + 4));
}

// Sets only the fields that belong to the record's type; an unlisted type yields just the "record"
// entry. Positions are relative to at, and the same position can mean different things in two
// types.
Fields DecodeAction(const std::vector<uint8_t>& img, uint32_t at) {
  Fields f;
  const uint16_t type = Get16(img, at);
  f["record"] = RecordName(type);
  switch (type) {
    case 306:
      f["delay"] = Num(Get32(img, at + 16));
      f["extender"] = ExtenderOf(img, Get32(img, at + 8));
      break;
    case 307: {
      const uint32_t sound = Get32(img, at + 4);
      // The size is reported only if the reference leads to a record of type 103.
      f["sound bytes"] = sound && Get16(img, sound) == 103 ? Num(Get32(img, sound + 4)) : "none";
      f["delay"] = Num(Get32(img, at + 8));
      break;
    }
    case 351:
      f["name"] = StringText(img, Get32(img, at + 4));
      f["extender"] = ExtenderOf(img, Get32(img, at + 8));
      f["port"] = Num(img[at + 12]);
      // Needs both a count above 0 at +18 and an offset at +20; either one alone counts as no
      // signal.
      f["signal"] = Get16(img, at + 18) > 0 && Get32(img, at + 20) != 0 ? "yes" : "no";
      f["duration"] = Num(Get16(img, at + 24));
      break;
    case 352:
      f["extender"] = ExtenderOf(img, Get32(img, at + 8));
      f["port"] = Num(img[at + 12]);
      f["brand"] = Num(Get16(img, at + 16));
      f["code set"] = Num(Get16(img, at + 18));
      f["device"] = Num(img[at + 20]);
      f["function"] = Num(img[at + 21]);
      f["duration"] = Num(Get16(img, at + 22));
      break;
    case 305: {
      f["module"] = ActivityName(img, Get32(img, at + 4));
      const uint32_t page = Get32(img, at + 8);
      f["page"] = page ? StringText(img, Get32(img, page + 4)) : "none";
      break;
    }
    case 303:
      f["module"] = ActivityName(img, Get32(img, at + 4));
      f["key id"] = Num(img[at + 8]);
      break;
    case 302: {
      f["module"] = ActivityName(img, Get32(img, at + 4));
      const uint32_t button = Get32(img, at + 8);
      f["button"] = button ? StringText(img, Get32(img, button + 4)) : "none";
      break;
    }
    case 304:
      f["code"] = Num(Get16(img, at + 4));
      break;
    case 354:
      f["name"] = StringText(img, Get32(img, at + 4));
      f["extender"] = ExtenderOf(img, Get32(img, at + 8));
      f["port"] = Num(img[at + 12]);
      f["speed"] = Num(img[at + 16]);
      f["data bits"] = Num(img[at + 17]);
      f["parity"] = Num(img[at + 18]);
      f["stop bits"] = Num(img[at + 19]);
      f["repeat delay"] = Num(Get16(img, at + 32));
      f["repeat count"] = Num(Get32(img, at + 40));
      // Length and data are stored apart: the length at +34, the offset of the bytes at +44.
      f["command"] = HexBytes(img, Get32(img, at + 44), Get16(img, at + 34));
      break;
    case 355:
      f["extender"] = ExtenderOf(img, Get32(img, at + 8));
      f["port"] = Num(img[at + 12]);
      f["command"] = Num(img[at + 16]) + "," + Num(img[at + 17]);
      break;
    case 356: {
      f["extender"] = ExtenderOf(img, Get32(img, at + 8));
      f["port"] = Num(img[at + 12]);
      f["end"] = Num(img[at + 16]);
      // What the start tests: one IOCOMMAND for state 1; a BOOLEANSTATEMENT
      // and then the IOCOMMAND for state 0.
      const uint32_t next = Get32(img, at + 20);
      if (next == 0) {
        f["then"] = "none";
      } else if (Get16(img, next) == 355) {
        f["then"] = "IOCOMMAND";
        f["then port"] = Num(img[next + 12]);
      } else if (Get16(img, next) == 357) {
        const uint32_t io = Get32(img, next + 20);
        // Follows one more step, from the statement to the record at its +20. A question mark
        // stands for a missing record or one of another type. Type 355 is called IOCOMMAND here
        // but RELAYACTION when it is decoded on its own.
        f["then"] =
            std::string("BOOLEANSTATEMENT ") + (io && Get16(img, io) == 355 ? "IOCOMMAND" : "?");
        // This port is the one in the statement, not the one in the record behind it.
        f["then port"] = Num(img[next + 12]);
      } else {
        f["then"] = "record " + Num(Get16(img, next));
      }
      break;
    }
    default:
      break;
  }
  return f;
}

// Gives one entry per action in the order in which ReadActions lists them, so tests can compare
// sequences.
std::vector<Fields> DecodeActionsOf(const std::vector<uint8_t>& img, uint32_t owner) {
  std::vector<Fields> out;
  for (const ActionEntry& a : ReadActions(img, owner)) out.push_back(DecodeAction(img, a.offset));
  return out;
}

Fields DecodeActivity(const std::vector<uint8_t>& img, uint32_t at) {
  Fields f;
  const uint16_t type = Get16(img, at);
  f["name"] = StringText(img, Get32(img, at + 4));
  // The byte at +16 is shared: bit 4 is the hidden flag and the low four bits are the media type
  // of a type 405 record. A value of 0x13 means hidden with media type 3.
  f["hidden"] = Num((img[at + 16] >> 4) & 1);
  f["pages"] = Num(static_cast<uint32_t>(ArrayElements(img, Get32(img, at + 12)).size()));
  f["keys"] = Num(static_cast<uint32_t>(ArrayElements(img, Get32(img, at + 8)).size()));
  switch (type) {
    case 404:
      f["record"] = "ACTIVITY";
      break;
    case 405:
      f["record"] = "CESERVERACTIVITY";
      f["media type"] = Num(img[at + 16] & 0x0F);
      f["address"] = TextInPlace(img, at + 20, 16);
      f["port"] = Num(Get16(img, at + 36));
      f["server name"] = StringText(img, Get32(img, at + 40));
      f["brand"] = StringText(img, Get32(img, at + 44));
      // Shows "none" for an absent zone, which StringText alone would return as an empty text.
      f["output zone"] = Get32(img, at + 48) ? StringText(img, Get32(img, at + 48)) : "none";
      break;
    case 406: {
      f["record"] = "LUTRONACTIVITY";
      f["extender"] = ExtenderOf(img, Get32(img, at + 20));
      f["port"] = Num(Get16(img, at + 24));
      std::string names, numbers;
      // Names are joined with a bar because they can contain blanks. The numbers below are joined
      // with blanks, and their array elements are used directly instead of being followed as
      // offsets.
      for (uint32_t ref : ArrayElements(img, Get32(img, at + 28)))
        names += (names.empty() ? "" : "|") + StringText(img, ref);
      for (uint32_t n : ArrayElements(img, Get32(img, at + 32)))
        numbers += (numbers.empty() ? "" : " ") + Num(n);
      f["scene names"] = names;
      f["scene numbers"] = numbers;
      f["brand"] = StringText(img, Get32(img, at + 36));
      break;
    }
    default:
      f["record"] = "record " + Num(type);
      break;
  }
  return f;
}

Fields DecodeExtender(const std::vector<uint8_t>& img, uint32_t at) {
  Fields f;
  f["identifier"] = StringText(img, Get32(img, at + 4));
  f["address"] = TextInPlace(img, at + 8, 16);
  f["advanced"] = Num(img[at + 28]);
  std::string ports;
  // Each port becomes its byte at +4, a colon and its 16-bit value at +6, for example "1:2". An
  // element that is not of type 104 leaves a question mark, so its place in the list stays
  // visible.
  for (uint32_t ref : ArrayElements(img, Get32(img, at + 24))) {
    if (Get16(img, ref) != 104) {
      ports += " ?";
      continue;
    }
    ports += (ports.empty() ? "" : " ") + Num(img[ref + 4]) + ":" + Num(Get16(img, ref + 6));
  }
  f["ports"] = ports;
  return f;
}

// The root record is at the very start of the image. If its type is not 151, the result is
// returned as constructed, without any offsets read. 151 is also the type code that the reading
// tests expect for a UserCF root.
tagUserRoot DecodeUserRoot(const std::vector<uint8_t>& img) {
  tagUserRoot r;
  if (Get16(img, 0) != 151) return r;
  r.home = Get32(img, 24);
  r.system = Get32(img, 28);
  r.activities = ArrayElements(img, Get32(img, 32));
  r.extenders = ArrayElements(img, Get32(img, 36));
  r.settings = Get32(img, 44);
  return r;
}

}  // namespace bftest
