// The full-screen pass of a grey or tinted look: the picture's luminance, blended by _Amount,
// times _Tint.
#shader Hidden/GrayscaleTint
#property _MainTex texture white
#property _Tint color 1 1 1 1
#property _Amount float 1
#ztest always
#zwrite off
#cull off
#vertex
layout(location = 0) in vec3 a_Position;
out vec2 v_UV;
void main() {
  v_UV = a_Position.xy * 0.5 + 0.5;
  gl_Position = vec4(a_Position.xy, 0.0, 1.0);
}
#fragment
in vec2 v_UV;
uniform sampler2D _MainTex;
uniform vec4 _Tint;
uniform float _Amount;
layout(location = 0) out vec4 o_Color;
void main() {
  vec4 c = texture(_MainTex, v_UV);
  float grey = dot(c.rgb, vec3(0.299, 0.587, 0.114));
  o_Color = vec4(mix(c.rgb, vec3(grey), _Amount) * _Tint.rgb, c.a);
}
