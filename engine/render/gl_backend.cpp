// The OpenGL backend (GL 3.3 core, or OpenGL ES 3.0 with the same shaders), through libepoxy.
// It keeps one GL object per mesh, texture, render target and shader variant, keyed by the
// engine object's GPU id and re-made when its version changes; freed ids arrive each frame.
//
// Vertex streams have fixed locations: 0 position, 1 normal, 2 colour (float RGBA), 3 uv. A mesh of
// packed voxel vertices is one interleaved buffer read as 0 position, 3 uv (bytes to floats),
// 4 face and AO count (one byte as a float) and 5 light (half floats); its normal and colour read
// the constants of absent streams, so other shaders still draw it, flat.
// Built-in uniforms (set when a shader declares them): u_Model, u_View, u_Proj, u_ViewProj, u_MVP,
// u_NormalMatrix, u_InvViewProj, u_CameraPos, u_LightDir, u_LightColor, u_Ambient, u_FogColor,
// u_FogParams (mode 0 off/1 linear/2 exp/3 exp2, density, start, end), u_Time (t/20, t, 2t, 3t),
// u_ScreenSize. Every other uniform is a material property by name ("_Color", "_MainTex",
// "_MainTex_ST"), then a global (Shader::SetGlobal*), then the shader's default.
#include <epoxy/gl.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <map>
#include <set>
#include <unordered_map>

#include "engine/core/log.h"
#include "engine/render/backend.h"

namespace engine::render {

namespace {

// These values are both the shader attribute locations and, for the first four, the indices into
// GlMesh::vbo, so renumbering one means changing the shaders and that array together.
enum Attrib : GLuint { kPosition = 0, kNormal = 1, kColor = 2, kUV = 3, kNormalAo = 4, kLight = 5 };

// GL objects and draw data for one engine mesh. A zero vao means nothing has been generated yet,
// and valid is false when the last seen version could not be drawn. The flags normals, colors and
// uvs tell DefaultAttributes which streams need a constant.
struct GlMesh {
  GLuint vao = 0, ebo = 0;
  GLuint vbo[4] = {0, 0, 0, 0};
  uint64_t version = 0;
  // wide selects 32-bit indices. It decides both the type passed to glDrawElements and the byte
  // offset of a range, so it must be updated together with ranges.
  bool wide = false, valid = false, normals = false, colors = false, uvs = false;
  std::vector<PackedIndices::Range> ranges;
};

struct GlTexture {
  GLuint id = 0;
  GLenum target = GL_TEXTURE_2D;
  uint64_t version = 0;
};

// depth holds a texture name when depthTexture is true and a renderbuffer name otherwise.
// FreeTarget relies on the flag to pick the matching delete call, so the two must be set together.
struct GlTarget {
  GLuint fbo = 0, color = 0, depth = 0;
  bool depthTexture = false;
  int w = 0, h = 0;
};

// A uniform filled in from the material side. unit stays -1 for plain values; a sampler gets its
// texture unit in Introspect, and SetMaterialUniforms tells the two apart by that sign.
struct Uniform {
  std::string name;
  GLint loc;
  GLenum type;
  int unit = -1;
};

// A linked shader variant with its uniform locations. A location of -1 means the shader does not
// use that built-in, and the setters then skip both the upload and any matrix work behind it. An
// entry with ok false records a variant that failed to build.
struct Program {
  GLuint id = 0;
  bool ok = false;
  std::vector<Uniform> uniforms;  // material-side uniforms
  GLint model = -1, view = -1, proj = -1, viewProj = -1, mvp = -1, normalMatrix = -1, invViewProj = -1;
  GLint cameraPos = -1, lightDir = -1, lightColor = -1, ambient = -1, fogColor = -1, fogParams = -1;
  GLint time = -1, screenSize = -1;
};

// Names in this set are kept out of the material uniforms and handed to BindBuiltin. Its slot
// table must list the same names, since a name found here but not there would get no value at all.
const std::set<std::string, std::less<>> kBuiltins = {
    "u_Model", "u_View", "u_Proj", "u_ViewProj", "u_MVP", "u_NormalMatrix", "u_InvViewProj", "u_CameraPos",
    "u_LightDir", "u_LightColor", "u_Ambient", "u_FogColor", "u_FogParams", "u_Time", "u_ScreenSize"};

bool IsSampler(GLenum t) { return t == GL_SAMPLER_2D || t == GL_SAMPLER_CUBE; }

// Returns 0 on failure, after copying up to 2047 characters of the driver's message into log and
// deleting the shader object. On success the caller owns the returned shader.
GLuint Compile(GLenum stage, const std::string& src, std::string& log) {
  GLuint s = glCreateShader(stage);
  const char* p = src.c_str();
  glShaderSource(s, 1, &p, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char buf[2048] = {};
    glGetShaderInfoLog(s, sizeof(buf) - 1, nullptr, buf);
    log = buf;
    glDeleteShader(s);
    return 0;
  }
  return s;
}

// Draw calls go to whatever framebuffer SetTarget last bound. The class mirrors part of GL's state
// (program, blend, depth and cull settings), so GL code added here must go through UseProgram and
// ApplyState or update the mirrored fields itself.
class GlBackend : public RenderBackend {
 public:
  // Needs a current GL context, because it creates GL objects at once. The framebuffer bound on
  // entry is taken as the screen, since a windowing system may present through a framebuffer other
  // than 0.
  GlBackend(bool es, void (*swap)(void*), void* arg) : es_(es), swap_(swap), swapArg_(arg) {
    GLint fbo = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &fbo);
    screenFbo_ = static_cast<GLuint>(fbo);
    // The depth test stays enabled for good and ApplyState changes just its function and write
    // mask. Passes that want no test use ZTest::Always.
    glEnable(GL_DEPTH_TEST);
    glFrontFace(GL_CW);  // the game's meshes wind clockwise
    MakeFullscreenTriangle();
    MakeOverlayBuffers();
    MakeDefaultTextures();
  }

