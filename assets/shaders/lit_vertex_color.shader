// The world's lit shader: texture x colour x vertex colour (vertex colours may exceed 1: the voxel
// world stores light in them), one directional light plus ambient, optional emission, and fog.
//
// Format: directives first (#shader name, #property, #fallback; per sub-shader #tag, #lod,
// #queue, #blend, #zwrite, #ztest, #cull, #keywords), then #vertex and #fragment GLSL bodies that
// must compile as GL 3.3 core and as GLSL ES 3.0 (write 1.0, not 1, for floats). The engine adds
// the #version line and a #define for each enabled keyword.
#shader Custom/LitVertexColor
#property _Color color 1 1 1 1
#property _MainTex texture white
#property _EmissionColor color 0 0 0 1
#fallback Unlit/VertexColor
#tag RenderType Opaque
#lod 200
#queue Geometry
#keywords _EMISSION
#vertex
layout(location = 0) in vec3 a_Position;
layout(location = 1) in vec3 a_Normal;
layout(location = 2) in vec4 a_Color;
layout(location = 3) in vec2 a_UV;
uniform mat4 u_Model;
uniform mat4 u_ViewProj;
uniform mat3 u_NormalMatrix;
uniform vec4 _MainTex_ST;
out vec3 v_World;
out vec3 v_Normal;
out vec4 v_Color;
out vec2 v_UV;
void main() {
  vec4 world = u_Model * vec4(a_Position, 1.0);
  v_World = world.xyz;
  v_Normal = u_NormalMatrix * a_Normal;
  v_Color = a_Color;
  v_UV = a_UV * _MainTex_ST.xy + _MainTex_ST.zw;
  gl_Position = u_ViewProj * world;
}
#fragment
in vec3 v_World;
in vec3 v_Normal;
in vec4 v_Color;
in vec2 v_UV;
uniform sampler2D _MainTex;
uniform vec4 _Color;
uniform vec4 _EmissionColor;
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
  vec4 albedo = texture(_MainTex, v_UV) * _Color * v_Color;
  vec3 n = normalize(v_Normal);
  float ndl = max(dot(n, normalize(u_LightDir)), 0.0);
  vec3 c = albedo.rgb * (u_Ambient + u_LightColor * ndl);
#ifdef _EMISSION
  c += _EmissionColor.rgb;
#endif
  c = mix(u_FogColor, c, FogVisibility(length(v_World - u_CameraPos)));
  o_Color = vec4(c, albedo.a);
}
