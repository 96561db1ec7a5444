// One row of the map library's list: a map's labels, its cover and its state colours, and the
// click that selects it. The local cover is read and decoded on a worker and attached on the main
// thread; until then, and for a row destroyed before it arrives, the no-cover icon stands.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/event.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/result.h"
#include "engine/core/routine.h"
#include "engine/ui/event_system.h"
#include "engine/ui/widgets.h"
#include "match/session/map_data.h"

namespace engine {
class Texture2D;
}

// A cover file read and decoded within the library's limits (file bytes, picture sides): safe on
// a worker. Clamped and bilinear.
engine::Result<std::shared_ptr<engine::Texture2D>> ReadCoverPicture(const std::filesystem::path& file);
engine::Result<std::shared_ptr<engine::Texture2D>> DecodeCoverPicture(const std::vector<uint8_t>& bytes);

class MapListItemUI : public engine::Component, public engine::IPointerEnterHandler, public engine::IPointerExitHandler {
 public:
  engine::Ref<engine::Text> mapNameText, mapModeText, authorNameText, fileSizeText, createTimeText;
  engine::Ref<engine::Image> backgroundImage;
  engine::Ref<engine::Button> clickButton;
  engine::Ref<engine::Text> downloadCountText;  // online rows only
  engine::Ref<engine::Text> isPublicText;
  engine::Ref<engine::RawImage> coverImage;
  engine::Ref<engine::GameObject> noCoverIcon;
  engine::Ref<engine::RawImage> levelBackgroundImage;

  // A row shows its cover small: larger pictures are scaled down on the worker to this side, so
  // 500 rows neither hold nor free hundreds of megabytes on the main thread.
  static constexpr int kMaxRowCoverSide = 128;
  static constexpr engine::Color kPublicColor{0, 1, 0, 1};
  static constexpr engine::Color kPrivateColor{1, 1, 1, 1};
  engine::Color level1Color{1, 1, 1, 1};
  engine::Color normalColor{1, 1, 1, 1};
  engine::Color selectedColor{0.8f, 0.8f, 1, 1};
  engine::Color hoverColor{0.9f, 0.9f, 1, 1};
  engine::Color highlightColor{0.9f, 0.9f, 1, 1};

  std::optional<MapData> mapData;
  bool isSelected = false;
  bool isOnlineMap = false;
  bool isHighlight = false;
  std::string currentUserId;
  std::shared_ptr<engine::Texture2D> coverTexture;  // owned: dies with the row

  engine::Event<const MapData&> OnMapClicked, OnMapDeleted;

  void Start() override;
  void OnDestroy() override;

  void SetMapData(const MapData& map, bool isOnline, const std::string& userId);
  void UpdateUI();
  void LoadMapCover();
  void RefreshCover();
  void SetCoverFromFile(const std::filesystem::path& file);
  // Shows a server picture and caches it as the map's server cover (with its stamp when above 0).
  engine::Routine LoadCoverFromServer(std::string url);
  void SetSelected(bool selected);
  void SetHighlight(bool highlight);
  void OnPointerEnter(engine::PointerEventData&) override;
  void OnPointerExit(engine::PointerEventData&) override;
  void OnClick();
  void OnDelete();
  void SetInteractable(bool on);
  void SetBackgroundColor(const engine::Color& color);
  const std::optional<MapData>& GetMapData() const { return mapData; }
  // Whether a worker is still reading this row's cover.
  bool CoverPending() const { return pendingCover_ != 0; }

 private:
  void ShowCover(const std::shared_ptr<engine::Texture2D>& picture);
  uint64_t pendingCover_ = 0;  // the read a late picture must match
  uint64_t nextRead_ = 0;
};