  // The GL context the objects were made in must still be current here, or the delete calls cannot
  // reach them.
  ~GlBackend() override {
    for (auto& [id, m] : meshes_) FreeMesh(m);
    for (auto& [id, t] : textures_) glDeleteTextures(1, &t.id);
    for (auto& [id, t] : targets_) FreeTarget(t);
    for (auto& [k, p] : programs_) if (p.id) glDeleteProgram(p.id);
    for (auto& [n, t] : defaults_) glDeleteTextures(1, &t);
    glDeleteVertexArrays(1, &quadVao_);
    glDeleteBuffers(1, &quadVbo_);
    glDeleteVertexArrays(1, &overlayVao_);
    GLuint b[2] = {overlayVbo_, overlayEbo_};
    glDeleteBuffers(2, b);
  }

  std::string deviceName() const override {
    const GLubyte* r = glGetString(GL_RENDERER);
    const GLubyte* v = glGetString(GL_VERSION);
    return std::string(r ? reinterpret_cast<const char*>(r) : "?") + " / " + (v ? reinterpret_cast<const char*>(v) : "?");
  }

  // Starts a frame: counters go back to zero, so the previous frame's stats must be read before
  // this call. GL objects of released engine objects are deleted here, on the thread that holds
  // the context, rather than at the moment the engine object dies.
  void BeginFrame(int w, int h) override {
    stats_ = {};
    screenW_ = w;
    screenH_ = h;
    for (uint64_t id : TakeGpuReleases()) Release(id);
  }

  // A null rt selects the screen. The viewport is remembered because Clear uses it as the scissor
  // box and SetFrameUniforms derives u_ScreenSize from it.
  void SetTarget(const RenderTexture* rt, IntRect vp) override {
    GLuint fbo = screenFbo_;
    if (rt) {
      GlTarget* t = TargetFor(*rt);
      if (!t) return;
      fbo = t->fbo;
    }
    // TargetFor leaves the screen framebuffer bound when it has to build a target, so this bind
    // must come after it.
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    viewport_ = vp;
    glViewport(vp.x, vp.y, vp.width, vp.height);
  }

  void Clear(bool color, const Color& c, bool depth) override {
    GLbitfield bits = 0;
    if (color) {
      glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
      glClearColor(c.r, c.g, c.b, c.a);
      bits |= GL_COLOR_BUFFER_BIT;
    }
    if (depth) {
      // glClear obeys the depth mask, so a preceding draw with depth writes off would turn the
      // depth clear into a no-op. zwrite_ is set along with it, so that ApplyState's cache still
      // matches GL.
      glDepthMask(GL_TRUE);
      zwrite_ = 1;
      bits |= GL_DEPTH_BUFFER_BIT;
    }
    if (!bits) return;
    // glClear ignores the viewport and honours the scissor box. Without it, a camera covering half
    // the screen would wipe the other half too.
    glEnable(GL_SCISSOR_TEST);  // only the camera's viewport
    glScissor(viewport_.x, viewport_.y, viewport_.width, viewport_.height);
    glClear(bits);
    glDisable(GL_SCISSOR_TEST);
  }

  // Draws over the whole viewport without testing or writing depth, so geometry drawn afterwards
  // still passes its depth test against the cleared buffer.
  void DrawSky(const Material& m, const Shader& shader, const Shader::SubShader& pass, const FrameConstants& fc) override {
    Program* p = ProgramFor(pass, m);
    if (!p) return;
    UseProgram(*p);
    SetFrameUniforms(*p, fc);
    SetMaterialUniforms(*p, m, shader, fc, nullptr);
    ApplyState({BlendMode::Off, false, ZTest::Always, CullMode::Off});
    DrawFullscreen();
  }

  // Draws the items in the order given and skips redundant uniform uploads between neighbours, so
  // runs that share a program and material are cheapest. An item whose mesh, sub-mesh or program
  // cannot be used is skipped and the rest go on.
  void Draw(std::span<const DrawItem> items, const FrameConstants& fc) override {
    const Program* lastProgram = nullptr;
    const Material* lastMaterial = nullptr;
    // Uniform values live in the program object and survive a switch to another program, so the
    // frame uniforms are uploaded once per program in each call. For programs A, B, A the second A
    // uploads none of them again.
    std::set<const Program*> framed;
    for (const DrawItem& it : items) {
      GlMesh* mesh = MeshFor(*it.mesh);
      if (!mesh || !mesh->valid || it.subMesh >= static_cast<int>(mesh->ranges.size())) continue;
      const auto& range = mesh->ranges[it.subMesh];
      if (range.count == 0) continue;
      Program* p = ProgramFor(*it.pass, *it.material);
      if (!p) continue;
      if (p != lastProgram) {
        UseProgram(*p);
        if (framed.insert(p).second) SetFrameUniforms(*p, fc);
        // Texture units are shared by all programs, so another program may have replaced this
        // material's textures. Clearing the pointer makes the material upload run again even when
        // the material is the same.
        lastMaterial = nullptr;
      }
      if (it.material != lastMaterial || p != lastProgram) SetMaterialUniforms(*p, *it.material, *it.shader, fc, nullptr);
      lastProgram = p;
      lastMaterial = it.material;
      SetObjectUniforms(*p, it.model, fc);
      ApplyState(it.state);
      glBindVertexArray(mesh->vao);
      // Must run for each item: attribute constants belong to the context, so a DrawFullscreen or
      // an overlay may have left other values in them.
      DefaultAttributes(*mesh);
      size_t elem = mesh->wide ? 4 : 2;
      // With an element buffer bound in the vertex array, the pointer argument is a byte offset. A
      // range starting at index 36 begins at byte 72 with 16-bit indices and at byte 144 with
      // 32-bit ones.
      glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(range.count), mesh->wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                     reinterpret_cast<const void*>(range.firstIndex * elem));
      ++stats_.drawCalls;
      stats_.triangles += static_cast<int>(range.count / 3);
    }
    glBindVertexArray(0);
  }

