/*
 * Applies and reverses edits to a configuration's devices and extenders. Confirmations and index
 * checks come before the first change, so a method that returns false leaves the configuration as
 * it was. Inserts and cuts hand the element back and forth between configuration and command,
 * switching the ownership flag straight after each handover, while deletes mark and unmark an
 * element without taking it over. Network and extender property edits exchange values with the
 * element, so running them twice restores the start. Undo relies on the indexes and old values
 * that Execute stored, so Execute has to run first.
 */
#include "DeviceCommands.h"

#include "model/datamodel/Enumerations.h"

// ---------------------------------------------------------------- insert, paste

bool CDeviceInsertCommand::Execute() {
  m_configuration->InsertDeviceAfter(m_device.Get(), m_after);
  // The configuration now owns the device. Leaving the flag set would give it two owners.
  m_device.SetOwns(false);
  return true;
}

bool CDeviceInsertCommand::Undo() {
  CDeviceElement* device = m_device.Get();
  // Undoing an insert removes the device, so it can cost jump actions just as a cut does. A
  // refusal comes before the removal and leaves ownership untouched.
  if (!ConfirmJumpWarning(m_configuration, device, nullptr, nullptr)) return false;
  m_configuration->RemoveDevice(device, true);
  m_device.SetOwns(true);
  return true;
}

// ---------------------------------------------------------------- cut

bool CDeviceCutCommand::Execute() {
  CDeviceElement* device = m_device.Get();
  m_absolute = m_configuration->GetDeviceIndex(device, true);
  m_counted = m_configuration->GetDeviceIndex(device, false);
  // Tested before the user is asked, so that no question comes up for a cut that cannot take
  // place.
  if (m_absolute == -1 || m_counted == -1 || device->IsDeleted()) return false;
  if (!ConfirmJumpWarning(m_configuration, device, nullptr, nullptr)) return false;
  m_configuration->RemoveDevice(device, true);
  m_device.SetOwns(true);
  return true;
}

bool CDeviceCutCommand::Undo() {
  if (m_absolute == -1) return false;
  // Goes by the absolute index, read with the same true flag before the removal, so the device
  // returns to its old slot.
  m_configuration->InsertDeviceAt(m_device.Get(), m_absolute, true);
  m_device.SetOwns(false);
  return true;
}

// ---------------------------------------------------------------- delete

bool CDeviceDeleteCommand::Execute() {
  if (!ConfirmJumpWarning(m_configuration, m_device, nullptr, nullptr)) return false;
  m_configuration->DeleteDevice(m_device);
  return true;
}

bool CDeviceDeleteCommand::Undo() {
  m_configuration->UndeleteDevice(m_device);
  return true;
}

// ---------------------------------------------------------------- reorder

bool CDeviceReorderCommand::Execute() {
  m_oldAbsolute = m_configuration->GetDeviceIndex(m_device, true);
  m_oldCounted = m_configuration->GetDeviceIndex(m_device, false);
  if (m_oldAbsolute == -1 || m_oldCounted == -1 || m_device->IsDeleted()) return false;
  m_configuration->MoveDeviceAfter(m_device, m_target);
  // Read after the move because Redo goes to this index and does not use the target again. If the
  // device went from index 0 to index 2, Undo sends it to 0 and Redo to 2.
  m_newAbsolute = m_configuration->GetDeviceIndex(m_device, true);
  m_newCounted = m_configuration->GetDeviceIndex(m_device, false);
  return true;
}

bool CDeviceReorderCommand::Undo() {
  if (m_oldAbsolute == -1 || m_device->IsDeleted()) return false;
  m_configuration->MoveDeviceTo(m_device, m_oldAbsolute, true);
  return true;
}

bool CDeviceReorderCommand::Redo() {
  m_configuration->MoveDeviceTo(m_device, m_newAbsolute, true);
  return true;
}

// ---------------------------------------------------------------- extender

bool CDeviceExtenderCommand::Execute() {
  // Both are read before SetExtender, as Undo needs the pair the device had until now. m_extender
  // is not overwritten, which lets Redo run Execute again.
  m_oldExtender = m_device->GetExtender();
  m_oldPort = m_device->GetPortValue();
  m_device->SetExtender(m_extender);
  return true;
}

