// A sky of three colours: zenith, horizon and ground, blended by the view direction's height.
#shader Skybox/Color
#property _SkyColor color 0.32 0.52 0.82 1
#property _HorizonColor color 0.75 0.83 0.9 1
#property _GroundColor color 0.35 0.33 0.3 1
#tag RenderType Background
#queue Background
#zwrite off
#ztest always
#cull off
#vertex
layout(location = 0) in vec3 a_Position;
out vec2 v_Ndc;
void main() {
  v_Ndc = a_Position.xy;
  gl_Position = vec4(a_Position.xy, 1.0, 1.0);
}
#fragment
in vec2 v_Ndc;
uniform mat4 u_InvViewProj;
uniform vec3 u_CameraPos;
uniform vec4 _SkyColor;
uniform vec4 _HorizonColor;
uniform vec4 _GroundColor;
layout(location = 0) out vec4 o_Color;
void main() {
  vec4 far = u_InvViewProj * vec4(v_Ndc, 1.0, 1.0);
  vec3 dir = normalize(far.xyz / far.w - u_CameraPos);
  vec3 up = mix(_HorizonColor.rgb, _SkyColor.rgb, clamp(dir.y * 2.0, 0.0, 1.0));
  vec3 down = mix(_HorizonColor.rgb, _GroundColor.rgb, clamp(-dir.y * 8.0, 0.0, 1.0));
  o_Color = vec4(dir.y >= 0.0 ? up : down, 1.0);
}
