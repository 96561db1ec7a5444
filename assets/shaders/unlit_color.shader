// One flat colour, no light and no fog.
#shader Unlit/Color
#property _Color color 1 1 1 1
#tag RenderType Opaque
#lod 100
#vertex
layout(location = 0) in vec3 a_Position;
uniform mat4 u_Model;
uniform mat4 u_ViewProj;
void main() { gl_Position = u_ViewProj * (u_Model * vec4(a_Position, 1.0)); }
#fragment
uniform vec4 _Color;
layout(location = 0) out vec4 o_Color;
void main() { o_Color = _Color; }