bool CDeviceExtenderCommand::Undo() {
  m_device->PutBackExtender(m_oldExtender, m_oldPort);
  return true;
}

// ---------------------------------------------------------------- network settings

bool CNetworkSettingsCommandBase::Execute() {
  tagNetworkAddress current;
  m_device->GetNetworkAddress(current);
  // Keeps just the part that the address kind uses: an IP address loses its host name, and a host
  // name goes with 0.0.0.0.
  if (m_address.kind == NETWORKADDRESS_IP) m_address.hostName.clear();
  if (m_address.kind == NETWORKADDRESS_HOSTNAME) m_address.address = tagIpAddress(0, 0, 0, 0);
  m_device->SetNetworkAddress(m_address);
  // The command now holds the former address, so the next run writes that one back.
  m_address = current;
  int v1 = m_device->GetNetworkValue1();
  m_device->SetNetworkValue1(m_value1);
  m_value1 = v1;
  if (m_hasValue2) {
    int v2 = m_device->GetNetworkValue2();
    m_device->SetNetworkValue2(m_value2);
    m_value2 = v2;
  }
  return true;
}

// ---------------------------------------------------------------- extenders

enum : int {
  // Two sets of text, detail and question: the first three for removing an extender in use, the
  // last three for turning an advanced one into a basic one.
  IDS_EXTENDER_IN_USE = 33254,
  IDS_EXTENDER_LOST = 33257,
  IDS_EXTENDER_GO_ON = 33258,
  IDS_EXTENDER_ADVANCED_IN_USE = 33245,
  IDS_EXTENDER_ACTIONS_STOP = 33255,
  IDS_EXTENDER_CHANGE_ANYWAY = 33256,
};

bool CExtenderInsertCommand::Execute() {
  m_configuration->AppendExtender(m_extender.Get());
  m_extender.SetOwns(false);
  return true;
}

bool CExtenderInsertCommand::Undo() {
  CExtenderElement* extender = m_extender.Get();
  // An extender that nothing refers to goes without a question.
  if (extender->IsReferenced() && !ConfirmExtenderWarning(m_configuration, IDS_EXTENDER_IN_USE,
                                                          IDS_EXTENDER_LOST, IDS_EXTENDER_GO_ON))
    return false;
  m_configuration->RemoveExtender(extender, true);
  m_extender.SetOwns(true);
  return true;
}

bool CExtenderDeleteCommand::Execute() {
  if (m_extender->IsReferenced() && !ConfirmExtenderWarning(m_configuration, IDS_EXTENDER_IN_USE,
                                                            IDS_EXTENDER_LOST, IDS_EXTENDER_GO_ON))
    return false;
  m_configuration->DeleteExtender(m_extender);
  return true;
}

bool CExtenderDeleteCommand::Undo() {
  m_configuration->UndeleteExtender(m_extender);
  return true;
}

bool CExtenderPropertyCommand::Execute() {
  int type = m_extender->GetExtenderType();
  // Only the step from advanced to basic asks. After a change from basic to advanced, m_type holds
  // basic, so Undo is the run that asks. A refusal returns before any value is exchanged, and the
  // step can be tried again.
  if (m_extender->IsReferenced() && type == EXTENDER_ADVANCED && m_type == EXTENDER_BASIC &&
      !ConfirmExtenderWarning(m_extender->GetDataManager(), IDS_EXTENDER_ADVANCED_IN_USE,
                              IDS_EXTENDER_ACTIONS_STOP, IDS_EXTENDER_CHANGE_ANYWAY))
    return false;
  m_extender->SetExtenderType(m_type);
  m_type = type;
  bool uses = m_extender->UsesNetworkAddress();
  m_extender->SetUsesNetworkAddress(m_usesAddress);
  m_usesAddress = uses;
  tagNetworkAddress address = m_extender->GetNetworkAddress();
  m_extender->SetNetworkAddress(m_address);
  m_address = address;
  return true;
}
