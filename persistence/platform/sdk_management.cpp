/*
 * Fits the menu to the store channel when it is created, and publishes the channel and ad switch
 * as a static copy that CurrentSDKType reads.
 */
#include "persistence/platform/sdk_management.h"

#include "persistence/platform/privacy_texts.h"
#include "ui/widget_refs.h"

void SDKManagement::Awake() {
  if (noAds) SetAllActive(noAdObjects, false);
  // Copied into static storage, so the pointer stays valid after this component is destroyed.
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
      // Switched on explicitly, as the scene may hold it inactive; the scene's privacy text is
      // kept.
      SetActive(rankingList, true);
      break;
  }
}

void SDKManagement::Start() {
  if (onStart) onStart(noAds);
}

SDKType CurrentSDKType() { return SDKManagement::i ? SDKManagement::i->currentSDKType : BuildSettings::Current().flavour; }
