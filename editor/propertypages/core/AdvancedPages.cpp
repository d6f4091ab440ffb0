/*
 * Carries script texts between the model and the fields of three pages: device, page and panel.
 * Selecting an element or receiving a matching command copies model text into the fields, while
 * typing only changes the fields and raises one shared edited flag. Leaving a field with that flag
 * set converts the texts to model bytes and submits them as one command. The page version also
 * keeps a repeat time as typed text, seconds and milliseconds, and derives the stored interval
 * from the seconds at submission.
 */
#include "AdvancedPages.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "LabelPage.h"
#include "misc/NumberText.h"
#include "model/datamodel/DeviceElement.h"
#include "model/datamodel/Enumerations.h"
#include "model/datamodel/PageElement.h"
#include "model/datamodel/PanelElement.h"
#include "model/undoredo/DeviceCommands.h"
#include "model/undoredo/PageCommands.h"
#include "model/undoredo/PanelCommands.h"

// ------------------------------------------------------------ shared edits

void CScriptPageBase::SetScriptName(const std::string& text) {
  // Setting the text already held is no edit, so a control echoing its own content cannot cause a
  // command later.
  if (text == m_name) return;
  m_name = text;
  m_edited = true;
}

void CScriptPageBase::SetScript(const std::string& text) {
  if (text == m_script) return;
  m_script = text;
  m_edited = true;
}

void CScriptPageBase::OnEditLeft() {
  if (!m_edited) return;
  // Cleared before submitting, so a second leave during the submission finds nothing pending. A
  // text that fails conversion stays in the field, but needs another change before leaving submits
  // it.
  m_edited = false;
  SubmitScript();
}

bool CScriptPageBase::ReadTexts(std::string& name, std::string& script) {
  std::optional<std::string> n = CLabelPropPage::EditToModel(m_name);
  std::optional<std::string> s = CLabelPropPage::EditToModel(m_script);
  // Both texts are converted before either output is written, so a failure leaves the caller's
  // strings untouched.
  if (!n || !s) {
    m_owner.ShowMessage("The script holds a character that the remote cannot show.");
    return false;
  }
  name = *n;
  script = *s;
  return true;
}

bool CScriptPageBase::TakeScriptCommand(CCommand* command, int hint, const CDataElement* shown) {
  tagCommandFacts f = command->GetFacts();
  if (f.hint != hint) return false;
  // The null test matters: without it, a command with no element would match a page showing
  // nothing, and ReloadScript would dereference a null pointer.
  if (shown && f.element == shown) {
    ReloadScript();
    m_edited = false;
    Refresh();
  }
  return true;
}

void CScriptPageBase::Forget() {
  CPropertyPage::Forget();
  m_edited = false;
}

// ----------------------------------------------------------- device page

void CDeviceAdvancedPropPage::ReloadScript() {
  m_name = CLabelPropPage::ModelToEdit(m_device->GetTaviroScriptName());
  m_script = CLabelPropPage::ModelToEdit(m_device->GetTaviroScript());
}

void CDeviceAdvancedPropPage::UpdateFromSelection() {
  // Cleared first because ReloadScript runs only when a device is selected; otherwise the previous
  // device's texts would remain on show.
  m_name.clear();
  m_script.clear();
  m_edited = false;
  CPageElement* page = nullptr;
  CDataElement* element = nullptr;
  m_owner.GetSelection(m_device, page, element);
  if (m_device) {
    TakeDocument();
    ReloadScript();
  }
  Refresh();
}

bool CDeviceAdvancedPropPage::SubmitScript() {
  std::string name, script;
  if (!m_device || !ReadTexts(name, script)) return false;
  return Submit(std::make_unique<CDeviceTaviroScriptCommand>(m_device, script, name),
                "CDeviceTaviroScriptCommand", "CDeviceAdvancedPropPage::SubmitScript");
}

bool CDeviceAdvancedPropPage::UpdateFromCommand(CCommand* command) {
  return TakeScriptCommand(command, HINT_DEVICE_TAVIRO_SCRIPT, m_device);
}

