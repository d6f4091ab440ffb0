// The test's own reading of a binary configuration, written from the record
// layouts alone (it shares no code with the compiler): each record becomes
// named fields as text, so that a table of cases can hold the values the
// remote must receive as literals.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace bftest {

using Fields = std::map<std::string, std::string>;

// The text of a "STRING" record; "" for a reference of 0.
std::string StringText(const std::vector<uint8_t>& img, uint32_t ref);
// A zero-ended text stored in place, at most `room` bytes.
std::string TextInPlace(const std::vector<uint8_t>& img, uint32_t at, uint32_t room);
// The elements of a reference array ("101" header).
std::vector<uint32_t> ArrayElements(const std::vector<uint8_t>& img, uint32_t array);

// One action record: "record" names its kind ("DELAY", "IRCODE", ...), the
// other fields are its values ("extender" is the identifier text of the
// extender it names, "none" without one). A power-sense start also tells
// what follows it ("then").
Fields DecodeAction(const std::vector<uint8_t>& img, uint32_t at);
// The actions behind a button or key record, in order.
std::vector<Fields> DecodeActionsOf(const std::vector<uint8_t>& img, uint32_t owner);
// An activity record ("ACTIVITY", "CESERVERACTIVITY", "LUTRONACTIVITY").
Fields DecodeActivity(const std::vector<uint8_t>& img, uint32_t at);
// An "Extender" record with its ports as "kind:number" pairs.
Fields DecodeExtender(const std::vector<uint8_t>& img, uint32_t at);

// The user root's parts.
struct tagUserRoot {
  uint32_t home = 0, system = 0, settings = 0;
  std::vector<uint32_t> activities, extenders;
};
tagUserRoot DecodeUserRoot(const std::vector<uint8_t>& img);

// The name of the activity a reference points at; "none" for 0.
std::string ActivityName(const std::vector<uint8_t>& img, uint32_t ref);

}  // namespace bftest
