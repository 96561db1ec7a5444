// The 2D overlay's default: texture x vertex colour x colour, in pixels from the bottom-left.
#shader UI/Default
#property _Color color 1 1 1 1
#property _MainTex texture white
#tag RenderType Transparent
#queue Overlay
#blend alpha
#zwrite off
#ztest always
#cull off
#vertex
layout(location = 0) in vec3 a_Position;
layout(location = 2) in vec4 a_Color;
layout(location = 3) in vec2 a_UV;
uniform mat4 u_Proj;
out vec4 v_Color;
out vec2 v_UV;
void main() {
  v_Color = a_Color;
  v_UV = a_UV;
  gl_Position = u_Proj * vec4(a_Position.xy, 0.0, 1.0);
}
#fragment
in vec4 v_Color;
in vec2 v_UV;
uniform sampler2D _MainTex;
uniform vec4 _Color;
layout(location = 0) out vec4 o_Color;
void main() { o_Color = texture(_MainTex, v_UV) * v_Color * _Color; }