void CDeviceAdvancedPropPage::Forget() {
  CScriptPageBase::Forget();
  m_device = nullptr;
}

// ------------------------------------------------------------- page page

double CPageAdvancedPropPage::RoundSeconds(double seconds) {
  // Rounds through decimal text, giving the double closest to the printed value: 0.12345 prints as
  // 0.12 and is read back as 0.12.
  char text[64];
  std::snprintf(text, sizeof text, "%2.2f", seconds);
  return std::strtod(text, nullptr);
}

// Only the seconds are rounded to hundredths: an interval of 2014 stays 2014 and shows 2.01, while
// 50 is raised to 100 and shows 0.1.
void CPageAdvancedPropPage::ClampInterval(double& interval, double& seconds) {
  const double low = MIN_INTERVAL, high = MAX_INTERVAL;
  if (interval < low) interval = low;
  if (interval > high) interval = high;
  seconds = RoundSeconds(interval * 0.001);
}

int CPageAdvancedPropPage::IntervalFromSeconds(double seconds) {
  double interval = seconds * 1000.0;
  double shown = 0;
  ClampInterval(interval, shown);
  // Rounding is needed because a product such as 2.01 * 1000.0 can land just below 2010, which a
  // plain cast would turn into 2009.
  return static_cast<int>(std::lround(interval));
}

double CPageAdvancedPropPage::LeadingNumber(const std::string& text) {
  return numtext::LeadingNumber(text).value_or(0.0);
}

// One spin step is a hundredth of a second, the inverse of OnSpin: 1.5 seconds is position 150.
int CPageAdvancedPropPage::GetSpinPosition() const {
  return static_cast<int>(std::lround(m_seconds * 100.0));
}

void CPageAdvancedPropPage::WriteSeconds() {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", m_seconds);
  m_secondsText = text;
}

// Without a repeat, the seconds and interval are left as they were, and each caller settles them.
// An interval outside the limits is kept in m_interval but does not change the seconds.
bool CPageAdvancedPropPage::ReadPage() {
  m_name = CLabelPropPage::ModelToEdit(m_page->GetTaviroScriptName());
  m_script = CLabelPropPage::ModelToEdit(m_page->GetTaviroScript());
  int interval = m_page->GetRepeatScript();
  m_repeat = interval > 0;
  if (m_repeat) {
    m_interval = interval;
    if (interval >= MIN_INTERVAL && interval <= MAX_INTERVAL)
      m_seconds = RoundSeconds(interval * 0.001);
  }
  return m_repeat;
}

void CPageAdvancedPropPage::LoadFromPage() {
  // A newly selected page without a repeat starts at 1.00, so the seconds of the previously shown
  // page do not carry over.
  if (!ReadPage()) {
    m_interval = 1000.0;
    m_seconds = 1.0;
  }
  WriteSeconds();
}

void CPageAdvancedPropPage::ReloadScript() {
  // The disabled field keeps the value it showed.
  if (!ReadPage()) m_interval = 0;
  WriteSeconds();
}

void CPageAdvancedPropPage::UpdateFromSelection() {
  m_name.clear();
  m_script.clear();
  m_edited = false;
  CDataElement* element = nullptr;
  m_owner.GetSelection(m_device, m_page, element);
  if (m_device && m_page) {
    TakeDocument();
    LoadFromPage();
  }
  Refresh();
}

// The typed text is stored as it is and not rewritten, so the clamp cannot disturb typing: "0"
// stays in the field while m_seconds is already 0.1.
void CPageAdvancedPropPage::SetSecondsText(const std::string& text) {
  m_secondsText = text;
  m_edited = true;
  m_seconds = LeadingNumber(text);
  m_interval = m_seconds * 1000.0;
  ClampInterval(m_interval, m_seconds);
}

