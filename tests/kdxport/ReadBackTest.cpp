// The dialect 3 output of the translator must open in the editor: every
// synthetic legacy format is translated and then read by the configuration
// reader of the previous generation into the model, which must hold what the
// legacy file had.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "QvfBuilder.h"
#include "TestUtil.h"
#include "kdxport/KdxPort.h"
#include "kdxport/KdxPortApp.h"
#include "markweave/Markweave.h"
#include "model/datamanager/DataManager.h"
#include "model/datamanager/IXml.h"
#include "model/datamodel/ActionProperty.h"
#include "model/datamodel/ButtonElement.h"
#include "model/datamodel/Enumerations.h"
#include "model/datamodel/ImageSource.h"
#include "model/datamodel/IrAction.h"
#include "model/datamodel/ItemElement.h"
#include "model/datamodel/PanelElement.h"

using namespace qvftest;

namespace {

std::string Hex(uint32_t format) {
  std::ostringstream s;
  s << std::hex << format;
  return s.str();
}

std::vector<IXmlAction*> Actions(IXmlActionList* list) {
  std::vector<IXmlAction*> out;
  for (int i = 0; list && i < list->GetActionCount(); ++i) out.push_back(list->GetAction(i, nullptr));
  return out;
}

std::vector<int> Types(IXmlActionList* list) {
  std::vector<int> out;
  for (IXmlAction* a : Actions(list)) out.push_back(a->GetType());
  return out;
}

int CountOf(const std::vector<int>& types, int type) {
  int n = 0;
  for (int t : types) n += t == type;
  return n;
}

std::vector<int> Delays(IXmlActionList* list) {
  std::vector<int> out;
  for (IXmlAction* a : Actions(list))
    if (a->GetType() == ACTION_DELAY) out.push_back(static_cast<IXmlDelayAction*>(a)->GetDelay());
  return out;
}

IXmlKey* KeyLabelled(IXmlDevice* d, const std::string& label) {
  for (int i = 0; i < d->GetKeyCount(); ++i)
    if (d->GetKeyXml(i)->GetLabel() == label) return d->GetKeyXml(i);
  return nullptr;
}

IXmlButton* Button(IXmlPage* page, int index) {
  IXmlItem* it = page->GetItem(index);
  return it && it->GetItemType() == ITEM_BUTTON ? static_cast<IXmlButton*>(it) : nullptr;
}

class ReadBack : public ::testing::TestWithParam<uint32_t> {
 protected:
  void SetUp() override {
    kdxport::App().Reset();
    dir = FreshDir("readback_" + Hex(GetParam()));
  }

  // Translates the sample of the format and loads the result into the model.
  void TranslateAndLoad() {
    const auto src = dir / "in.qvf";
    ASSERT_TRUE(BuildSample(GetParam()).Save(src));
    const auto dst = dir / "PanelCraft.xml";
    if (!ZMT_QVF2XML_V_3_0(src.c_str(), dst.c_str(), "TX1400")) {
      char* e = ZMT_GetLastError();
      const std::string err = e ? e : "(none)";
      KdxPort_Free(e);
      FAIL() << "translation failed: " << err;
    }
    auto parser = CXmlParserFactory().CreateXmlParser(3, 0);
    ASSERT_NE(parser, nullptr);
    ASSERT_TRUE(model.Load(parser.get(), dir.string(), "PanelCraft.xml")) << model.GetLastFileError();
    EXPECT_EQ(model.GetLastFileError(), "");
  }

  IXmlDevice* UserDevice(const std::string& label) {
    for (int i = 0; i < model.GetDeviceCount(); ++i)
      if (model.GetDevice(i, nullptr)->GetLabel() == label) return model.GetDevice(i, nullptr);
    return nullptr;
  }

