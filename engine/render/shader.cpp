// Shaders (the text format, the registry, level-of-detail and tag selection, global keywords and
// values) and materials.
//
// A shader file holds directives, then GLSL sections:
//   #shader Custom/LitVertexColor        the name Shader::Find takes
//   #property _Color color 1 1 1 1       also: float v, vector x y z w, texture white|black|gray|bump, cube
//   #fallback Unlit/Color                used when no sub-shader fits the level of detail
//   #tag RenderType Opaque               per sub-shader: tags, #lod N, #queue Geometry|Transparent+1|N,
//   #blend off|alpha|additive|premultiplied, #zwrite on|off, #ztest less|lequal|always, #cull back|front|off,
//   #keywords _EMISSION                  names the code tests with #ifdef
//   #vertex ... #fragment ...            GLSL bodies; #subshader starts another sub-shader
#include <algorithm>
#include <atomic>
#include <set>
#include <sstream>

#include "engine/core/log.h"
#include "engine/platform/files.h"
#include "engine/platform/paths.h"
#include "engine/render/backend.h"
#include "engine/render/render.h"

namespace engine {

namespace {

// Turns shader text into sub-shaders and decides which one is used. Parse feeds header lines to
// ApplyDirective and collects the GLSL bodies, Register files the result by name, and Find and All
// load the built-ins and the shader folder on first use. ActiveWithTag picks a sub-shader by level
// of detail and tag, following fallbacks through Find, and ComposeShaderSource puts the version
// and defines before its body. One Registry holds the shaders and global values; a Material keeps
// its own values on top of its shader's property defaults.
constexpr uintmax_t kMaxShaderFileBytes = 1u << 20;
constexpr int kMaxFallbackDepth = 4;
constexpr const char* kDefaultShader = "Custom/LitVertexColor";

// Two shaders the engine cannot work without, in case the asset folder is missing.
constexpr const char* kErrorShader = R"(#shader Hidden/Error
#vertex
layout(location = 0) in vec3 a_Position;
uniform mat4 u_Model;
uniform mat4 u_ViewProj;
void main() { gl_Position = u_ViewProj * (u_Model * vec4(a_Position, 1.0)); }
#fragment
layout(location = 0) out vec4 o_Color;
void main() { o_Color = vec4(1.0, 0.0, 1.0, 1.0); }
)";

// Positions arrive in clip space, so no matrix is needed, and x = -1 maps to texture coordinate 0,
// x = 1 to 1. The depth settings make the copy ignore the depth buffer and leave it unchanged.
constexpr const char* kBlitShader = R"(#shader Hidden/BlitCopy
#property _MainTex texture white
#ztest always
#zwrite off
#cull off
#vertex
layout(location = 0) in vec3 a_Position;
out vec2 v_UV;
void main() { v_UV = a_Position.xy * 0.5 + 0.5; gl_Position = vec4(a_Position.xy, 0.0, 1.0); }
#fragment
in vec2 v_UV;
uniform sampler2D _MainTex;
layout(location = 0) out vec4 o_Color;
void main() { o_Color = texture(_MainTex, v_UV); }
)";

struct Registry {
  std::map<std::string, ShaderPtr, std::less<>> shaders;
  bool loaded = false;
  std::set<std::string, std::less<>> keywords;
  std::map<std::string, Vector4, std::less<>> vectors;
  std::map<std::string, std::shared_ptr<Texture>, std::less<>> textures;
  int globalMaxLod = -1;
};

Registry& Reg() {
  static Registry r;
  return r;
}

// Atomic, so ids stay distinct when shaders are parsed on several threads.
std::atomic<uint64_t> gNextPassId{1};

void EnsureLoaded() {
  Registry& r = Reg();
  if (r.loaded) return;
  // Set before the work, so a missing folder is not searched again on each Find. The built-ins go
  // in first, which lets a file declaring the same name replace them.
  r.loaded = true;
  for (const char* text : {kErrorShader, kBlitShader})
    if (auto s = Shader::Parse(text, "built-in")) Shader::Register(*s);
  Shader::LoadFolder(Paths::AssetsPath() / "shaders");
}

std::string Trim(std::string_view s) {
  size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string_view::npos) return {};
  size_t b = s.find_last_not_of(" \t\r");
  return std::string(s.substr(a, b - a + 1));
}

