// The editor's outline of the aimed voxel: a see-through colour whose alpha pulses.
#shader Custom/VoxelHighlight
#property _Color color 1 1 0 0.3
#property _Thickness float 0.05
#property _PulseSpeed float 1
#property _PulseIntensity float 0.2
#tag RenderType Transparent
#queue Transparent
#blend alpha
#zwrite off
#cull off
#vertex
layout(location = 0) in vec3 a_Position;
uniform mat4 u_Model;
uniform mat4 u_ViewProj;
void main() { gl_Position = u_ViewProj * (u_Model * vec4(a_Position, 1.0)); }
#fragment
uniform vec4 _Color;
uniform float _PulseSpeed;
uniform float _PulseIntensity;
uniform vec4 u_Time;
layout(location = 0) out vec4 o_Color;
void main() {
  float pulse = 1.0 + _PulseIntensity * sin(u_Time.y * _PulseSpeed * 6.2831853);
  o_Color = vec4(_Color.rgb, clamp(_Color.a * pulse, 0.0, 1.0));
}