  std::filesystem::path dir;
  CDataManager model;
};

TEST_P(ReadBack, DevicesPagesAndItems) {
  ASSERT_NO_FATAL_FAILURE(TranslateAndLoad());
  // The user devices in file order; the device marked "not kept" and the
  // template device are not among them.
  std::vector<std::string> names;
  for (int i = 0; i < model.GetDeviceCount(); ++i) names.push_back(model.GetDevice(i, nullptr)->GetLabel());
  EXPECT_EQ(names, (std::vector<std::string>{"TV & <Sat>", "Sys"}));

  // The legacy home page lives in the system device; the home device is there.
  IXmlDevice* sys = model.GetSystemDevice(nullptr);
  ASSERT_NE(sys, nullptr);
  ASSERT_EQ(sys->GetPageCountXml(), 1);
  EXPECT_EQ(sys->GetPageXml(0)->GetLabel(), "home");
  ASSERT_EQ(sys->GetPageXml(0)->GetItemCount(), 1);
  ASSERT_NE(Button(sys->GetPageXml(0), 0), nullptr);
  EXPECT_EQ(Button(sys->GetPageXml(0), 0)->GetLabel(), "Home");
  EXPECT_NE(model.GetHomeDevice(nullptr), nullptr);

  IXmlDevice* tv = UserDevice("TV & <Sat>");
  ASSERT_NE(tv, nullptr);
  ASSERT_EQ(tv->GetPageCountXml(), 2);
  EXPECT_EQ(tv->GetPageXml(0)->GetLabel(), "Main");
  EXPECT_EQ(tv->GetPageXml(1)->GetLabel(), "Extra");
  EXPECT_EQ(tv->GetPageXml(1)->GetItemCount(), 0);

  // The frame's buttons follow the frame; the skipped child is gone.
  IXmlPage* main = tv->GetPageXml(0);
  const std::vector<std::pair<int, std::string>> want = {
      {ITEM_BUTTON, "Play"}, {ITEM_PANEL, "Group"}, {ITEM_BUTTON, "Stop"}, {ITEM_BUTTON, ""}};
  ASSERT_EQ(main->GetItemCount(), static_cast<int>(want.size()));
  for (size_t i = 0; i < want.size(); ++i) {
    IXmlItem* it = main->GetItem(static_cast<int>(i));
    ASSERT_EQ(it->GetItemType(), want[i].first) << i;
    const std::string label = it->GetItemType() == ITEM_PANEL ? static_cast<IXmlPanel*>(it)->GetLabel()
                                                              : static_cast<IXmlButton*>(it)->GetLabel();
    EXPECT_EQ(label, want[i].second) << i;
  }
  // A button with a picture takes the picture's size; a plain one keeps its own.
  EXPECT_EQ(static_cast<IXmlButton*>(main->GetItem(2))->GetDimension(), (tagDimension{11, 1}));
  EXPECT_EQ(static_cast<IXmlButton*>(main->GetItem(3))->GetDimension(), (tagDimension{40, 20}));
}

TEST_P(ReadBack, BitmapsReachTheItems) {
  ASSERT_NO_FATAL_FAILURE(TranslateAndLoad());
  IXmlDevice* tv = UserDevice("TV & <Sat>");
  ASSERT_NE(tv, nullptr);
  ASSERT_EQ(tv->GetPageCountXml(), 2);
  IXmlPage* main = tv->GetPageXml(0);
  ASSERT_EQ(main->GetItemCount(), 4);
  // The .bmp files written beside the XML are read back with their sizes.
  auto* play = dynamic_cast<CButtonElement*>(main->GetItem(0));
  ASSERT_NE(play, nullptr);
  ASSERT_NE(play->GetImageSource(), nullptr);
  ASSERT_NE(play->GetImagePressedSource(), nullptr);
  EXPECT_EQ(play->GetImageSource()->GetWidth(), 20);
  EXPECT_EQ(play->GetImageSource()->GetHeight(), 10);
  auto* stop = dynamic_cast<CButtonElement*>(main->GetItem(2));
  ASSERT_NE(stop, nullptr);
  ASSERT_NE(stop->GetImageSource(), nullptr);
  EXPECT_EQ(stop->GetImageSource()->GetWidth(), 11);
  EXPECT_EQ(stop->GetImageSource()->GetHeight(), 1);
  auto* frame = dynamic_cast<CPanelElement*>(main->GetItem(1));
  ASSERT_NE(frame, nullptr);
  EXPECT_NE(frame->GetImageSource(), nullptr);
  EXPECT_GE(model.GetImageCount(), 2);
}

TEST_P(ReadBack, ActionsAndKeys) {
  ASSERT_NO_FATAL_FAILURE(TranslateAndLoad());
  const bool database = BuildSample(GetParam()).Lay().irDatabase;
  IXmlDevice* tv = UserDevice("TV & <Sat>");
  ASSERT_NE(tv, nullptr);
  ASSERT_EQ(tv->GetPageCountXml(), 2);
  IXmlPage* main = tv->GetPageXml(0);
  ASSERT_EQ(main->GetItemCount(), 4);

  // Play: the 70000 ms delay in its three pieces, the jump to the hidden
  // page, the alias of the Stop button and the final jump back to Main.
  IXmlActionList* play = Button(main, 0)->GetActionListInterface();
  ASSERT_NE(play, nullptr);
  EXPECT_EQ(Delays(play), (std::vector<int>{32000, 32000, 6000}));
  std::vector<std::string> jumps, buttons;
  for (IXmlAction* a : Actions(play)) {
    if (a->GetType() != ACTION_ALIAS) continue;
    auto* alias = static_cast<IXmlAliasAction*>(a);
    if (alias->GetAliasType() == ALIAS_JUMP) {
      ASSERT_NE(alias->GetPageXml(), nullptr);
      EXPECT_EQ(alias->GetDeviceXml(), tv);
      jumps.push_back(alias->GetPageXml()->GetLabel());
    }
    if (alias->GetAliasType() == ALIAS_BUTTON) {
      ASSERT_NE(alias->GetButtonXml(), nullptr);
      buttons.push_back(alias->GetButtonXml()->GetLabel());
    }
  }
  // Models without jumps inside a list keep only the last one, the final jump.
  const bool inListJumps = GetParam() == 0x1 || GetParam() == 0x80001 || GetParam() == 0xA01 || GetParam() == 0xB01;
  EXPECT_EQ(jumps, inListJumps ? (std::vector<std::string>{"Extra", "Main"}) : (std::vector<std::string>{"Main"}));
  EXPECT_EQ(buttons, (std::vector<std::string>{"Stop"}));

  // Stop: its codes and the trailing delay. The RC6A code is a basic code in
  // every format; the other one only where no database ids stand behind it.
  IXmlActionList* stop = Button(main, 2)->GetActionListInterface();
  ASSERT_NE(stop, nullptr);
  const std::vector<int> stopTypes = Types(stop);
  EXPECT_EQ(CountOf(stopTypes, ACTION_IRCODE), database ? 1 : 2);
  ASSERT_FALSE(stopTypes.empty());
  EXPECT_EQ(stopTypes.back(), ACTION_DELAY);
  EXPECT_EQ(Delays(stop), (std::vector<int>{32000}));
  for (IXmlAction* a : Actions(stop)) {
    if (a->GetType() != ACTION_IRCODE) continue;
    auto* ir = dynamic_cast<CIrAction*>(a);
    ASSERT_NE(ir, nullptr);
    EXPECT_TRUE(ir->GetIrCode().IsValid()) << ir->GetIrCode().ToString();
  }
  if (!database) {
    EXPECT_EQ(Types(play).front(), ACTION_IRCODE);
  }

  // Key labels arrive as the code page's bytes; a key's delay list too.
  IXmlKey* left = KeyLabelled(tv, "Left \xE9");
  ASSERT_NE(left, nullptr);
  bool delayKey = false;
  for (int i = 0; i < tv->GetKeyCount(); ++i)
    if (Delays(tv->GetKeyXml(i)->GetActionListInterface()) == std::vector<int>{500}) delayKey = true;
  EXPECT_TRUE(delayKey);
  ASSERT_NE(model.GetSystemDevice(nullptr), nullptr);
  EXPECT_NE(KeyLabelled(model.GetSystemDevice(nullptr), "Right"), nullptr);
}

// The formats whose IR codes carry database ids.
class ReadBackDatabase : public ReadBack {};

std::vector<uint32_t> DatabaseFormats() {
  std::vector<uint32_t> out;
  for (uint32_t f : kAllFormats)
    if (BuildSample(f).Lay().irDatabase) out.push_back(f);
  return out;
}

TEST_P(ReadBackDatabase, DeviceDatabaseIds) {
  ASSERT_NO_FATAL_FAILURE(TranslateAndLoad());
  IXmlDevice* tv = UserDevice("TV & <Sat>");
  ASSERT_NE(tv, nullptr);
  IXmlExtendedData* x = tv->GetExtendedDataXml();
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(x->GetDeviceId(), 5);
  EXPECT_EQ(x->GetCodeSetId(), 7);
  EXPECT_EQ(x->GetBrandId(), 3);
}

// Database codes become the model's database code actions: a DBCODE takes
// the ids of the device that holds it, a SPECIFICDBCODE its own.
TEST_P(ReadBackDatabase, DatabaseCodes) {
  ASSERT_NO_FATAL_FAILURE(TranslateAndLoad());
  IXmlDevice* tv = UserDevice("TV & <Sat>");
  ASSERT_NE(tv, nullptr);
  ASSERT_EQ(tv->GetPageCountXml(), 2);
  IXmlPage* main = tv->GetPageXml(0);
  ASSERT_EQ(main->GetItemCount(), 4);
  struct Want {
    const char* what;
    IXmlActionList* list;
    std::vector<int> types;
    int device, codeSet, brand;
  };
  IXmlKey* left = KeyLabelled(tv, "Left \xE9");
  ASSERT_NE(left, nullptr);
  const Want wants[] = {
      {"Play", Button(main, 0)->GetActionListInterface(), {}, 5, 7, 3},
      {"Stop", Button(main, 2)->GetActionListInterface(), {ACTION_LEGACY, ACTION_IRCODE, ACTION_DELAY}, 5, 7, 3},
      {"key Left", left->GetActionListInterface(), {ACTION_LEGACY}, 5, 0, 3},
  };
  for (const Want& w : wants) {
    ASSERT_NE(w.list, nullptr) << w.what;
    const std::vector<int> types = Types(w.list);
    if (!w.types.empty()) {
      EXPECT_EQ(types, w.types) << w.what;
    }
    ASSERT_FALSE(types.empty()) << w.what;
    ASSERT_EQ(types.front(), ACTION_LEGACY) << w.what;
    auto* code = static_cast<IXmlLegacyAction*>(w.list->GetAction(0, nullptr));
    EXPECT_EQ(code->GetDeviceId(), w.device) << w.what;
    EXPECT_EQ(code->GetCodeSetId(), w.codeSet) << w.what;
    EXPECT_EQ(code->GetBrandId(), w.brand) << w.what;
    EXPECT_EQ(code->GetDuration().kind, 0) << w.what;  // while pressed
  }
}

int Occurrences(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

// A legacy beep is written as a dialect 3 "Beep" action, which the editor's
// model has no action for: reading the file back leaves the beeps out and
// keeps every other action of their lists, in order.
TEST_P(ReadBack, Beeps) {
  ASSERT_NO_FATAL_FAILURE(TranslateAndLoad());
  // The sample beeps in Play's list, in the timer's start entry and, where
  // the device has a tenth key, in that key's list.
  const std::string xml = ReadAll(dir / "PanelCraft.xml");
  const int keys = BuildSample(GetParam()).Lay().keyCount;
  EXPECT_EQ(Occurrences(xml, "<Beep>"), keys > 9 ? 3 : 2);
  EXPECT_EQ(Occurrences(xml, "<DurationFrequencyVolume>500 4000 128</DurationFrequencyVolume>"), 2);

  IXmlDevice* tv = UserDevice("TV & <Sat>");
  ASSERT_NE(tv, nullptr);
  ASSERT_EQ(tv->GetPageCountXml(), 2);
  IXmlPage* main = tv->GetPageXml(0);
  ASSERT_EQ(main->GetItemCount(), 4);
  IXmlActionList* play = Button(main, 0)->GetActionListInterface();
  ASSERT_NE(play, nullptr);
  // Play held: code, delay (three pieces), beep, [jump to Extra], key alias,
  // button alias, final jump to Main. The device alias and the timer are no
  // actions of a list in dialect 3.
  const bool database = BuildSample(GetParam()).Lay().irDatabase;
  const bool inListJumps = GetParam() == 0x1 || GetParam() == 0x80001 || GetParam() == 0xA01 || GetParam() == 0xB01;
  std::vector<int> want = {database ? ACTION_LEGACY : ACTION_IRCODE, ACTION_DELAY, ACTION_DELAY, ACTION_DELAY};
  std::vector<int> aliases;
  if (inListJumps) aliases.push_back(ALIAS_JUMP);
  aliases.insert(aliases.end(), {ALIAS_KEY, ALIAS_BUTTON, ALIAS_JUMP});
  want.insert(want.end(), aliases.size(), ACTION_ALIAS);
  EXPECT_EQ(Types(play), want);
  EXPECT_EQ(Delays(play), (std::vector<int>{32000, 32000, 6000}));
  std::vector<int> kinds;
  for (IXmlAction* a : Actions(play))
    if (a->GetType() == ACTION_ALIAS) kinds.push_back(static_cast<IXmlAliasAction*>(a)->GetAliasType());
  EXPECT_EQ(kinds, aliases);

  // The tenth key held nothing but a beep: the key is still there, with an
  // empty list. Which key number it has is read from the file.
  if (keys > 9) {
    std::smatch m;
    ASSERT_TRUE(std::regex_search(xml, m, std::regex("<ACTION id=\"([0-9]+)\">\\s*<Beep>\\s*"
                                                     "<DurationFrequencyVolume>100 ")));
    const std::string action = m[1];
    ASSERT_TRUE(std::regex_search(xml, m, std::regex("<ACTIONLIST id=\"([0-9]+)\">\\s*<Action id=\"" + action +
                                                     "\"/>\\s*</ACTIONLIST>")));
    const std::string list = m[1];
    ASSERT_TRUE(std::regex_search(xml, m, std::regex("<KeyActionList id=\"" + list +
                                                     "\"/></(HARDKEY|FIRMKEY)>\\s*<KeyID>([0-9]+)</KeyID>")));
    const int keyId = std::stoi(m[2]);
    IXmlKey* beepKey = nullptr;
    for (int i = 0; i < tv->GetKeyCount(); ++i)
      if (tv->GetKeyXml(i)->GetKeyId() == keyId) beepKey = tv->GetKeyXml(i);
    ASSERT_NE(beepKey, nullptr) << "key " << keyId;
    ASSERT_NE(beepKey->GetActionListInterface(), nullptr);
    EXPECT_EQ(beepKey->GetActionListInterface()->GetActionCount(), 0);
  }
  // No list anywhere holds an action of a kind the model does not know.
  for (int d = 0; d < model.GetDeviceCount(); ++d) {
    IXmlDevice* device = model.GetDevice(d, nullptr);
    for (int p = 0; p < device->GetPageCountXml(); ++p) {
      for (int i = 0; i < device->GetPageXml(p)->GetItemCount(); ++i) {
        IXmlButton* b = Button(device->GetPageXml(p), i);
        if (b == nullptr) continue;
        for (int type : Types(b->GetActionListInterface()))
          EXPECT_TRUE(type >= ACTION_DELAY && type <= ACTION_SPECIAL) << type;
      }
    }
  }
}

std::string FormatName(const ::testing::TestParamInfo<uint32_t>& info) { return "format_" + Hex(info.param); }

INSTANTIATE_TEST_SUITE_P(AllFormats, ReadBack, ::testing::ValuesIn(kAllFormats), FormatName);
INSTANTIATE_TEST_SUITE_P(DatabaseFormats, ReadBackDatabase, ::testing::ValuesIn(DatabaseFormats()), FormatName);

}  // namespace
