#include "persistence/platform/sdk_management.h"

#include "match/aus.h"
#include "persistence/platform/privacy_texts.h"

namespace {

void SetAllActive(const std::vector<engine::Ref<engine::GameObject>>& objects, bool active) {
  for (const auto& ref : objects)
    if (engine::GameObject* go = ref.get()) go->SetActive(active);
}

void SetActive(const engine::Ref<engine::GameObject>& ref, bool active) {
  if (engine::GameObject* go = ref.get()) go->SetActive(active);
}

void SetText(const engine::Ref<engine::Text>& ref, std::string text) {
  if (engine::Text* t = ref.get()) t->SetText(std::move(text));
}

}  // namespace

void SDKManagement::Awake() {
  if (noAds) SetAllActive(noAdObjects, false);
  published_ = {currentSDKType, noAds};
  i = &published_;
  const std::string& email = BuildSettings::Current().privacyContactEmail;
  switch (currentSDKType) {
    case SDKType::空:
      SetText(privacyText, PrivacyTexts::NoPlatform(email));
      SetAllActive(platforms, false);
      break;
    case SDKType::好游快爆:
      SetActive(checkUpdate, false);
      SetActive(saveSystem, false);
      SetActive(rankingList, false);
      SetText(privacyText, PrivacyTexts::Haoyou(email));
      break;
    case SDKType::TapTap:
      SetActive(rankingList, true);
      break;
  }
}

void SDKManagement::Start() {
  if (aus* a = aus::instance) a->noAds = noAds;
}

SDKType CurrentSDKType() { return SDKManagement::i ? SDKManagement::i->currentSDKType : BuildSettings::Current().flavour; }
