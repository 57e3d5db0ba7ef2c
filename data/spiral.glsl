// Placeholder spiral: two colours in logarithmic spiral arms.
varying vec2 v_uv;
void main() {
  v_uv = gl_MultiTexCoord0.xy;
  gl_Position = gl_Vertex;
}
//____FRAGMENT_SHADER____
uniform float u_time;
uniform float u_aspect;
uniform float u_offset;
uniform float u_freq;
uniform vec3 u_col1;
uniform vec3 u_col2;
varying vec2 v_uv;
void main() {
  vec2 p = (v_uv - 0.5) * vec2(2.0, 2.0 * 9.0 / 16.0);
  float arms = atan(p.y, p.x) * 3.0 + log(length(p) + 1e-4) * u_freq;
  float v = sin(arms - u_time * 6.2831853 + u_offset);
  gl_FragColor = vec4(mix(u_col1, u_col2, smoothstep(-0.2, 0.2, v)), 1.0);
}
