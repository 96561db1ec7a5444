// Steps on widgets held by weak references: an object or label the scene did not wire, or that is
// gone, is skipped. The menu, the HUD views, the popups and the flavour switch all use them.
//
//   SetActive(difficultyPanel, true);  SetText(scoreText, "120");
#pragma once

#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/ui/widgets.h"

void SetActive(const engine::Ref<engine::GameObject>& ref, bool active);
void SetAllActive(const std::vector<engine::Ref<engine::GameObject>>& refs, bool active);
// False for a missing object.
bool IsActive(const engine::Ref<engine::GameObject>& ref);
void SetText(const engine::Ref<engine::Text>& ref, const std::string& text);
