// The zombie mode's supplies panel, for now the least of it: the menu opens it before a zombie
// match, its start button opens the zombie difficulty panel, and a difficulty loads the zombie
// match scene. The entries, their rows and their purchases come with the supplies shop's own work.
#pragma once

#include "engine/core/object.h"
#include "match/menu_panels.h"

class ZombieProps : public MenuZombieProps {
 public:
  static constexpr int kZombieSceneIndex = 5;

  engine::Ref<engine::GameObject> container;  // the rows are made under it
  engine::Ref<engine::GameObject> difficultySelectionZombie;

  // Rebuilds the rows (none yet).
  void InitPropsList() override;
  // The start button.
  void Player();
  void DifficultySelectionZombieClick(int difficulty);
  void HideDifficultySelectionZombie();
};
