// Private to engine/render: the EngineSystem that draws each frame. In its Render slot it draws
// every enabled camera (culling, level of detail, shader choice, sorting, image effects), then
// the overlay batches; in its EndFrame slot it writes requested screenshots and presents.
#pragma once

#include <filesystem>
#include <memory>
#include <vector>

#include "engine/core/engine.h"
#include "engine/render/backend.h"
#include "engine/render/components.h"

namespace engine::render {

class RenderSystem : public EngineSystem {
 public:
  explicit RenderSystem(std::unique_ptr<RenderBackend> backend);
  ~RenderSystem() override;
  static RenderSystem* Current();

  RenderBackend& backend() { return *backend_; }
  void Render() override;
  void EndFrame() override;
  void Shutdown() override;

  void RenderCamera(Camera& camera);
  void Blit(const Texture& src, RenderTexture* dst, const Material* material);
  void QueueOverlay(OverlayBatch b) { overlay_.push_back(std::move(b)); }
  void QueueScreenshot(std::filesystem::path p) { screenshots_.push_back(std::move(p)); }
  std::shared_ptr<Texture2D> ReadScreen();
  std::shared_ptr<Texture2D> ReadTarget(const RenderTexture& rt);
  const Camera* currentCamera() const { return current_; }

 private:
  void BuildDrawList(Camera& camera, const FrameConstants& fc);
  void HideByLOD(const Camera& camera);
  void RunImageEffects(Camera& camera, std::vector<class ImageEffect*>& effects,
                       std::shared_ptr<RenderTexture> source, IntRect viewport);
  std::shared_ptr<RenderTexture> TempTarget(int w, int h, bool depthTexture, int slot);
  FrameConstants Constants(const Camera& camera) const;

  std::unique_ptr<RenderBackend> backend_;
  std::vector<DrawItem> items_;
  std::vector<Renderer::Submission> subs_;
  std::vector<OverlayBatch> overlay_;
  std::vector<std::filesystem::path> screenshots_;
  std::vector<std::shared_ptr<RenderTexture>> temps_;
  const Camera* current_ = nullptr;
  const RenderTexture* currentTarget_ = nullptr;
  IntRect currentViewport_;
  FrameConstants currentConstants_;
  uint64_t frame_ = 0, lodStamp_ = 0;
  bool frameOpen_ = false;
};

// Lists of live components the frame walk visits (kept by their OnEnable/OnDisable).
std::vector<Renderer*>& LiveRenderers();

}  // namespace engine::render
