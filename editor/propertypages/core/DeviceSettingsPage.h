// A device's routing through a network extender and one of its ports, and
// for ordinary devices the link to a model of My Database with the refresh
// of the device's database IR codes. The Lutron device has the routing
// alone, through the RS-232 ports of advanced extenders.
#pragma once

#include <string>
#include <vector>

#include "SettingsPages.h"
#include "model/datamodel/ValueTypes.h"

class CExtenderElement;
class IXmlActionList;
namespace ircode {
class IDbPickerSource;
}

// One row of the port picture.
struct tagPictureRow {
  int kind = 0;
  int count = 0;
  int marked = 0;
  bool enabled = false;
  bool operator==(const tagPictureRow&) const = default;
};

class CExtenderRoutingPage : public CDevicePageBase {
 public:
  enum class enumRowDecision { IGNORE, SET_NONE, MOVE_TO_ROW };

  CExtenderRoutingPage(IPageOwner& owner, int pageKind, const char* title, int portKind,
                       bool advancedOnly);

  // Extenders in ascending number, ties in the configuration's order.
  static std::vector<CExtenderElement*> OrderExtenders(std::vector<CExtenderElement*> extenders);
  // What a row's check-box change asks for: clearing the device's own box
  // unroutes it, checking another row moves it there; anything else
  // (no state change, an echo of the page's own rewrite) does nothing.
  static enumRowDecision DecideRowCheck(bool ready, bool oldChecked, bool newChecked,
                                        bool rowIsDevicesExtender);
  // The port picture of an extender kind with port `marked` of the page's
  // port kind marked.
  static std::vector<tagPictureRow> PortRows(int extenderKind, int portKind, int marked);

  void UpdateFromSelection() override;
  bool UpdateFromCommand(CCommand* command) override;
  void Forget() override;
  bool ShowsObject(const void* object) const override;

  // ---- what the controls show ----
  int GetRowCount() const { return static_cast<int>(m_rows.size()); }
  CExtenderElement* GetRowExtender(int row) const;
  std::string GetRowName(int row) const;
  std::string GetRowTypeText(int row) const;
  bool IsRowChecked(int row) const;
  int GetSelectedRow() const { return m_selected; }
  bool ArePortsShown() const { return m_portsShown; }
  const std::vector<std::string>& GetPortEntries() const { return m_portEntries; }
  int GetPortSelection() const { return m_portSelection; }
  const std::vector<tagPictureRow>& GetPortPicture() const { return m_picture; }
  bool IsReady() const { return m_ready; }
  int GetPortKind() const { return m_portKind; }

  // ---- what the user does ----
  void SelectRow(int row);
  bool OnRowCheckChanged(int row, bool checked);
  bool ChoosePort(int index);
  // A port button of the picture: port number n.
  bool OnPortPicked(int number);

  bool SubmitDeviceExtenderCommand(CExtenderElement* extender);
  bool SubmitDeviceExtenderPortCommand(int index);

 protected:
  void FillExtenderList();
  void ShowExtenderOfDevice();
  void ShowPort();

 private:
  void ShowPortsOf(CExtenderElement* extender);
  std::vector<tagExtenderPort> PortsOf(CExtenderElement* extender) const;

  int m_portKind;
  bool m_advancedOnly;
  std::vector<CExtenderElement*> m_rows;
  int m_selected = -1;
  bool m_portsShown = false;
  std::vector<std::string> m_portEntries;
  std::vector<int> m_portNumbers;
  int m_portSelection = -1;
  std::vector<tagPictureRow> m_picture;
  bool m_ready = true;
};

// The database look-ups of the code refresh.
class IIrCodeLookup {
 public:
  virtual ~IIrCodeLookup() = default;
  // 1 found, -2 found with an empty code, 0 not found, -1 failed.
  virtual int GetIRCode(const std::string& brand, const std::string& type, const std::string& model,
                        const std::string& function, std::string& code, bool& isProtected) = 0;
  virtual int GetDuration(const std::string& brand, const std::string& type,
                          const std::string& model, const std::string& function) = 0;
};

// My Database through the editor's database object.
class CEditorDbCodeLookup : public IIrCodeLookup {
 public:
  int GetIRCode(const std::string& brand, const std::string& type, const std::string& model,
                const std::string& function, std::string& code, bool& isProtected) override;
  int GetDuration(const std::string& brand, const std::string& type, const std::string& model,
                  const std::string& function) override;
};

struct tagRefreshResult {
  int refreshed = 0;
  // Database actions whose function My Database does not know: unchanged.
  int kept = 0;
};

class CDeviceSettingsPropPage : public CExtenderRoutingPage {
 public:
  enum : int { LIST_BRAND, LIST_TYPE, LIST_MODEL, LIST_COUNT };

  CDeviceSettingsPropPage(IPageOwner& owner, ircode::IDbPickerSource& source,
                          IIrCodeLookup& lookup);

  // Shows the stored text in a filled list: entry 0 for an empty text, the
  // current entry when it already matches (ignoring case), else the first
  // match, else the text appended; true when it was appended.
  static bool SelectStoredEntry(std::vector<std::string>& entries, int& selection,
                                const std::string& stored);
  // Every database IR action of the lists, in the order visited: keys'
  // lists first, then each page's buttons (and those inside groups).
  static std::vector<IXmlActionList*> ActionListsOf(CDeviceElement* device);

  void UpdateFromSelection() override;
  bool UpdateFromCommand(CCommand* command) override;

  const std::vector<std::string>& GetEntries(int list) const {
    return m_lists[static_cast<std::size_t>(list)];
  }
  int GetListSelection(int list) const { return m_sel[static_cast<std::size_t>(list)]; }
  bool IsLoading() const { return m_loading; }
  bool IsModelMissing() const { return m_modelMissing; }
  bool AreCodeButtonsEnabled() const;

  void ChooseBrand(int index);
  void ChooseDeviceType(int index);
  void ChooseModel(int index);
  // The database became ready while the lists showed the loading entry.
  void RetryFill();

  bool SubmitDeviceDatabaseSettingsCommand();
  tagRefreshResult RefreshDatabaseIrCodes();

 private:
  void FillBrandList();
  void FillDeviceTypeList();
  void FillModelList();
  void ShowStoredLink();
  std::string Chosen(int list) const;

  ircode::IDbPickerSource& m_source;
  IIrCodeLookup& m_lookup;
  std::vector<std::string> m_lists[LIST_COUNT];
  int m_sel[LIST_COUNT] = {0, 0, 0};
  bool m_loading = false;
  bool m_modelMissing = false;
};

// The database the device settings pages read: My Database.
ircode::IDbPickerSource& GetDeviceSettingsPickerSource();
IIrCodeLookup& GetDeviceSettingsCodeLookup();

class CLutronDeviceSettingsPropPage : public CExtenderRoutingPage {
 public:
  explicit CLutronDeviceSettingsPropPage(IPageOwner& owner);
};
