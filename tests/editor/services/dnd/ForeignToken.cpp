// Stands for another running editor: starts a drag of its own and prints
// the token its data object would carry, as hex.
#include <cstdio>

#include "services/dnd/DragObject.h"

int main() {
  COleDragObject payload;
  payload.m_operation = 1;
  const auto token = CDragPayloadRegistry::Instance().Begin(&payload);
  for (unsigned char byte : token) std::printf("%02x", byte);
  std::printf("\n");
  return 0;
}