  // dst and vp are not used: the result lands in the framebuffer and viewport that SetTarget set
  // before. src takes the place of whatever the material holds for "_MainTex".
  void Blit(const Texture& src, const RenderTexture* dst, IntRect vp, const Material& m, const Shader& shader,
            const Shader::SubShader& pass, const FrameConstants& fc) override {
    (void)dst;
    (void)vp;
    Program* p = ProgramFor(pass, m);
    if (!p) return;
    UseProgram(*p);
    SetFrameUniforms(*p, fc);
    SetMaterialUniforms(*p, m, shader, fc, &src);
    ApplyState({pass.blend, false, ZTest::Always, CullMode::Off});
    DrawFullscreen();
    ++stats_.drawCalls;
  }

  // Batches are drawn in list order with no depth test, so a later batch covers an earlier one. A
  // batch without a usable material falls back to the default one, and it is skipped if that has
  // no working shader either.
  void DrawOverlay(std::span<const OverlayBatch> batches, int w, int h) override {
    if (batches.empty()) return;
    static const Material kDefault(Shader::Find("UI/Default"));
    FrameConstants fc;
    // Maps pixels to clip space with the origin at the bottom left: for w = 1280, x = 0 goes to
    // -1, 640 to 0 and 1280 to 1. glScissor has the same origin, so clipRect needs no flip.
    fc.proj = glm::ortho(0.0f, static_cast<float>(w), 0.0f, static_cast<float>(h), -1.0f, 1.0f);
    glBindVertexArray(overlayVao_);
    for (const OverlayBatch& b : batches) {
      if (b.vertices.empty() || b.indices.empty()) continue;
      const Material& m = b.material && b.material->shader ? *b.material : kDefault;
      const Shader::SubShader* pass = m.shader ? m.shader->Active() : nullptr;
      Program* p = pass ? ProgramFor(*pass, m) : nullptr;
      if (!p) continue;
      UseProgram(*p);
      SetFrameUniforms(*p, fc);
      SetMaterialUniforms(*p, m, *m.shader, fc, b.texture.get());
      SetObjectUniforms(*p, Matrix4x4(1), fc);
      ApplyState({BlendMode::Alpha, false, ZTest::Always, CullMode::Off});
      if (b.clip) {
        glEnable(GL_SCISSOR_TEST);
        glScissor(static_cast<GLint>(b.clipRect.x), static_cast<GLint>(b.clipRect.y), static_cast<GLsizei>(b.clipRect.z),
                  static_cast<GLsizei>(b.clipRect.w));
      }
      glBindBuffer(GL_ARRAY_BUFFER, overlayVbo_);
      // Each batch replaces the contents of the same two buffers. Giving glBufferData a whole new
      // store lets the driver keep the old one alive for draws that are still pending.
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(b.vertices.size() * sizeof(UIVertex)), b.vertices.data(), GL_STREAM_DRAW);
      // The element buffer binding is part of the vertex array, so this is valid only while
      // overlayVao_ is bound, as it is throughout the loop.
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, overlayEbo_);
      glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(b.indices.size() * 4), b.indices.data(), GL_STREAM_DRAW);
      // UIVertex feeds no normal stream, so shaders that read one get this constant.
      glVertexAttrib3f(kNormal, 0, 0, -1);
      glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(b.indices.size()), GL_UNSIGNED_INT, nullptr);
      // The scissor test has to go off again, or the next unclipped batch and later draws would be
      // cut to this rectangle.
      if (b.clip) glDisable(GL_SCISSOR_TEST);
      ++stats_.drawCalls;
    }
    glBindVertexArray(0);
  }

  // Fills rgba with width * height * 4 bytes, bottom row first as GL returns them; a 2x2 rectangle
  // gives 16 bytes. The source framebuffer stays bound afterwards, so SetTarget must be called
  // before drawing elsewhere.
  bool ReadPixels(const RenderTexture* src, IntRect r, std::vector<uint8_t>& rgba) override {
    GLuint fbo = screenFbo_;
    if (src) {
      GlTarget* t = TargetFor(*src);
      if (!t) return false;
      fbo = t->fbo;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    rgba.assign(static_cast<size_t>(r.width) * r.height * 4, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(r.x, r.y, r.width, r.height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return glGetError() == GL_NO_ERROR;
  }

  void Present() override {
    GLenum err = glGetError();
    // Each error code is logged the first time it turns up, so an error that repeats every frame
    // does not flood the log.
    if (err != GL_NO_ERROR && loggedErrors_.insert(err).second) Log::Error("GL error " + std::to_string(err) + " in a frame");
    // swap_ may be null, in which case nothing is presented.
    if (swap_) swap_(swapArg_);
  }

  void Finish() override { glFinish(); }
  RenderStats& stats() override { return stats_; }

 private:
  // ---- meshes
  GlMesh* MeshFor(const Mesh& m) {
    GlMesh& g = meshes_[m.gpuId()];
    if (g.version == m.version()) return &g;
    // The version is stored before the validity check, so a broken mesh is not examined again
    // until it changes.
    g.version = m.version();
    g.valid = m.IsValid() && m.vertexCount() > 0;
    if (!g.valid) {
      if (loggedMeshes_.insert(m.gpuId()).second) Log::Error("mesh \"" + m.name + "\" has streams or indices that do not match its vertices");
      return &g;
    }
    if (!g.vao) {
      glGenVertexArrays(1, &g.vao);
      glGenBuffers(4, g.vbo);
      glGenBuffers(1, &g.ebo);
    }
    // The attribute pointers, their enable flags and the element buffer binding set below are
    // recorded in the bound vertex array, so it has to be bound before any of them.
    glBindVertexArray(g.vao);
    if (m.hasPackedVoxelVertices()) {
      UploadPacked(g, m);
    } else {
      // The same vertex array may have held packed vertices in an earlier version. Left enabled,
      // these two attributes would go on reading a buffer whose contents now have another layout.
      glDisableVertexAttribArray(kNormalAo);
      glDisableVertexAttribArray(kLight);
      Stream(g.vbo[kPosition], kPosition, 3, m.vertices().data(), m.vertices().size() * sizeof(Vector3), true);
      g.normals = Stream(g.vbo[kNormal], kNormal, 3, m.normals().data(), m.normals().size() * sizeof(Vector3), !m.normals().empty());
      g.colors = Stream(g.vbo[kColor], kColor, 4, m.colors().data(), m.colors().size() * sizeof(Color), !m.colors().empty());
      g.uvs = Stream(g.vbo[kUV], kUV, 2, m.uv().data(), m.uv().size() * sizeof(Vector2), !m.uv().empty());
      PackedIndices pk = PackIndices(m);
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ebo);
      glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(pk.bytes.size()), pk.bytes.data(), GL_STATIC_DRAW);
      g.wide = pk.wide;
      g.ranges = std::move(pk.subMeshes);
    }
    glBindVertexArray(0);
    return &g;
  }

  // The packed vertices as they are in one buffer, and each sub-mesh's indices in its width
  // straight from the mesh, back to back: no copy on the CPU.
  static void UploadPacked(GlMesh& g, const Mesh& m) {
    const auto& v = m.packedVoxelVertices();
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo[0]);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(PackedVoxelVertex)), v.data(), GL_STATIC_DRAW);
    constexpr auto stride = static_cast<GLsizei>(sizeof(PackedVoxelVertex));
    const auto attrib = [](GLuint loc, int comps, GLenum type, size_t offset) {
      glEnableVertexAttribArray(loc);
      // Normalisation is off, so a byte of 17 reaches the shader as 17.0 and not as 17/255.
      glVertexAttribPointer(loc, comps, type, GL_FALSE, stride, reinterpret_cast<const void*>(offset));
    };
    attrib(kPosition, 3, GL_UNSIGNED_BYTE, offsetof(PackedVoxelVertex, x));
    attrib(kNormalAo, 1, GL_UNSIGNED_BYTE, offsetof(PackedVoxelVertex, normalAo));
    attrib(kUV, 2, GL_UNSIGNED_BYTE, offsetof(PackedVoxelVertex, u));
    attrib(kLight, 3, GL_HALF_FLOAT, offsetof(PackedVoxelVertex, light));
    // Turned off in case an earlier version of this mesh had separate normal and colour streams;
    // DefaultAttributes then supplies constants.
    glDisableVertexAttribArray(kNormal);
    glDisableVertexAttribArray(kColor);
    g.normals = g.colors = false;
    g.uvs = true;

    g.wide = m.indexFormat() == IndexFormat::UInt32;
    const size_t elem = g.wide ? sizeof(uint32_t) : sizeof(uint16_t);
    size_t total = 0;
    for (int s = 0; s < m.subMeshCount(); ++s) total += static_cast<size_t>(m.indexCount(s));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ebo);
    // Reserves the whole buffer first and the loop fills it in. Two sub-meshes of 36 and 12 16-bit
    // indices take 96 bytes; the second gets firstIndex 36 and is written at byte 72.
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(total * elem), nullptr, GL_STATIC_DRAW);
    g.ranges.resize(static_cast<size_t>(m.subMeshCount()));
    size_t at = 0;
    for (int s = 0; s < m.subMeshCount(); ++s) {
      const size_t count = static_cast<size_t>(m.indexCount(s));
      const void* data = g.wide ? static_cast<const void*>(m.indices32(s).data()) : m.indices16(s).data();
      // An empty sub-mesh uploads nothing but still gets its range, so sub-mesh numbers stay in
      // step with the mesh. Draw skips ranges with a count of 0.
      if (count) glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLintptr>(at * elem), static_cast<GLsizeiptr>(count * elem), data);
      g.ranges[s] = {at, count};
      at += count;
    }
  }

  // Uploads one tightly packed float stream, or disables its attribute when the mesh has none. The
  // return value becomes the flag that tells DefaultAttributes whether to supply a constant.
  static bool Stream(GLuint vbo, GLuint loc, int comps, const void* data, size_t bytes, bool present) {
    if (!present) {
      glDisableVertexAttribArray(loc);
      return false;
    }
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), data, GL_STATIC_DRAW);
    glEnableVertexAttribArray(loc);
    glVertexAttribPointer(loc, comps, GL_FLOAT, GL_FALSE, 0, nullptr);
    return true;
  }

  // Streams a mesh lacks read these constants (current attribute values are not VAO state).
  static void DefaultAttributes(const GlMesh& m) {
    if (!m.normals) glVertexAttrib3f(kNormal, 0, 1, 0);
    if (!m.colors) glVertexAttrib4f(kColor, 1, 1, 1, 1);
    if (!m.uvs) glVertexAttrib2f(kUV, 0, 0);
  }

  static void FreeMesh(GlMesh& g) {
    if (!g.vao) return;
    glDeleteVertexArrays(1, &g.vao);
    glDeleteBuffers(4, g.vbo);
    glDeleteBuffers(1, &g.ebo);
    g.vao = 0;
  }

  // An id does not say which kind of object it belonged to, so all three maps are searched. An id
  // that never reached the GPU is found in none and does nothing.
  void Release(uint64_t id) {
    if (auto it = meshes_.find(id); it != meshes_.end()) {
      FreeMesh(it->second);
      meshes_.erase(it);
    }
    if (auto it = textures_.find(id); it != textures_.end()) {
      glDeleteTextures(1, &it->second.id);
      textures_.erase(it);
    }
    if (auto it = targets_.find(id); it != targets_.end()) {
      FreeTarget(it->second);
      targets_.erase(it);
    }
  }

  // ---- textures and targets
  static void SamplerParams(GLenum target, const Texture& t, bool mips) {
    GLint wrap = t.wrapMode == TextureWrapMode::Clamp ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    if (target == GL_TEXTURE_CUBE_MAP) wrap = GL_CLAMP_TO_EDGE;
    GLint mag = t.filterMode == FilterMode::Point ? GL_NEAREST : GL_LINEAR;
    // A mipmap filter is chosen only when mip levels exist: a texture with a mipmap filter but no
    // levels is incomplete in GL and does not sample its image.
    GLint min = t.filterMode == FilterMode::Point ? GL_NEAREST : (mips ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    glTexParameteri(target, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(target, GL_TEXTURE_WRAP_T, wrap);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, mag);
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, min);
  }

  // Returns the GL name to sample and uploads the pixels first if the version changed. For a
  // render texture that is its colour attachment, or 0 when the target cannot be built. An upload
  // binds the texture to the active unit, so callers must bind what they want after this call.
  GLuint TextureFor(const Texture& t) {
    if (t.kind() == Texture::Kind::RenderTexture) {
      GlTarget* g = TargetFor(static_cast<const RenderTexture&>(t));
      return g ? g->color : 0;
    }
    GlTexture& g = textures_[t.gpuId()];
    if (g.version == t.version() && g.id) return g.id;
    g.version = t.version();
    if (!g.id) glGenTextures(1, &g.id);
    if (t.kind() == Texture::Kind::Cubemap) {
      g.target = GL_TEXTURE_CUBE_MAP;
      glBindTexture(GL_TEXTURE_CUBE_MAP, g.id);
      const auto& c = static_cast<const Cubemap&>(t);
      for (int f = 0; f < 6; ++f)
        glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f, 0, GL_RGBA8, c.width(), c.width(), 0, GL_RGBA, GL_UNSIGNED_BYTE, c.face(f).data());
      SamplerParams(GL_TEXTURE_CUBE_MAP, t, false);
    } else {
      g.target = GL_TEXTURE_2D;
      const auto& t2 = static_cast<const Texture2D&>(t);
      glBindTexture(GL_TEXTURE_2D, g.id);
      glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t2.width(), t2.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, t2.pixels().data());
      // Trilinear is the one filter mode that reads between mip levels, so the chain is generated
      // just for it.
      bool mips = t.filterMode == FilterMode::Trilinear;
      if (mips) glGenerateMipmap(GL_TEXTURE_2D);
      SamplerParams(GL_TEXTURE_2D, t, mips);
    }
    return g.id;
  }

  // Returns the framebuffer for a render texture and rebuilds it when its size or its use of a
  // depth texture has changed; the old contents are lost then. Null means the driver refused the
  // combination.
  GlTarget* TargetFor(const RenderTexture& rt) {
    GlTarget& t = targets_[rt.gpuId()];
    if (t.fbo && t.w == rt.width() && t.h == rt.height() && t.depthTexture == rt.hasDepthTexture) return &t;
    FreeTarget(t);
    t.w = rt.width();
    t.h = rt.height();
    t.depthTexture = rt.hasDepthTexture;
    glGenFramebuffers(1, &t.fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    glGenTextures(1, &t.color);
    glBindTexture(GL_TEXTURE_2D, t.color);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t.w, t.h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    SamplerParams(GL_TEXTURE_2D, rt, false);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.color, 0);
    if (rt.depthBits() > 0 || rt.hasDepthTexture) {
      // A depth texture can be sampled later as "_CameraDepthTexture"; a renderbuffer serves depth
      // testing alone.
      if (rt.hasDepthTexture) {
        glGenTextures(1, &t.depth);
        glBindTexture(GL_TEXTURE_2D, t.depth);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, t.w, t.h, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, t.depth, 0);
      } else {
        glGenRenderbuffers(1, &t.depth);
        glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, t.w, t.h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depth);
      }
    }
    bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, screenFbo_);
    if (!complete) {
      // The message is built before FreeTarget, which resets w and h to 0. Erasing the entry then
      // makes the next request try again, and also ends the life of t.
      Log::Error("render texture " + std::to_string(t.w) + "x" + std::to_string(t.h) + " cannot be drawn into");
      FreeTarget(t);
      targets_.erase(rt.gpuId());
      return nullptr;
    }
    return &t;
  }

  // Works on a partly built or empty target, since each name is checked for 0. The reset at the
  // end lets TargetFor refill the same entry.
  static void FreeTarget(GlTarget& t) {
    if (t.fbo) glDeleteFramebuffers(1, &t.fbo);
    if (t.color) glDeleteTextures(1, &t.color);
    if (t.depth) {
      if (t.depthTexture) glDeleteTextures(1, &t.depth);
      else glDeleteRenderbuffers(1, &t.depth);
    }
    t = {};
  }

  void MakeDefaultTextures() {
    auto make = [&](const char* name, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
      GLuint id;
      uint8_t px[4] = {r, g, b, a};
      glGenTextures(1, &id);
      glBindTexture(GL_TEXTURE_2D, id);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
      // GL's initial minification filter expects mip levels, and these textures have one level, so
      // without this line they would be incomplete.
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
      defaults_[name] = id;
    };
    make("white", 255, 255, 255, 255);
    make("black", 0, 0, 0, 255);
    make("gray", 128, 128, 128, 255);
    make("bump", 128, 128, 255, 255);
    GLuint cube;
    glGenTextures(1, &cube);
    glBindTexture(GL_TEXTURE_CUBE_MAP, cube);
    uint8_t px[4] = {0, 0, 0, 255};
    for (int f = 0; f < 6; ++f) glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    defaults_["cube"] = cube;
  }

  // ---- programs
  Program* ProgramFor(const Shader::SubShader& pass, const Material& m) {
    std::vector<std::string> on;
    for (const auto& k : pass.keywords)
      if (m.IsKeywordEnabled(k) || Shader::IsKeywordEnabled(k)) on.push_back(k);
    // The keywords follow the pass's own order, so one set always gives one key: pass 7 with
    // keywords A and B on is "7 A B". Keywords the pass does not declare add nothing and cause no
    // extra variant.
    std::string key = std::to_string(pass.id);
    for (auto& k : on) key += " " + k;
    auto it = programs_.find(key);
    if (it != programs_.end()) return it->second.ok ? &it->second : nullptr;
    // The entry is made before compiling, with ok false. A failing shader is thereby compiled and
    // logged once, and later calls return null from the lookup above.
    Program& p = programs_[key];
    std::string log;
    GLuint vs = Compile(GL_VERTEX_SHADER, ComposeShaderSource(pass, false, es_, on), log);
    GLuint fs = vs ? Compile(GL_FRAGMENT_SHADER, ComposeShaderSource(pass, true, es_, on), log) : 0;
    if (!vs || !fs) {
      Log::Error("shader compile failed (" + (m.shader ? m.shader->name() : std::string("?")) + "): " + log);
      if (vs) glDeleteShader(vs);
      return nullptr;
    }
    p.id = glCreateProgram();
    glAttachShader(p.id, vs);
    glAttachShader(p.id, fs);
    glLinkProgram(p.id);
    // Attached shaders are merely marked for deletion here; GL keeps them until the program itself
    // is deleted.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p.id, GL_LINK_STATUS, &ok);
    if (!ok) {
      char buf[2048] = {};
      glGetProgramInfoLog(p.id, sizeof(buf) - 1, nullptr, buf);
      Log::Error("shader link failed (" + (m.shader ? m.shader->name() : std::string("?")) + "): " + buf);
      return nullptr;
    }
    p.ok = true;
    Introspect(p);
    return &p;
  }

  // Sorts the active uniforms of a fresh program into built-in locations and material uniforms, so
  // drawing needs no lookups of locations by name.
  void Introspect(Program& p) {
    // glUniform1i below acts on the program in use. currentProgram_ must follow, or UseProgram
    // could later skip a switch that is needed.
    glUseProgram(p.id);
    currentProgram_ = p.id;
    GLint count = 0;
    glGetProgramiv(p.id, GL_ACTIVE_UNIFORMS, &count);
    int unit = 0;
    for (GLint i = 0; i < count; ++i) {
      char name[256] = {};
      GLint size = 0;
      GLenum type = 0;
      glGetActiveUniform(p.id, static_cast<GLuint>(i), sizeof(name) - 1, nullptr, &size, &type, name);
      std::string n = name;
      // GL reports an array as "name[0]"; cutting at the bracket leaves "name", the form materials
      // use. The location then refers to the first element.
      if (auto b = n.find('['); b != std::string::npos) n.resize(b);
      GLint loc = glGetUniformLocation(p.id, n.c_str());
      // Members of uniform blocks have no location and cannot be set with glUniform calls.
      if (loc < 0) continue;
      if (kBuiltins.count(n)) {
        BindBuiltin(p, n, loc);
        continue;
      }
      Uniform u{n, loc, type};
      if (IsSampler(type)) {
        // Samplers get units 0, 1, 2 and so on in the order GL lists them. The assignment is
        // stored in the program, so drawing only has to bind textures to those units.
        u.unit = unit++;
        glUniform1i(loc, u.unit);
      }
      p.uniforms.push_back(std::move(u));
    }
  }

  static void BindBuiltin(Program& p, const std::string& n, GLint loc) {
    static const std::map<std::string, GLint Program::*> kSlots = {
        {"u_Model", &Program::model}, {"u_View", &Program::view}, {"u_Proj", &Program::proj},
        {"u_ViewProj", &Program::viewProj}, {"u_MVP", &Program::mvp}, {"u_NormalMatrix", &Program::normalMatrix},
        {"u_InvViewProj", &Program::invViewProj}, {"u_CameraPos", &Program::cameraPos}, {"u_LightDir", &Program::lightDir},
        {"u_LightColor", &Program::lightColor}, {"u_Ambient", &Program::ambient}, {"u_FogColor", &Program::fogColor},
        {"u_FogParams", &Program::fogParams}, {"u_Time", &Program::time}, {"u_ScreenSize", &Program::screenSize}};
    auto it = kSlots.find(n);
    if (it != kSlots.end()) p.*(it->second) = loc;
  }

  void UseProgram(const Program& p) {
    if (currentProgram_ != p.id) {
      glUseProgram(p.id);
      currentProgram_ = p.id;
    }
  }

  // The program must already be in use. Matrices are passed untransposed because glm and GL both
  // store them by column.
  void SetFrameUniforms(const Program& p, const FrameConstants& fc) {
    Matrix4x4 vp = fc.proj * fc.view;
    if (p.view >= 0) glUniformMatrix4fv(p.view, 1, GL_FALSE, &fc.view[0][0]);
    if (p.proj >= 0) glUniformMatrix4fv(p.proj, 1, GL_FALSE, &fc.proj[0][0]);
    if (p.viewProj >= 0) glUniformMatrix4fv(p.viewProj, 1, GL_FALSE, &vp[0][0]);
    if (p.invViewProj >= 0) {
      Matrix4x4 inv = glm::inverse(vp);
      glUniformMatrix4fv(p.invViewProj, 1, GL_FALSE, &inv[0][0]);
    }
    if (p.cameraPos >= 0) glUniform3fv(p.cameraPos, 1, &fc.cameraPos[0]);
    if (p.lightDir >= 0) glUniform3fv(p.lightDir, 1, &fc.lightDir[0]);
    if (p.lightColor >= 0) glUniform3fv(p.lightColor, 1, &fc.lightColor[0]);
    if (p.ambient >= 0) glUniform3fv(p.ambient, 1, &fc.ambient[0]);
    if (p.fogColor >= 0) glUniform3fv(p.fogColor, 1, &fc.fogColor[0]);
    if (p.fogParams >= 0)
      glUniform4f(p.fogParams, fc.fog ? static_cast<float>(static_cast<int>(fc.fogMode)) : 0.0f, fc.fogDensity, fc.fogStart, fc.fogEnd);
    // For fc.time = 40 the shader sees (2, 40, 80, 120).
    if (p.time >= 0) glUniform4f(p.time, fc.time / 20, fc.time, fc.time * 2, fc.time * 3);
    if (p.screenSize >= 0)
      glUniform4f(p.screenSize, static_cast<float>(viewport_.width), static_cast<float>(viewport_.height),
                  1.0f / std::max(1, viewport_.width), 1.0f / std::max(1, viewport_.height));
  }

  void SetObjectUniforms(const Program& p, const Matrix4x4& model, const FrameConstants& fc) {
    if (p.model >= 0) glUniformMatrix4fv(p.model, 1, GL_FALSE, &model[0][0]);
    if (p.mvp >= 0) {
      Matrix4x4 mvp = fc.proj * fc.view * model;
      glUniformMatrix4fv(p.mvp, 1, GL_FALSE, &mvp[0][0]);
    }
    if (p.normalMatrix >= 0) {
      // The inverse transpose keeps normals perpendicular under uneven scaling. A model scaled by
      // (2, 1, 1) scales normals by (0.5, 1, 1); the shader still has to normalise them.
      glm::mat3 n = glm::transpose(glm::inverse(glm::mat3(model)));
      glUniformMatrix3fv(p.normalMatrix, 1, GL_FALSE, &n[0][0]);
    }
  }

  // The first match wins: the material's own value, the default declared by s, the default
  // declared by the material's shader when that is another one, then the global. A global
  // therefore reaches only names that neither shader declares.
  Vector4 ValueOf(const Uniform& u, const Material& m, const Shader& s) const {
    if (auto it = m.vectors().find(u.name); it != m.vectors().end()) return it->second;
    if (auto* prop = s.FindProperty(u.name)) return prop->value;
    if (m.shader && m.shader.get() != &s)
      if (auto* prop = m.shader->FindProperty(u.name)) return prop->value;
    if (const Vector4* g = GlobalVector(u.name)) return *g;
    // An unset "_MainTex_ST" becomes scale 1 and offset 0, which leaves uv unchanged; zeros would
    // collapse every uv to one point.
    if (u.name.size() > 3 && u.name.compare(u.name.size() - 3, 3, "_ST") == 0) return {1, 1, 0, 0};
    return {0, 0, 0, 0};
  }

  // Picks the texture in this order: the override for "_MainTex", the material's own, the camera
  // depth, a global, then a default. An entry the material holds as null counts as unset.
  GLuint TextureOf(const Uniform& u, const Material& m, const Shader& s, const FrameConstants& fc, const Texture* mainOverride) {
    const Texture* t = nullptr;
    if (mainOverride && u.name == "_MainTex") t = mainOverride;
    // Keeps the global texture alive while t points to it, since GlobalTexture's result would
    // otherwise be gone before TextureFor reads it.
    std::shared_ptr<Texture> hold;
    if (!t) {
      if (auto it = m.textures().find(u.name); it != m.textures().end()) t = it->second.get();
    }
    if (!t && u.name == "_CameraDepthTexture" && fc.depthTexture) {
      GlTarget* g = TargetFor(*fc.depthTexture);
      if (g && g->depthTexture) return g->depth;
    }
    if (!t && (hold = GlobalTexture(u.name))) t = hold.get();
    if (t) {
      bool cube = t->kind() == Texture::Kind::Cubemap;
      // A cubemap bound for a 2D sampler, or the reverse, is invalid in GL, so a mismatch falls
      // through to a default of the right kind.
      if (cube == (u.type == GL_SAMPLER_CUBE)) return TextureFor(*t);
    }
    if (u.type == GL_SAMPLER_CUBE) return defaults_["cube"];
    const Shader::Property* prop = s.FindProperty(u.name);
    auto it = prop ? defaults_.find(prop->defaultTexture) : defaults_.end();
    return it != defaults_.end() ? it->second : defaults_["white"];
  }

  void SetMaterialUniforms(const Program& p, const Material& m, const Shader& s, const FrameConstants& fc, const Texture* mainOverride) {
    for (const Uniform& u : p.uniforms) {
      if (u.unit >= 0) {
        // The unit is selected before TextureOf runs, because a first upload binds textures as a
        // side effect. This way it disturbs just the unit that is about to be set.
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(u.unit));
        glBindTexture(u.type == GL_SAMPLER_CUBE ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D, TextureOf(u, m, s, fc, mainOverride));
        continue;
      }
      Vector4 v = ValueOf(u, m, s);
      switch (u.type) {
        case GL_FLOAT: glUniform1f(u.loc, v.x); break;
        case GL_FLOAT_VEC2: glUniform2f(u.loc, v.x, v.y); break;
        case GL_FLOAT_VEC3: glUniform3f(u.loc, v.x, v.y, v.z); break;
        case GL_FLOAT_VEC4: glUniform4f(u.loc, v.x, v.y, v.z, v.w); break;
        case GL_INT:
        case GL_BOOL: glUniform1i(u.loc, static_cast<GLint>(v.x)); break;
        // Other types, such as matrices, are left as they are in the program.
        default: break;
      }
    }
    glActiveTexture(GL_TEXTURE0);
  }

  // ---- state
  void ApplyState(const RenderState& s) {
    if (blend_ != static_cast<int>(s.blend)) {
      blend_ = static_cast<int>(s.blend);
      if (s.blend == BlendMode::Off) {
        glDisable(GL_BLEND);
      } else {
        glEnable(GL_BLEND);
        // Alpha is blended with its own factors so that an opaque target stays opaque: source
        // alpha 0.5 over 1 gives 0.5 + 1 * 0.5 = 1, where the colour factors would give 0.25 + 0.5
        // = 0.75.
        if (s.blend == BlendMode::Alpha) glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        else if (s.blend == BlendMode::Additive) glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        else glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      }
    }
    if (zwrite_ != static_cast<int>(s.zwrite)) {
      zwrite_ = static_cast<int>(s.zwrite);
      glDepthMask(s.zwrite ? GL_TRUE : GL_FALSE);
    }
    if (ztest_ != static_cast<int>(s.ztest)) {
      ztest_ = static_cast<int>(s.ztest);
      glDepthFunc(s.ztest == ZTest::Less ? GL_LESS : s.ztest == ZTest::Always ? GL_ALWAYS : GL_LEQUAL);
    }
    if (cull_ != static_cast<int>(s.cull)) {
      cull_ = static_cast<int>(s.cull);
      if (s.cull == CullMode::Off) {
        glDisable(GL_CULL_FACE);
      } else {
        glEnable(GL_CULL_FACE);
        glCullFace(s.cull == CullMode::Back ? GL_BACK : GL_FRONT);
      }
    }
  }

  // ---- full-screen and overlay geometry
  void MakeFullscreenTriangle() {
    // One oversized triangle covers the viewport: its long edge runs along x + y = 2 and just
    // touches the corner (1, 1), so there is no diagonal seam. It winds counter-clockwise, a back
    // face here, so it must be drawn with CullMode::Off.
    const float v[9] = {-1, -1, 0, 3, -1, 0, -1, 3, 0};
    glGenVertexArrays(1, &quadVao_);
    glGenBuffers(1, &quadVbo_);
    glBindVertexArray(quadVao_);
    glBindBuffer(GL_ARRAY_BUFFER, quadVbo_);
    glBufferData(GL_ARRAY_BUFFER, sizeof(v), v, GL_STATIC_DRAW);
    glEnableVertexAttribArray(kPosition);
    glVertexAttribPointer(kPosition, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
    glBindVertexArray(0);
  }

  // Every vertex has uv (0, 0), so a shader used this way has to work out its coordinates from the
  // position.
  void DrawFullscreen() {
    glBindVertexArray(quadVao_);
    glVertexAttrib4f(kColor, 1, 1, 1, 1);
    glVertexAttrib2f(kUV, 0, 0);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
  }

  void MakeOverlayBuffers() {
    glGenVertexArrays(1, &overlayVao_);
    glGenBuffers(1, &overlayVbo_);
    glGenBuffers(1, &overlayEbo_);
    glBindVertexArray(overlayVao_);
    glBindBuffer(GL_ARRAY_BUFFER, overlayVbo_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, overlayEbo_);
    auto stride = static_cast<GLsizei>(sizeof(UIVertex));
    glEnableVertexAttribArray(kPosition);
    // Only x and y are supplied; GL fills in z = 0 and w = 1.
    glVertexAttribPointer(kPosition, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(UIVertex, position)));
    glEnableVertexAttribArray(kUV);
    glVertexAttribPointer(kUV, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(UIVertex, uv)));
    glEnableVertexAttribArray(kColor);
    glVertexAttribPointer(kColor, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(UIVertex, color)));
    glBindVertexArray(0);
  }

  bool es_;
  void (*swap_)(void*);
  void* swapArg_;
  GLuint screenFbo_ = 0;
  int screenW_ = 0, screenH_ = 0;
  IntRect viewport_;
  RenderStats stats_;
  // Pointers to elements of these maps, such as those MeshFor and TargetFor return, survive later
  // insertions but not an erase of that entry.
  std::unordered_map<uint64_t, GlMesh> meshes_;
  std::unordered_map<uint64_t, GlTexture> textures_;
  std::unordered_map<uint64_t, GlTarget> targets_;
  std::map<std::string, Program> programs_;
  std::map<std::string, GLuint> defaults_;
  std::set<uint64_t> loggedMeshes_;
  std::set<GLenum> loggedErrors_;
  GLuint quadVao_ = 0, quadVbo_ = 0, overlayVao_ = 0, overlayVbo_ = 0, overlayEbo_ = 0;
  GLuint currentProgram_ = 0;
  // Cached state for ApplyState; -1 means not yet known.
  int blend_ = -1, zwrite_ = -1, ztest_ = -1, cull_ = -1;
};

}  // namespace

// Call with the GL context current. swap is called with swapArg at each Present, so what swapArg
// points to must outlive the backend's last frame.
std::unique_ptr<RenderBackend> CreateGlBackend(bool es, void (*swap)(void*), void* swapArg) {
  return std::make_unique<GlBackend>(es, swap, swapArg);
}

}  // namespace engine::render
