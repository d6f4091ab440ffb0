// The canvas's context menu: which commands of the table it shows where,
// with the same enable rules as menus and keys; where the menu greys more
// than the rule (the simulator on a system page, a spread of fewer than
// three widgets) it says so here.
#include <wx/menu.h>

#include <algorithm>

#include "CanvasPoints.h"
#include "PageCommands.h"
#include "PageView.h"
#include "misc/EditorRegistry.h"
#include "model/datamodel/PageElement.h"
#include "services/CommandIds.h"
#include "viewmodel/widgets/MulSelWidget.h"
#include "viewmodel/widgets/PageWidget.h"

namespace {

using canvas::tagCanvasPoint;

// The multiple selection's alignment commands, in menu order.
constexpr int ALIGN_MENU[] = {ID_ALIGN_LEFT,          ID_ALIGN_RIGHT,  ID_ALIGN_HORIZONTAL_CENTRES,
                              ID_ALIGN_TOP,           ID_ALIGN_BOTTOM, ID_ALIGN_VERTICAL_CENTRES,
                              ID_SPREAD_TOP_TO_BOTTOM, ID_SPREAD_LEFT_TO_RIGHT};

}  // namespace

// One hit test decides between three menus: off the visible pages the view menu, on a page without
// a widget the page menu, on a widget one that depends on its type. The current page and the
// selection are changed before the items below are appended, because IsEnabled is asked at the
// moment an item is added and has to answer for what was clicked.
std::unique_ptr<wxMenu> CPageCommands::BuildContextMenu(tagCanvasPoint client) {
  auto menu = std::make_unique<wxMenu>();
  auto append = [&](int id, bool enabled) {
    menu->Append(canvas::ToMenuId(id), canvas::GetCanvasCommandText(id));
    // Enable looks the item up by its menu id, so it has to come after Append.
    menu->Enable(canvas::ToMenuId(id), enabled);
  };
  auto item = [&](int id) { append(id, IsEnabled(id)); };
  auto zoom = [&]() {
    // The zoom items form a check list: an index without a matching command among the five leaves
    // them all unchecked.
    const int checked = canvas::GetCheckedZoomCommand(m_view.GetZoomIndex());
    for (int z = 1; z <= 5; ++z) {
      const int id = canvas::GetZoomCommandOfIndex(z);
      menu->AppendCheckItem(canvas::ToMenuId(id), canvas::GetCanvasCommandText(id));
      menu->Check(canvas::ToMenuId(id), id == checked);
    }
  };
  const tagCanvasPoint logical = m_view.ClientToLogical(client);
  const int index = m_view.HitTestVisiblePages(logical);
  if (index < 0) {  // the view menu
    item(ID_CLOSE_ALL_PAGES);
    menu->AppendSeparator();
    zoom();
    return menu;
  }
  if (index != m_view.GetCurrentPage()) {
    m_view.SelectPage(index, true);
    m_view.UpdateProperties();
  }
  CPageWidget* page = m_view.GetPageWidget(index);
  CWidget* hit = page->GetWidgetAt(ToPos(logical));
  if (!hit) {
    // Selecting null clears the selection. The result tells whether anything changed, so a click
    // on an already empty selection costs no repaint.
    if (page->SelectWidget(nullptr)) {
      m_view.Repaint();
      m_view.UpdateProperties();
    }
    const int type = page->GetPage()->GetPageType();
    // No menu for these types, but the page has already become current and its selection is
    // cleared. The empty menu is freed with its unique_ptr.
    if (type == PAGETYPE_DOT || type == PAGETYPE_POT) return nullptr;
    // This depends on the numeric order of the page types: those up to PAGETYPE_HOME get the
    // insert and edit items, higher ones just zoom and the properties window. A new page type has
    // to be numbered with that in mind.
    if (type <= PAGETYPE_HOME) {
      item(ID_INSERT_BUTTON);
      item(ID_INSERT_PANEL);
      menu->AppendSeparator();
      item(ID_EDIT_CUT);  // nothing is selected: greyed
      item(ID_EDIT_COPY);
      item(ID_EDIT_PASTE);
      item(ID_EDIT_DELETE);
      menu->AppendSeparator();
      // The simulator runs from the project window, for any page but the
      // system page.
      append(ID_SIMULATOR, type != PAGETYPE_SYSTEM && IsEnabled(ID_SIMULATOR));
      item(ID_EDIT_ACTIONS);
      menu->AppendSeparator();
    }
    zoom();
    menu->AppendSeparator();
    menu->AppendCheckItem(canvas::ToMenuId(ID_PROPERTIES_WINDOW),
                          canvas::GetCanvasCommandText(ID_PROPERTIES_WINDOW));
    menu->Check(canvas::ToMenuId(ID_PROPERTIES_WINDOW), GetEditorServices()->IsPropertiesVisible());
    return menu;
  }
  // A widget that is already selected keeps the selection as it is, so opening the menu does not
  // select it anew.
  if (!hit->IsSelected() && page->SelectWidget(hit)) {
    m_view.Repaint();
    m_view.UpdateProperties();
  }
  const int type = hit->GetWidgetType();
  if (type == WIDGET_MULSEL) {
    // Without a multiple selection widget the count is 0, which greys both spreads. With two
    // members ID_ALIGN_LEFT still follows IsEnabled alone while the spreads are grey; with three
    // they follow IsEnabled as well.
    const int members = page->GetMulSelWidget() ? page->GetMulSelWidget()->GetChildCount() : 0;
    item(ID_EDIT_CUT);
    item(ID_EDIT_COPY);
    item(ID_EDIT_PASTE);
    item(ID_EDIT_DELETE);
    menu->AppendSeparator();
    for (int id : ALIGN_MENU) {
      // A spread needs three widgets at least.
      const bool spread = id == ID_SPREAD_TOP_TO_BOTTOM || id == ID_SPREAD_LEFT_TO_RIGHT;
      append(id, IsEnabled(id) && (!spread || members >= 3));
    }
    menu->AppendSeparator();
    item(ID_GROUP);
    return menu;
  }
  item(ID_EDIT_CUT);
  item(ID_EDIT_COPY);
  item(ID_EDIT_PASTE);
  item(ID_EDIT_DELETE);
  menu->AppendSeparator();
  item(ID_BRING_TO_FRONT);
  item(ID_BRING_FORWARD);
  item(ID_SEND_TO_BACK);
  item(ID_SEND_BACKWARD);
  menu->AppendSeparator();
  item(ID_CENTRE_VERTICALLY);
  item(ID_CENTRE_HORIZONTALLY);
  // Other types differ from here on: a group gets ungroup, and the remaining ones end after the
  // centring items, without the properties window.
  if (type == WIDGET_BUTTON || type == WIDGET_PANEL) {
    menu->AppendSeparator();
    if (type == WIDGET_BUTTON) {
      item(ID_INSERT_NORMAL_PICTURE);
      item(ID_INSERT_PRESSED_PICTURE);
      item(ID_SAVE_NORMAL_PICTURE);
      item(ID_SAVE_PRESSED_PICTURE);
      menu->AppendSeparator();
      item(ID_EDIT_ACTIONS);
      const int icons = canvas::ToMenuId(ID_HIDE_ACTION_ICONS);
      menu->AppendCheckItem(icons, canvas::GetCanvasCommandText(ID_HIDE_ACTION_ICONS));
      // Bit 0 of the value means that icons are shown, while the item is worded as hiding them, so
      // the check is the inverse: 1 gives no check, 0 gives a check, and 2 gives one too because
      // bit 0 is clear.
      menu->Check(icons, (CEditorRegistry::GetRegistryValue("Show Button Icons") & 1u) == 0);
    } else {
      item(ID_INSERT_PANEL_PICTURE);
      item(ID_SAVE_PANEL_PICTURE);
    }
    menu->AppendSeparator();
    menu->AppendCheckItem(canvas::ToMenuId(ID_PROPERTIES_WINDOW),
                          canvas::GetCanvasCommandText(ID_PROPERTIES_WINDOW));
    menu->Check(canvas::ToMenuId(ID_PROPERTIES_WINDOW), GetEditorServices()->IsPropertiesVisible());
  } else if (type == WIDGET_GROUP) {
    menu->AppendSeparator();
    item(ID_UNGROUP);
  }
  return menu;
}
