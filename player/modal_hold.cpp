/*
 * Emits released when the last open box closes; a surplus leave changes nothing.
 */
#include "player/modal_hold.h"

ModalHold& ModalHold::instance() {
  static ModalHold hold;
  return hold;
}

void ModalHold::leave() {
  if (m_open > 0 && --m_open == 0) emit released();
}