std::vector<std::string> Split(const std::string& s) {
  std::istringstream in(s);
  std::vector<std::string> out;
  for (std::string t; in >> t;) out.push_back(t);
  return out;
}

bool ParseFloat(const std::string& s, float& out) {
  try {
    size_t used = 0;
    out = std::stof(s, &used);
    // stof stops quietly at the first character it cannot use, so "1.5x" is refused by this test.
    // Text without a number, or out of range, throws instead.
    return used == s.size();
  } catch (...) {
    return false;
  }
}

bool ParseQueue(const std::string& s, int& out) {
  static const std::map<std::string, int> kNames = {{"Background", RenderQueue::Background}, {"Geometry", RenderQueue::Geometry},
                                                    {"AlphaTest", RenderQueue::AlphaTest}, {"Transparent", RenderQueue::Transparent},
                                                    {"Overlay", RenderQueue::Overlay}};
  // Starting at 1 leaves a leading sign to a plain number. "Transparent+1" splits at 11 into the
  // name and "+1", giving RenderQueue::Transparent + 1.
  size_t plus = s.find_first_of("+-", 1);
  std::string base = s.substr(0, plus);
  int offset = 0;
  if (plus != std::string::npos) {
    float f;
    if (!ParseFloat(s.substr(plus), f)) return false;
    offset = static_cast<int>(f);
  }
  auto it = kNames.find(base);
  float v;
  if (it != kNames.end()) out = it->second + offset;
  else if (ParseFloat(s, v)) out = static_cast<int>(v);
  else return false;
  return true;
}

