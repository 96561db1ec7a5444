// The build flavour switch: what each store channel hides and which privacy text it shows, the
// ad switch, and the published record other scenes read after the menu is gone.
#include "persistence/platform/sdk_management.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/testing/headless_app.h"
#include "engine/ui/ui_factory.h"
#include "match/aus.h"
#include "persistence/platform/privacy_texts.h"

namespace {

// Builds the menu entries and the switch for one flavour. The objects belong to the app's scene,
// so the pointers are good only while that app lives.
struct Scene {
  explicit Scene(engine::HeadlessApp& app, SDKType flavour, bool noAds = false) {
    auto& s = app.scene();
    auto obj = [&](const char* name) -> engine::GameObject& { return s.CreateObject(name); };
    auto& canvas = engine::UiFactory::CreateCanvas(s);
    text = &engine::UiFactory::CreateText(canvas.transform(), "Privacy", "场景自带的隐私政策");
    ranking = &obj("Ranking");
    // Starts hidden, so the TapTap case shows that Awake switches it on.
    ranking->SetActive(false);
    save = &obj("Save");
    update = &obj("Update");
    platform1 = &obj("Platform1");
    platform2 = &obj("Platform2");
    adOffer = &obj("AdOffer");
    auto& go = obj("SDKManagement");
    // Kept inactive while the component is added and filled, so that Awake runs at SetActive(true)
    // below and sees the flavour and references set in between.
    go.SetActive(false);
    sdk = &go.AddComponent<SDKManagement>();
    sdk->currentSDKType = flavour;
    sdk->noAds = noAds;
    sdk->privacyText = *text;
    sdk->rankingList = *ranking;
    sdk->saveSystem = *save;
    sdk->checkUpdate = *update;
    sdk->platforms = {*platform1, *platform2};
    sdk->noAdObjects = {*adOffer};
    go.SetActive(true);
  }
  SDKManagement* sdk;
  engine::Text* text;
  engine::GameObject *ranking, *save, *update, *platform1, *platform2, *adOffer;
};

TEST(FlavourSwitch, EachChannelHidesItsEntriesAndShowsItsText) {
  const std::string email = BuildSettings::Current().privacyContactEmail;
  struct Case {
    SDKType flavour;
    bool ranking, save, update, platforms;
    std::string text;
  };
  // For 空 the ranking is off only because the scene began that way: Awake hides the platforms
  // there and leaves the ranking entry alone.
  const Case cases[] = {
      {SDKType::TapTap, true, true, true, true, "场景自带的隐私政策"},
      {SDKType::好游快爆, false, false, false, true, PrivacyTexts::Haoyou(email)},
      {SDKType::空, false, true, true, false, PrivacyTexts::NoPlatform(email)},
  };
  for (const Case& c : cases) {
    // A new app for each row, since Awake only hides most entries and a hidden one would carry
    // over into the next.
    engine::HeadlessApp app;
    Scene s(app, c.flavour);
    const int f = static_cast<int>(c.flavour);
    EXPECT_EQ(s.ranking->activeSelf(), c.ranking) << f;
    EXPECT_EQ(s.save->activeSelf(), c.save) << f;
    EXPECT_EQ(s.update->activeSelf(), c.update) << f;
    EXPECT_EQ(s.platform1->activeSelf(), c.platforms) << f;
    EXPECT_EQ(s.platform2->activeSelf(), c.platforms) << f;
    EXPECT_EQ(s.text->text(), c.text) << f;
    EXPECT_TRUE(s.adOffer->activeSelf()) << f;
    // The published pointer is static and would outlast this row's app.
    SDKManagement::Forget();
  }
}

TEST(FlavourSwitch, NoAdsHidesTheOffersAndIsPublishedFromTheFirstFrame) {
  engine::HeadlessApp app;
  auto& a = app.scene().CreateObject("aus").AddComponent<aus>();
  Scene s(app, SDKType::好游快爆, /*noAds=*/true);
  EXPECT_FALSE(s.adOffer->activeSelf());
  // Awake has already hidden the offer, but the switch is handed over in Start, so this copy
  // changes only with the first step.
  EXPECT_FALSE(a.noAds);
  app.Step();
  EXPECT_TRUE(a.noAds);
  // The record outlives the menu scene that held the switch.
  app.scene().DestroyImmediate(s.sdk->gameObject());
  ASSERT_NE(SDKManagement::i, nullptr);
  EXPECT_TRUE(SDKManagement::i->noAds);
  EXPECT_EQ(SDKManagement::i->currentSDKType, SDKType::好游快爆);
  EXPECT_EQ(CurrentSDKType(), SDKType::好游快爆);
  SDKManagement::Forget();
  // With the record forgotten, the answer falls back to the build settings.
  EXPECT_EQ(CurrentSDKType(), BuildSettings::Current().flavour);
}

}  // namespace
