// A sky from a cubemap (faces +X, -X, +Y, -Y, +Z, -Z) times a tint.
#shader Skybox/Cubemap
#property _Tex cube
#property _Tint color 1 1 1 1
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
uniform samplerCube _Tex;
uniform vec4 _Tint;
layout(location = 0) out vec4 o_Color;
void main() {
  vec4 far = u_InvViewProj * vec4(v_Ndc, 1.0, 1.0);
  vec3 dir = normalize(far.xyz / far.w - u_CameraPos);
  o_Color = vec4(texture(_Tex, dir).rgb * _Tint.rgb, 1.0);
}
