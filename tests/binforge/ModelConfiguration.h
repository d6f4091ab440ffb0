// A remote configuration built the way the editor builds one (through the
// model's builder interface), used where the model, our XML writer and the
// compiler meet: devices with pages, labelled buttons with bitmaps, a panel,
// hard keys, action lists of IR codes in several code forms, delays and a
// jump, and an extender that the IR codes go out through.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "editor/model/ModelTestUtil.h"
#include "linkwell/BasicIrCode.h"
#include "model/datamanager/DataManager.h"
#include "model/datamodel/ActionProperty.h"
#include "model/datamodel/AliasAction.h"
#include "model/datamodel/ButtonElement.h"
#include "model/datamodel/DeviceElement.h"
#include "model/datamodel/Enumerations.h"
#include "model/datamodel/ExtenderElement.h"
#include "model/datamodel/ImageProperty.h"
#include "model/datamodel/IrAction.h"
#include "model/datamodel/ItemElement.h"
#include "model/datamodel/KeyElement.h"

namespace integration {

struct IrCase {
  const char* form;  // what kind of code the text is, for messages
  const char* text;
  int irType;  // IRCODE_IR or IRCODE_DB (a code taken from the database)
};

// Code texts of the forms the IR code dialogs hand to the model.
inline const std::vector<IrCase>& IrCases() {
  static const std::vector<IrCase> cases = {
      {"RC5", "5000 0000 0000 0001 0005 000c", IRCODE_IR},
      {"RC5 extended", "5001 0000 0000 0002 0003 0021 0015 0000", IRCODE_IR},
      {"RC6", "6000 0000 0000 0001 0012 00c4", IRCODE_IR},
      {"RC6 mode 6A", "616a 0000 0000 0001 0035 00a7", IRCODE_IR},
      {"NEC", "9000 0000 0000 0002 0004 00fb 0008 00f7", IRCODE_IR},
      {"NEC short", "9001 0000 0000 0001 0004 0008", IRCODE_IR},
      {"learned HEX once", "0000 0073 0000 0001 0020 0abc", IRCODE_IR},
      {"learned HEX repeat", "0000 006d 0002 0002 0155 00aa 0015 0040 0015 0015 0015 05ed",
       IRCODE_IR},
      {"SIF from the database", "00 0F 6A 02 65 B3 20 40 3F 4F AF 84 77 92 9F A7 57 C8 3B C9 37",
       IRCODE_DB},
  };
  return cases;
}

// Builds the configuration into m and resolves it; the bitmaps go to folder.
// The IR actions get the XML ids 1..IrCases().size() in case order; all of
// them belong to the television, which sends through port 2 of the extender.
inline void BuildRemoteConfiguration(CDataManager& m, const std::filesystem::path& folder) {
  modeltest::WriteFile(folder / "Bitmaps" / "up.bmp", modeltest::MakeBmp(16, 12, 24, 0x2050a0));
  modeltest::WriteFile(folder / "Bitmaps" / "down.bmp", modeltest::MakeBmp(16, 12, 24, 0xa05020));
  m.SetLoadedFolder(folder.string());
  m.SetName("Living room");
  m.AddImage(1)->SetFileName(".\\Bitmaps\\up.bmp");
  IXmlImage* down = m.AddImage(2);
  down->SetFileName("./Bitmaps/down.bmp");
  down->SetTransparencyType(TRANSPARENCY_UPPERLEFT);

  IXmlExtender* e = m.AddExtender(1);
  e->SetExtenderType(EXTENDER_BASIC);
  e->SetName("Cabinet");
  e->SetIdentifier(5);
  e->AddPort({EXTENDERPORT_IR, 1});
  e->AddPort({EXTENDERPORT_IR, 2});

  const std::vector<IrCase>& codes = IrCases();
  const int irCount = static_cast<int>(codes.size());
  for (int i = 0; i < irCount; ++i) {
    IXmlIrCodeAction* ir = m.AddIrCodeAction(i + 1);
    ir->SetIrType(codes[i].irType);
    ir->SetDuration(i % 2 ? tagIrDuration{IRDURATION_NRREPEATS, 2}
                          : tagIrDuration{IRDURATION_DURATION, 300});
    CBasicIrCode code;
    code.FromString(codes[i].text);
    ir->SetIrCode(code);
    ir->SetName(codes[i].form);
    ir->SetFunction("Function " + std::to_string(i));
  }
  const int delayId = irCount + 1, jumpId = irCount + 2, jumpBackId = irCount + 3;
  m.AddDelayAction(delayId)->SetDelay(400);
  IXmlAliasAction* jump = m.AddAliasAction(jumpId);
  jump->SetAliasType(ALIAS_JUMP);
  jump->SetDeviceId(11);
  jump->SetPageId(103);
  IXmlAliasAction* back = m.AddAliasAction(jumpBackId);
  back->SetAliasType(ALIAS_JUMP);
  back->SetDeviceId(10);
  back->SetPageId(101);

  // One list per button: an IR code, a delay, and every third a jump.
  for (int i = 0; i < irCount; ++i) {
    IXmlActionList* l = m.AddActionList(i + 1);
    l->AddAction(i + 1);
    l->AddAction(delayId);
    if (i % 3 == 2) l->AddAction(jumpId);
  }
  // The keys' lists run several codes with delays between them.
  IXmlActionList* keyList = m.AddActionList(irCount + 1);
  for (int a : {1, delayId, 3, delayId, 5}) keyList->AddAction(a);
  IXmlActionList* channelList = m.AddActionList(irCount + 2);
  channelList->AddAction(irCount);
  channelList->AddAction(jumpId);
  // The amplifier has no extender and sends no IR: every code goes out
  // through the television's extender port.
  IXmlActionList* backList = m.AddActionList(irCount + 3);
  backList->AddAction(delayId);
  backList->AddAction(jumpBackId);

  IXmlPage* p1 = m.AddPage(100);
  p1->SetLabel("Watch");
  p1->SetNextPageId(101);
  IXmlPage* p2 = m.AddPage(101);
  p2->SetLabel("Tune");
  for (int i = 0; i < irCount; ++i) {
    IXmlButton* b = m.AddButton(200 + i);
    b->SetPosition(tagPosition(10 + 70 * (i % 3), 40 + 50 * (i / 3)));
    b->SetDimension(tagDimension{64, 40});
    b->SetLabel(codes[i].form);
    b->SetImageId(1);
    b->SetImagePressedId(2);
    b->SetActionList(i + 1);
    (i < irCount / 2 ? p1 : p2)->AddItem(200 + i);
  }
  IXmlPanel* panel = m.AddPanel(300);
  panel->SetPosition(tagPosition(0, 0));
  panel->SetDimension(tagDimension{240, 30});
  panel->SetLabel("Television");
  panel->SetBackgroundColor(tagColor(255, 20, 20, 60));
  p1->AddItem(300);

  IXmlKey* volume = m.AddKey(1);
  volume->SetKeyKind(KEY_HARDKEY);
  volume->SetKeyId(HK_VOLUMEUP);
  volume->SetActionList(irCount + 1);
  IXmlKey* channel = m.AddKey(2);
  channel->SetKeyKind(KEY_HARDKEY);
  channel->SetKeyId(HK_CHANNELUP);
  channel->SetActionList(irCount + 2);

  IXmlDevice* tv = m.AddDevice(10);
  tv->SetLabel("Television");
  tv->SetFirstPageId(100);
  tv->AddKey(1);
  tv->AddKey(2);
  tv->SetNextDeviceId(11);
  tv->SetExtenderId(1);
  tv->SetPort({EXTENDERPORT_IR, 2});

  IXmlPage* p3 = m.AddPage(103);
  p3->SetLabel("Amplifier");
  IXmlButton* ampButton = m.AddButton(400);
  ampButton->SetPosition(tagPosition(20, 20));
  ampButton->SetDimension(tagDimension{80, 40});
  ampButton->SetLabel("Back to TV");
  ampButton->SetActionList(irCount + 3);
  p3->AddItem(400);
  IXmlDevice* amp = m.AddDevice(11);
  amp->SetLabel("Amplifier");
  amp->SetFirstPageId(103);

  m.AddPage(102)->SetLabel("Home");
  m.AddDevice(2)->SetFirstPageId(102);
  m.SetSystemDevice(1);
  m.SetHomeDevice(2);
  m.SetFirstDeviceId(10);
  m.CreateControlPanelSettings()->SetText("Living room");
  m.PostLoad();
}

}  // namespace integration