bool CPageAdvancedPropPage::OnSecondsLeft() {
  // The flag is shared with the name and script, so leaving this field also submits a pending edit
  // of those.
  if (!m_edited) return false;
  if (m_secondsText.empty() || m_secondsText == ".") {
    m_seconds = 0.1;
  } else {
    const std::optional<double> v = numtext::WholeNumber(m_secondsText);
    if (!v) {
      // After the message the submission still goes ahead, with the seconds that SetSecondsText
      // last took from the start of the text.
      m_owner.ShowMessage("Please enter a number.");
    } else {
      m_seconds = *v;
    }
  }
  m_interval = m_seconds * 1000.0;
  ClampInterval(m_interval, m_seconds);
  m_edited = false;
  bool done = SubmitScript();
  // Replaces the typed text with the value in use: "7" becomes 7.00 and "999" becomes 300.00.
  WriteSeconds();
  Refresh();
  return done;
}

// Only marks the edit; a later leave submits it. The text must be rewritten here because
// OnSecondsLeft reads the number from it again. Limits are applied at submission, not here.
void CPageAdvancedPropPage::OnSpin(int position) {
  m_edited = true;
  m_seconds = RoundSeconds(position * 0.01);
  m_interval = m_seconds * 1000.0;
  WriteSeconds();
  Refresh();
}

// Submits at once whether or not an edit is pending, taking along the name and script as they
// stand in the fields.
bool CPageAdvancedPropPage::ChooseRepeat(bool repeat) {
  m_repeat = repeat;
  WriteSeconds();
  Refresh();
  return SubmitScript();
}

bool CPageAdvancedPropPage::SubmitScript() {
  std::string name, script;
  if (!m_page || !ReadTexts(name, script)) return false;
  // Uses m_seconds because ReloadScript sets m_interval to 0 for a page without a repeat. If 5.00
  // was still showing, switching the repeat on stores 5000.
  int interval = m_repeat ? IntervalFromSeconds(m_seconds) : 0;
  return Submit(
      std::make_unique<CPageTaviroScriptCommand>(m_page, m_device, script, name, interval),
      "CPageTaviroScriptCommand", "CPageAdvancedPropPage::SubmitScript");
}

bool CPageAdvancedPropPage::UpdateFromCommand(CCommand* command) {
  return TakeScriptCommand(command, HINT_PAGE_TAVIRO_SCRIPT, m_page);
}

void CPageAdvancedPropPage::Forget() {
  CScriptPageBase::Forget();
  m_device = nullptr;
  m_page = nullptr;
}

// ------------------------------------------------------------ panel page

void CPanelAdvancedPropPage::UpdateFromSelection() {
  m_name.clear();
  m_edited = false;
  CDeviceElement* device = nullptr;
  CDataElement* element = nullptr;
  // Reset by hand because GetSelection does not fill it; a selected element of another type must
  // leave no old panel behind.
  m_panel = nullptr;
  m_owner.GetSelection(device, m_page, element);
  if (m_page && element && element->GetElementType() == ELEMENT_PANEL) {
    m_panel = static_cast<CPanelElement*>(element);
    TakeDocument();
    ReloadScript();
  }
  Refresh();
}

bool CPanelAdvancedPropPage::SubmitScript() {
  std::string name, script;
  if (!m_panel || !ReadTexts(name, script)) return false;
  // The panel command takes a single text, held in m_name; the converted script is not passed on.
  return Submit(std::make_unique<CPanelTaviroScriptCommand>(m_panel, m_page, name),
                "CPanelTaviroScriptCommand", "CPanelAdvancedPropPage::SubmitScript");
}

void CPanelAdvancedPropPage::ReloadScript() {
  m_name = CLabelPropPage::ModelToEdit(m_panel->GetTaviroScript());
}

bool CPanelAdvancedPropPage::UpdateFromCommand(CCommand* command) {
  return TakeScriptCommand(command, HINT_PANEL_TAVIRO_SCRIPT, m_panel);
}

void CPanelAdvancedPropPage::Forget() {
  CScriptPageBase::Forget();
  m_page = nullptr;
  m_panel = nullptr;
}
