/*
 * Registers an enabled mask on its object's RectTransform, and unregisters it if still current.
 */
#include "engine/ui/mask.h"

#include "engine/ui/rect_transform.h"

namespace engine {

void Mask::OnEnable() { RectTransform::Ensure(gameObject()).mask_ = this; }

void Mask::OnDisable() {
  if (auto* rt = gameObject().GetComponent<RectTransform>(); rt && rt->mask_ == this) rt->mask_ = nullptr;
}

}  // namespace engine
