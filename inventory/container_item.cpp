/*
 * Show() is ignored while isOpening is set; Hide() always applies.
 */
#include "inventory/container_item.h"

void containerItem::Show() {
  if (isOpening) return;
  isShown = true;
}

void containerItem::Hide() { isShown = false; }
