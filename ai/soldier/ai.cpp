#include "ai/soldier/ai.h"

#include "engine/physics/physics.h"
#include "engine/render/components.h"
#include "engine/render/render.h"
#include "match/game.h"

void AI::Awake() {
  if (!receiver.get()) receiver = GetComponent<IDamageable>();
  if (IDamageable* d = receiver.get()) {
    d->owner = this;
    baseHealth = d->maxHealth;
  }
}

void AI::OnEnable() {
  ShowBody(!dead_);
  if (Game* game = Game::Instance; game && !dead_) game->AddAI(*this);
}

void AI::OnDisable() {
  if (Game* game = Game::Instance) game->RemoveAI(*this);
}

void AI::OnDestroy() {
  if (IDamageable* d = receiver.get(); d && d->owner == this) d->owner = nullptr;
  if (Game* game = Game::Instance) game->RemoveAI(*this);
}

void AI::PauseAI() {
  if (paused_) return;
  paused_ = true;
  ++pauseCalls_;
}

void AI::ResumeAI() { paused_ = false; }

engine::Color AI::teamColor() const {
  const IDamageable* d = receiver.get();
  if (!d) return neutralColor;
  return d->team == IDamageable::Team::Blue ? blueColor : d->team == IDamageable::Team::Red ? redColor : neutralColor;
}

namespace {
constexpr float kBodyRadius = 0.35f;
constexpr float kBodyHeight = 1.8f;
}

// The lit shader colours by vertex: the body is rebuilt in its side's colour when that changes.
void AI::ShowBody(bool shown) {
  if (auto* b = body.get()) {
    b->SetActive(shown);
    const engine::Color c = teamColor();
    if (auto* f = b->GetComponent<engine::MeshFilter>(); f && (!f->sharedMesh || !(bodyColor_ == c))) {
      f->sharedMesh = engine::Mesh::CreateCapsule(kBodyRadius, kBodyHeight, c);
      bodyColor_ = c;
    }
  }
  if (auto* c = GetComponent<engine::Collider>()) c->SetEnabled(shown);
}

void AI::TakeDamage(const FP_WeaponData*, float remainingHealth, IDamageable* enemy, engine::GameObject*, float, bool) {
  if (remainingHealth <= 0) Over(enemy);
}

void AI::Over(IDamageable* attacker) {
  if (dead_) return;
  dead_ = true;
  IDamageable* self = receiver.get();
  if (Game* game = Game::Instance) {
    game->UpdatePlayerDeaths(self);
    game->UpdatePlayerKills(attacker, self);
    if (self) game->RespawnCount(static_cast<int>(self->team));
    game->RemoveAI(*this);
  }
  ShowBody(false);
  Invoke(&AI::Reborn, kRebornSeconds);
}

void AI::Reborn() {
  IDamageable* self = receiver.get();
  Game* game = Game::Instance;
  if (!self || !dead_) return;
  self->health = self->maxHealth = baseHealth;
  if (game) {
    engine::Ref<engine::GameObject> point = game->GetRespawnPoint(static_cast<int>(self->team));
    if (engine::GameObject* p = point.get()) {
      // A built map's start points are props: their parent carries the facing.
      engine::Transform* facing = game->mc && p->transform().parent() ? p->transform().parent() : &p->transform();
      transform().SetPositionAndRotation(p->transform().position(), facing->rotation());
    }
  }
  dead_ = false;
  ShowBody(true);
  if (game) game->AddAI(*this);
}

engine::GameObject& CreateSoldier(engine::Scene& scene, engine::Transform* parent) {
  engine::GameObject& root = scene.CreateObject("AI", parent);
  root.SetActive(false);
  auto& capsule = root.AddComponent<engine::CapsuleCollider>();
  capsule.SetRadius(0.35f);
  capsule.SetHeight(1.8f);
  capsule.SetCenter({0, 0.9f, 0});
  auto& receiver = root.AddComponent<IDamageable>();
  engine::GameObject& body = scene.CreateObject("Body", &root.transform());
  body.transform().SetLocalPosition({0, 0.9f, 0});
  body.AddComponent<engine::MeshFilter>();
  body.AddComponent<engine::MeshRenderer>().SetSharedMaterial(std::make_shared<engine::Material>());
  auto& ai = root.AddComponent<AI>();
  ai.receiver = receiver;
  ai.body = body;
  return root;
}