// One header directive of a sub-shader or of the shader; returns an error text or "".
std::string ApplyDirective(const std::vector<std::string>& t, std::string& name, std::string& fallback,
                           std::vector<Shader::Property>& props, Shader::SubShader& sub) {
  // The list must not be empty. A known directive with too few words fails need() and ends in the
  // last branch, like an unknown one.
  const std::string& d = t[0];
  auto need = [&](size_t n) { return t.size() >= n; };
  if (d == "#shader" && need(2)) {
    name = t[1];
    // Split cut the name at spaces, so its words are joined again with one space between them.
    for (size_t i = 2; i < t.size(); ++i) name += " " + t[i];
  } else if (d == "#fallback" && need(2)) {
    fallback = t[1];
  } else if (d == "#tag" && need(3)) {
    sub.tags[t[1]] = t[2];
  } else if (d == "#lod" && need(2)) {
    float v;
    if (!ParseFloat(t[1], v)) return "bad #lod";
    sub.lod = static_cast<int>(v);
  } else if (d == "#queue" && need(2)) {
    if (!ParseQueue(t[1], sub.queue)) return "bad #queue";
  } else if (d == "#blend" && need(2)) {
    static const std::map<std::string, BlendMode> k = {{"off", BlendMode::Off}, {"alpha", BlendMode::Alpha},
                                                       {"additive", BlendMode::Additive}, {"premultiplied", BlendMode::Premultiplied}};
    auto it = k.find(t[1]);
    if (it == k.end()) return "bad #blend";
    sub.blend = it->second;
  } else if (d == "#zwrite" && need(2)) {
    sub.zwrite = t[1] == "on";
  } else if (d == "#ztest" && need(2)) {
    // A word not listed here selects LessEqual without an error; #cull falls back to Back in the
    // same way.
    sub.ztest = t[1] == "less" ? ZTest::Less : t[1] == "always" ? ZTest::Always : ZTest::LessEqual;
  } else if (d == "#cull" && need(2)) {
    sub.cull = t[1] == "off" ? CullMode::Off : t[1] == "front" ? CullMode::Front : CullMode::Back;
  } else if (d == "#keywords") {
    sub.keywords.insert(sub.keywords.end(), t.begin() + 1, t.end());
  } else if (d == "#property" && need(3)) {
    Shader::Property p;
    p.name = t[1];
    const std::string& type = t[2];
    if (type == "color" || type == "vector" || type == "float") {
      p.type = type == "color" ? Shader::Property::Type::Color : type == "float" ? Shader::Property::Type::Float : Shader::Property::Type::Vector;
      for (size_t i = 3; i < t.size() && i < 7; ++i)
        if (!ParseFloat(t[i], p.value[static_cast<int>(i - 3)])) return "bad #property value";
      // A colour with fewer than four numbers is opaque: "#property _Color color 1 0 0" has six
      // words and becomes 1 0 0 1.
      if (type == "color" && t.size() < 7) p.value.w = 1;
    } else if (type == "texture" || type == "cube") {
      p.type = type == "texture" ? Shader::Property::Type::Texture : Shader::Property::Type::Cube;
      p.defaultTexture = t.size() > 3 ? t[3] : "white";
    } else {
      return "bad #property type";
    }
    props.push_back(std::move(p));
  } else {
    return "unknown or incomplete directive " + d;
  }
  return {};
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Parsing and the registry

std::string Shader::SubShader::Tag(std::string_view key) const {
  auto it = tags.find(std::string(key));
  return it == tags.end() ? std::string() : it->second;
}

Result<std::shared_ptr<Shader>> Shader::Parse(std::string_view text, std::string_view origin) {
  using R = Result<std::shared_ptr<Shader>>;
  auto shader = std::make_shared<Shader>();
  SubShader cur;
  enum class Section { Header, Vertex, Fragment } section = Section::Header;
  // Closes the sub-shader being built. Resetting cur after the move matters: plain settings such
  // as lod and blend would otherwise carry over into the next one.
  auto finish = [&]() -> bool {
    if (Trim(cur.vertex).empty() || Trim(cur.fragment).empty()) return false;
    cur.id = gNextPassId++;
    shader->subShaders_.push_back(std::move(cur));
    cur = SubShader{};
    return true;
  };
  std::istringstream in{std::string(text)};
  int lineNo = 0;
  for (std::string line; std::getline(in, line);) {
    ++lineNo;
    std::string t = Trim(line);
    auto where = [&] { return std::string(origin) + ":" + std::to_string(lineNo) + ": "; };
    // Only these exact lines switch sections, so other # lines inside a body, such as #ifdef, stay
    // part of the GLSL.
    if (t == "#vertex") { section = Section::Vertex; continue; }
    if (t == "#fragment") { section = Section::Fragment; continue; }
    if (t == "#subshader") {
      // In the header section there is nothing to close, so a file may open with #subshader.
      if (section != Section::Header && !finish()) return R::Fail(where() + "a sub-shader needs #vertex and #fragment");
      section = Section::Header;
      continue;
    }
    if (section == Section::Vertex) { cur.vertex += line + "\n"; continue; }
    if (section == Section::Fragment) { cur.fragment += line + "\n"; continue; }
    if (t.empty() || t.rfind("//", 0) == 0) continue;
    if (t[0] != '#') return R::Fail(where() + "expected a directive");
    std::string err = ApplyDirective(Split(t), shader->name_, shader->fallback_, shader->properties_, cur);
    if (!err.empty()) return R::Fail(where() + err);
  }
  // The last sub-shader has no #subshader after it to close it. Text without any body is still in
  // the header section here and fails the last check below.
  if (section != Section::Header && !finish()) return R::Fail(std::string(origin) + ": a sub-shader needs #vertex and #fragment");
  if (shader->name_.empty()) return R::Fail(std::string(origin) + ": no #shader name");
  if (shader->subShaders_.empty()) return R::Fail(std::string(origin) + ": no sub-shader");
  return shader;
}

void Shader::Register(std::shared_ptr<Shader> s) {
  // A later shader of the same name replaces the earlier one; holders of the old pointer keep that
  // one alive.
  if (s) Reg().shaders[s->name()] = std::move(s);
}

void Shader::LoadFolder(const std::filesystem::path& dir) {
  std::error_code ec;
  if (!std::filesystem::is_directory(dir, ec)) {
    Log::Warning("no shader folder at " + dir.string());
    return;
  }
  std::vector<std::filesystem::path> files;
  for (auto& e : std::filesystem::directory_iterator(dir, ec))
    if (e.path().extension() == ".shader") files.push_back(e.path());
  // Directory order is unspecified. Sorting makes the same file, the last one, win each time two
  // declare one name.
  std::sort(files.begin(), files.end());
  for (auto& f : files) {
    auto text = Files::ReadAllText(f, kMaxShaderFileBytes);
    if (!text) {
      Log::Error("shader " + f.string() + ": " + text.error());
      continue;
    }
    auto s = Parse(*text, f.filename().string());
    if (s) Register(*s);
    else Log::Error(s.error());
  }
}

std::shared_ptr<Shader> Shader::Find(std::string_view name) {
  EnsureLoaded();
  auto it = Reg().shaders.find(name);
  return it == Reg().shaders.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<Shader>> Shader::All() {
  EnsureLoaded();
  std::vector<ShaderPtr> out;
  for (auto& [n, s] : Reg().shaders) out.push_back(s);
  return out;
}

const Shader::Property* Shader::FindProperty(std::string_view n) const {
  for (auto& p : properties_)
    if (p.name == n) return &p;
  return nullptr;
}

int Shader::globalMaximumLOD() { return Reg().globalMaxLod; }
void Shader::SetGlobalMaximumLOD(int lod) { Reg().globalMaxLod = lod; }

namespace {
// A negative limit means none. With a global limit of 200, a sub-shader of lod 300 is refused
// whatever the shader's own limit allows.
bool LodFits(int lod, int own) {
  int global = Reg().globalMaxLod;
  return (own < 0 || lod <= own) && (global < 0 || lod <= global);
}
}  // namespace

// Takes the first fitting sub-shader in file order, so the more detailed ones have to be listed
// first. An empty tag accepts any. The depth limit covers this shader and up to three fallbacks,
// which also ends a ring of shaders naming each other. Null means nothing fits.
const Shader::SubShader* Shader::ActiveWithTag(std::string_view tag, std::string_view value) const {
  const Shader* s = this;
  for (int depth = 0; s && depth < kMaxFallbackDepth; ++depth) {
    for (auto& sub : s->subShaders_)
      if (LodFits(sub.lod, s->maximumLOD) && (tag.empty() || sub.Tag(tag) == value)) return &sub;
    // The raw pointer stays good after Find's temporary is gone because the registry holds the
    // shader.
    s = s->fallback_.empty() ? nullptr : Find(s->fallback_).get();
  }
  return nullptr;
}

const Shader::SubShader* Shader::Active() const { return ActiveWithTag({}, {}); }

std::string Shader::GetTag(std::string_view key) const {
  const SubShader* s = Active();
  return s ? s->Tag(key) : std::string();
}

int Shader::renderQueue() const {
  const SubShader* s = Active();
  return s ? s->queue : RenderQueue::Geometry;
}

void Shader::EnableKeyword(std::string_view k) { Reg().keywords.insert(std::string(k)); }
void Shader::DisableKeyword(std::string_view k) {
  auto it = Reg().keywords.find(k);
  if (it != Reg().keywords.end()) Reg().keywords.erase(it);
}
bool Shader::IsKeywordEnabled(std::string_view k) { return Reg().keywords.count(k) > 0; }
// Colours and floats share one map, a float sitting in x, so setting either replaces the other
// under the same name.
void Shader::SetGlobalColor(std::string_view n, const Color& c) { Reg().vectors[std::string(n)] = {c.r, c.g, c.b, c.a}; }
void Shader::SetGlobalFloat(std::string_view n, float v) { Reg().vectors[std::string(n)] = {v, 0, 0, 0}; }
void Shader::SetGlobalTexture(std::string_view n, std::shared_ptr<Texture> t) { Reg().textures[std::string(n)] = std::move(t); }

namespace render {

// Points into the map, so a later set under that name changes the value behind it. Adding other
// names does not move it.
const Vector4* GlobalVector(std::string_view n) {
  auto it = Reg().vectors.find(n);
  return it == Reg().vectors.end() ? nullptr : &it->second;
}

std::shared_ptr<Texture> GlobalTexture(std::string_view n) {
  auto it = Reg().textures.find(n);
  return it == Reg().textures.end() ? nullptr : it->second;
}

std::string ComposeShaderSource(const Shader::SubShader& pass, bool fragment, bool es,
                                std::span<const std::string> keywords) {
  // GLSL wants #version first, so the defines follow it. With _EMISSION, a desktop fragment stage
  // starts with #version 330 core, #define _EMISSION 1 and #define FRAGMENT_STAGE 1, then the
  // body. The ES fragment stage has no default float precision, hence the extra lines.
  std::string s = es ? "#version 300 es\nprecision highp float;\nprecision highp int;\n" : "#version 330 core\n";
  for (const auto& k : keywords) s += "#define " + k + " 1\n";
  s += fragment ? "#define FRAGMENT_STAGE 1\n" : "#define VERTEX_STAGE 1\n";
  s += fragment ? pass.fragment : pass.vertex;
  return s;
}

}  // namespace render

// ---------------------------------------------------------------------------------------------
// Materials

Material::Material(ShaderPtr s) : shader(std::move(s)) {
  // The built-in error shader covers a missing asset folder. Should both lookups fail, shader
  // stays null, which is why the methods below test it.
  if (!shader) shader = Shader::Find(kDefaultShader);
  if (!shader) shader = Shader::Find("Hidden/Error");
}

// A renderQueue of 0 or more wins, then the material's own blend, and the shader's queue comes
// last.
int Material::effectiveQueue() const {
  if (renderQueue >= 0) return renderQueue;
  if (blend == MaterialBlend::Alpha || blend == MaterialBlend::Additive) return RenderQueue::Transparent;
  if (blend == MaterialBlend::Opaque) return RenderQueue::Geometry;
  return shader ? shader->renderQueue() : RenderQueue::Geometry;
}

bool Material::HasProperty(std::string_view n) const {
  return (shader && shader->FindProperty(n)) || vectors_.count(n) || textures_.count(n);
}

void Material::SetVector(std::string_view n, const Vector4& v) { vectors_[std::string(n)] = v; }

// The material's own value wins, then the shader's default, then zeros, so a misspelt name reads
// as 0 and raises no error.
Vector4 Material::GetVector(std::string_view n) const {
  if (auto it = vectors_.find(n); it != vectors_.end()) return it->second;
  if (shader)
    if (auto* p = shader->FindProperty(n)) return p->value;
  return {0, 0, 0, 0};
}

void Material::SetColor(std::string_view n, const Color& c) { SetVector(n, {c.r, c.g, c.b, c.a}); }
Color Material::GetColor(std::string_view n) const {
  Vector4 v = GetVector(n);
  return {v.x, v.y, v.z, v.w};
}
void Material::SetFloat(std::string_view n, float v) { SetVector(n, {v, 0, 0, 0}); }
float Material::GetFloat(std::string_view n) const { return GetVector(n).x; }

void Material::SetTexture(std::string_view n, std::shared_ptr<Texture> t) { textures_[std::string(n)] = std::move(t); }
// Unlike GetVector, this does not consult the shader's property; null means the material has no
// texture under that name.
std::shared_ptr<Texture> Material::GetTexture(std::string_view n) const {
  auto it = textures_.find(n);
  return it == textures_.end() ? nullptr : it->second;
}

namespace {
std::string StName(std::string_view tex) { return std::string(tex) + "_ST"; }
}  // namespace

// A texture's scale (xy) and offset (zw) live in one "<name>_ST" vector.
Vector4 Material::TextureST(std::string_view n) const {
  auto it = vectors_.find(StName(n));
  return it == vectors_.end() ? Vector4(1, 1, 0, 0) : it->second;
}
void Material::SetTextureOffset(std::string_view n, Vector2 o) {
  // Read first so that the scale survives: an offset of (0.5, 0) on an untouched texture stores
  // (1, 1, 0.5, 0).
  Vector4 st = TextureST(n);
  vectors_[StName(n)] = {st.x, st.y, o.x, o.y};
}
Vector2 Material::GetTextureOffset(std::string_view n) const {
  Vector4 st = TextureST(n);
  return {st.z, st.w};
}
void Material::SetTextureScale(std::string_view n, Vector2 scale) {
  Vector4 st = TextureST(n);
  vectors_[StName(n)] = {scale.x, scale.y, st.z, st.w};
}
Vector2 Material::GetTextureScale(std::string_view n) const {
  Vector4 st = TextureST(n);
  return {st.x, st.y};
}

void Material::EnableKeyword(std::string_view k) {
  // Keeps each name in the list once, in the order of enabling.
  if (!IsKeywordEnabled(k)) keywords_.emplace_back(k);
}
void Material::DisableKeyword(std::string_view k) { std::erase(keywords_, std::string(k)); }
bool Material::IsKeywordEnabled(std::string_view k) const {
  return std::find(keywords_.begin(), keywords_.end(), k) != keywords_.end();
}

}  // namespace engine
