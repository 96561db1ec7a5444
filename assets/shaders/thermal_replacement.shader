// Thermal vision, used as a replacement shader by the "RenderType" tag: the world turns a dim
// cold blue by brightness, and objects whose material has _EMISSION on glow white-hot.
#shader Custom/ThermalReplacement
#property _Color color 1 1 1 1
#tag RenderType Opaque
#keywords _EMISSION
#vertex
layout(location = 0) in vec3 a_Position;
layout(location = 1) in vec3 a_Normal;
layout(location = 2) in vec4 a_Color;
uniform mat4 u_Model;
uniform mat4 u_ViewProj;
uniform mat3 u_NormalMatrix;
out vec4 v_Color;
out vec3 v_Normal;
void main() {
  v_Color = a_Color;
  v_Normal = u_NormalMatrix * a_Normal;
  gl_Position = u_ViewProj * (u_Model * vec4(a_Position, 1.0));
}
#fragment
in vec4 v_Color;
in vec3 v_Normal;
uniform vec4 _Color;
layout(location = 0) out vec4 o_Color;
void main() {
  float lum = dot((_Color * v_Color).rgb, vec3(0.299, 0.587, 0.114));
#ifdef _EMISSION
  float facing = abs(normalize(v_Normal).z);
  o_Color = vec4(mix(vec3(1.0, 0.55, 0.1), vec3(1.0, 1.0, 0.9), facing), 1.0);
#else
  o_Color = vec4(vec3(0.05, 0.08, 0.2) + vec3(0.1, 0.12, 0.25) * clamp(lum, 0.0, 1.0), 1.0);
#endif
}
