// The voxel world's chunk shader, reading packed voxel vertices: byte positions and UVs, a byte
// with the face (bits 0-2: +X, -X, +Y, -Y, +Z, -Z) and the count of cells around the corner
// (bits 3-6), and the light of nearby emissive voxels as half floats (red, green, blue,
// unclamped). The occlusion is 1 - "_AoStrength" * count / 8. The material gives the colour,
// texture and the cap on brightness ("_MaxBrightness"); an emissive material glows by itself
// with "_EMISSION_ON". UVs run in cells, so textures repeat once per voxel.
#shader Custom/VoxelLit
#property _Color color 1 1 1 1
#property _MainTex texture white
#property _MaxBrightness float 1.5
#property _AoStrength float 0.8
#property _EmissionMap texture white
#property _EmissionColor color 1 1 1 1
#property _EmissionIntensity float 1
#fallback Custom/LitVertexColor
#tag RenderType Opaque
#lod 200
#queue Geometry
#keywords _EMISSION_ON
#vertex
layout(location = 0) in vec3 a_Position;
layout(location = 3) in vec2 a_UV;
layout(location = 4) in float a_NormalAo;
layout(location = 5) in vec3 a_Light;
uniform mat4 u_Model;
uniform mat4 u_ViewProj;
uniform mat3 u_NormalMatrix;
uniform float _AoStrength;
out vec3 v_World;
out vec3 v_Normal;
out vec4 v_Light;
out vec2 v_UV;
void main() {
  vec4 world = u_Model * vec4(a_Position, 1.0);
  v_World = world.xyz;
  float face = min(mod(a_NormalAo, 8.0), 5.0);
  float axis = floor(face * 0.5);
  float side = face - 2.0 * axis < 0.5 ? 1.0 : -1.0;
  v_Normal = u_NormalMatrix * (vec3(equal(vec3(axis), vec3(0.0, 1.0, 2.0))) * side);
  float aoCount = floor(a_NormalAo / 8.0);
  v_Light = vec4(1.0 - _AoStrength * aoCount * 0.125, a_Light);
  v_UV = a_UV;
  gl_Position = u_ViewProj * world;
}
#fragment
in vec3 v_World;
in vec3 v_Normal;
in vec4 v_Light;
in vec2 v_UV;
uniform sampler2D _MainTex;
uniform sampler2D _EmissionMap;
uniform vec4 _Color;
uniform float _MaxBrightness;
uniform vec4 _EmissionColor;
uniform float _EmissionIntensity;
uniform vec3 u_CameraPos;
uniform vec3 u_LightDir;
uniform vec3 u_LightColor;
uniform vec3 u_Ambient;
uniform vec3 u_FogColor;
uniform vec4 u_FogParams;
layout(location = 0) out vec4 o_Color;

float FogVisibility(float d) {
  if (u_FogParams.x < 0.5) return 1.0;
  if (u_FogParams.x < 1.5) return clamp((u_FogParams.w - d) / max(u_FogParams.w - u_FogParams.z, 0.0001), 0.0, 1.0);
  if (u_FogParams.x < 2.5) return clamp(exp(-u_FogParams.y * d), 0.0, 1.0);
  float k = u_FogParams.y * d;
  return clamp(exp(-k * k), 0.0, 1.0);
}

void main() {
  vec4 albedo = texture(_MainTex, fract(v_UV)) * _Color;
  vec3 n = normalize(v_Normal);
  float ndl = max(dot(n, normalize(u_LightDir)), 0.0);
  float ao = v_Light.r;
  vec3 lighting = (u_Ambient + u_LightColor * ndl) * ao + v_Light.gba;
  vec3 c = albedo.rgb * min(lighting, vec3(_MaxBrightness));
#ifdef _EMISSION_ON
  c += texture(_EmissionMap, fract(v_UV)).rgb * _EmissionColor.rgb * _EmissionIntensity * albedo.rgb;
#endif
  c = mix(u_FogColor, c, FogVisibility(length(v_World - u_CameraPos)));
  o_Color = vec4(c, albedo.a);
}
