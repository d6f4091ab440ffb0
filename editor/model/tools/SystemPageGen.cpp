// Writes the hidden system configuration "SystemPage.cfg": the templates
// from which new configurations, brand devices, system and home pages and
// the object toolbox's items are made. Built through the same builder and
// writer as every project, so that it always fits the current format.
//
// Usage: kp_systempage_gen <output file>
#include <cstdio>
#include <filesystem>
#include <string>

#include "markweave/Markweave.h"
#include "model/datamanager/DataManager.h"
#include "model/datamanager/ProjectFile.h"
#include "model/datamodel/ButtonElement.h"
#include "model/datamodel/DeviceElement.h"
#include "model/datamodel/ExtenderElement.h"
#include "model/datamodel/ItemElement.h"

namespace {

// The toolbox inserts the system page's items 1 to 14 in this order:
// buttons, panels, then the status fields.
void AddToolboxItems(CDataManager& m, IXmlPage* page) {
  int id = 1;
  for (int i = 0; i < 2; ++i, ++id) {
    IXmlButton* b = m.AddButton(id);
    b->SetLabel(i == 0 ? "Button" : "Toggle");
    b->SetButtonType(i == 0 ? BUTTON_NORMAL : BUTTON_TOGGLE);
    b->SetPosition(tagPosition(20 + 110 * i, 60));
    b->SetDimension(tagDimension{100, 40});
    b->SetBackgroundColor(tagColor(255, 64, 64, 64));
    b->SetTextColor(tagColor(255, 255, 255, 255));
    page->AddItem(id);
  }
  for (int i = 0; i < 2; ++i, ++id) {
    IXmlPanel* p = m.AddPanel(id);
    p->SetLabel(i == 0 ? "Panel" : "");
    p->SetNoFill(i == 1);
    p->SetPosition(tagPosition(20 + 110 * i, 120));
    p->SetDimension(tagDimension{100, 100});
    page->AddItem(id);
  }
  static const int kStatus[] = {STATUSFIELD_TIMESTATUS,         STATUSFIELD_DATESTATUS,
                                STATUSFIELD_BATTERYLEVELSTATUS, STATUSFIELD_PAGENUMBERSTATUS,
                                STATUSFIELD_ACTIVITYNAMESTATUS, STATUSFIELD_PAGENAMESTATUS,
                                STATUSFIELD_ACTIONPLAYSTATUS,   STATUSFIELD_WIFISTATUS,
                                STATUSFIELD_USBSTATUS,          STATUSFIELD_MESSAGESTATUS};
  int i = 0;
  for (int kind : kStatus) {
    IXmlStatusField* s = m.AddStatusField(id);
    s->SetStatusFieldType(kind);
    s->SetPosition(tagPosition(20 + 60 * (i % 10), 240));
    s->SetDimension(tagDimension{56, 20});
    s->SetTextColor(tagColor(255, 255, 255, 255));
    page->AddItem(id);
    ++id;
    ++i;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output file>\n", argv[0]);
    return 2;
  }
  std::filesystem::path out = argv[1];
  std::filesystem::path staging = out;
  staging += ".staging";

  CDataManager m;
  m.SetName("System configuration");
  // System device: DOT, POT and system page, in the order that types them.
  IXmlDevice* system = m.AddDevice(1);
  system->SetLabel("System");
  system->SetFirstPageId(10);
  m.AddPage(10)->SetLabel("Device Overview");
  m.AddPage(10)->SetNextPageId(11);
  m.AddPage(11)->SetLabel("Page Overview");
  m.AddPage(11)->SetNextPageId(12);
  IXmlPage* systemPage = m.AddPage(12);
  systemPage->SetLabel("System");
  AddToolboxItems(m, systemPage);
  m.SetSystemDevice(1);

  IXmlDevice* home = m.AddDevice(2);
  home->SetLabel("Home");
  home->SetFirstPageId(13);
  m.AddPage(13)->SetLabel("Home");
  m.SetHomeDevice(2);

  // One device of each brand type, each with its brand page.
  struct Brand {
    int type;
    const char* label;
  };
  static const Brand kBrands[] = {{DEVICETYPE_ESCIENT, "Escient"},
                                  {DEVICETYPE_LUTRON, "Lutron"},
                                  {5, "Imerge"},
                                  {6, "Media Center"}};
  int deviceId = 3, pageId = 14;
  for (const Brand& b : kBrands) {
    IXmlDevice* d = m.AddDevice(deviceId);
    d->SetLabel(b.label);
    d->SetDeviceType(b.type);
    d->SetFirstPageId(pageId);
    m.AddPage(pageId)->SetLabel(b.label);
    if (&b != &kBrands[3]) d->SetNextDeviceId(deviceId + 1);
    ++deviceId;
    ++pageId;
  }
  m.SetFirstDeviceId(3);

  IXmlExtender* e = m.AddExtender(1);
  e->SetExtenderType(EXTENDER_ADVANCED);
  e->SetIdentifier(1);
  e->SetName("Extender 1");
  for (int port = 1; port <= 4; ++port) e->AddPort(tagExtenderPort{EXTENDERPORT_IR, port});
  m.CreateControlPanelSettings();
  m.PostLoad();

  auto lookup = [](int code, int& major, int& minor) {
    if (code != 1400) return false;
    major = 4;
    minor = 1;
    return true;
  };
  CProjectFile project(lookup, 1400, nullptr);
  std::unique_ptr<CXmlParser> parser = CXmlParserFactory().CreateXmlParser(4, 1);
  std::string error;
  std::filesystem::create_directories(out.parent_path().empty() ? "." : out.parent_path());
  bool ok = project.Save(m, parser.get(), out, staging, nullptr, true, error);
  std::error_code ec;
  std::filesystem::remove_all(staging, ec);
  if (!ok) {
    std::fprintf(stderr, "%s: %s\n", out.c_str(), error.c_str());
    return 1;
  }
  return 0;
}
