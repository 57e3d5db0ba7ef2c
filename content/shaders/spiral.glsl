// Spiral background: two colours in two archimedean arms that turn with the
// music. The quad covers the viewport; texture coordinate 0 runs (0,0)-(1,1).
// u_freq: arm windings per half viewport width; u_offset: phase in turns;
// u_time: music time, one unit per 8 beats; u_aspect: window height / width.
// Every pixel of the screen runs the fragment stage, so whatever is linear
// across the quad (the aspect-corrected position) comes from the vertex
// stage and the rest is kept to the fewest operations.
#version 120
uniform float u_aspect;
varying vec2 v_p;
void main() {
  v_p = (gl_MultiTexCoord0.xy * 2.0 - 1.0) * vec2(1.0, u_aspect);
  gl_Position = gl_Vertex;
}
//____FRAGMENT_SHADER____
#version 120
uniform float u_time;
uniform float u_offset;
uniform float u_freq;
uniform vec3 u_col1;
uniform vec3 u_col2;
varying vec2 v_p;

const float ARMS_PER_TURN = 2.0 / 6.2831853;  // two arms, in turns per radian

void main() {
  float rr = dot(v_p, v_p);
  float r = sqrt(rr);
  float phase = ARMS_PER_TURN * atan(v_p.y, v_p.x) + r * u_freq - (2.0 * u_time + u_offset);
  // Width of one pixel in phase units, from the analytic derivatives: the
  // phase jumps by a whole number of turns where atan wraps, so fwidth(phase)
  // would draw a seam there.
  float pixel = length(fwidth(v_p));
  float width = pixel * (ARMS_PER_TURN / max(r, 1e-4) + abs(u_freq));
  float band = abs(fract(phase) - 0.5) * 2.0;
  float edge = clamp(width * 2.0, 1e-4, 1.0);
  float mixer = smoothstep(0.5 - edge, 0.5 + edge, band);
  // where the arms get finer than a pixel (the centre) settle to the average
  mixer = mix(mixer, 0.5, smoothstep(0.25, 0.5, width));
  // with a soft vignette toward the corners
  gl_FragColor = vec4(mix(u_col1, u_col2, mixer) * (1.0 - 0.22 * rr), 1.0);
}
