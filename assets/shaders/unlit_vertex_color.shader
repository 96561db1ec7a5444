// Texture x colour x vertex colour, unlit, both faces: lines and simple effects.
#shader Unlit/VertexColor
#property _Color color 1 1 1 1
#property _MainTex texture white
#tag RenderType Opaque
#lod 100
#cull off
#vertex
layout(location = 0) in vec3 a_Position;
layout(location = 2) in vec4 a_Color;
layout(location = 3) in vec2 a_UV;
uniform mat4 u_Model;
uniform mat4 u_ViewProj;
out vec4 v_Color;
out vec2 v_UV;
void main() {
  v_Color = a_Color;
  v_UV = a_UV;
  gl_Position = u_ViewProj * (u_Model * vec4(a_Position, 1.0));
}
#fragment
in vec4 v_Color;
in vec2 v_UV;
uniform sampler2D _MainTex;
uniform vec4 _Color;
layout(location = 0) out vec4 o_Color;
void main() { o_Color = texture(_MainTex, v_UV) * _Color * v_Color; }
