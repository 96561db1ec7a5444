/*
 * Empties the supplies rows, shows or hides the difficulty panel, and stores the chosen difficulty
 * in the shared configuration before loading the zombie scene.
 */
#include "ai/zombies/zombie_props.h"

#include "engine/core/scene_manager.h"
#include "match/aus.h"
#include "match/session/configuration.h"
#include "ui/widget_refs.h"

void ZombieProps::InitPropsList() {
  aus::Click();
  if (engine::GameObject* rows = container.get()) {
    for (engine::Transform* child : rows->transform().children()) engine::Destroy(child->gameObject());
  }
}

void ZombieProps::Player() {
  aus::Click();
  SetActive(difficultySelectionZombie, true);
}

void ZombieProps::DifficultySelectionZombieClick(int difficulty) {
  // Clears what an earlier map choice left behind. Without a configuration the scene still loads,
  // but the difficulty is not kept and ZombiePool::CurrentConfig falls back to easyConfig.
  if (configuration* c = configuration::instance) {
    c->mapData = MapData{};
    c->isPlayer = false;
  }
  aus::Click();
  if (configuration* c = configuration::instance) c->difficulty = difficulty;
  engine::SceneManager::LoadScene(kZombieSceneIndex);
}

void ZombieProps::HideDifficultySelectionZombie() {
  aus::Click();
  SetActive(difficultySelectionZombie, false);
}
