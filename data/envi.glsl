// The cake: sphere-map reflection of u_envitex (a mirror ball seen from the
// viewer) over a little diffuse light, on frosting whose tint comes from the
// model's texture coordinates: v below 2 is cream frosting, v of 2 and above
// is the blush-pink sugar work (rims, piping, roses). Both faces are drawn,
// so back faces turn their normals toward the viewer. The cake's many small
// triangles run the fragment stage on many part-covered pixel blocks, so it
// is kept to the fewest operations.
#version 120
varying vec3 v_normal;
varying vec3 v_position;
varying vec2 v_uv;
void main() {
  v_normal = gl_NormalMatrix * gl_Normal;
  v_position = (gl_ModelViewMatrix * gl_Vertex).xyz;
  v_uv = gl_MultiTexCoord0.xy;
  gl_Position = ftransform();
}
//____FRAGMENT_SHADER____
#version 120
uniform sampler2D u_envitex;
varying vec3 v_normal;
varying vec3 v_position;
varying vec2 v_uv;

const vec3 CREAM = vec3(1.0, 0.96, 0.90);
const vec3 BLUSH = vec3(0.98, 0.74, 0.80);
// eye space, up and to the left: (0.42, 0.62, 0.66) normalised
const vec3 LIGHT = vec3(0.42, 0.62, 0.66) * 1.0018049;

void main() {
  vec3 n = normalize(gl_FrontFacing ? v_normal : -v_normal);
  vec3 r = reflect(normalize(v_position), n);
  // sphere map: r.xy / m + 0.5 with m = 2 |r + (0, 0, 1)|; image row 0 is
  // the top, so up in the reflection is toward t = 0
  float k = 0.5 * inversesqrt(r.x * r.x + r.y * r.y + (r.z + 1.0) * (r.z + 1.0));
  vec3 env = texture2D(u_envitex, vec2(0.5) + vec2(r.x, -r.y) * k).rgb;
  vec3 base = v_uv.y >= 2.0 ? BLUSH : CREAM;
  float diffuse = max(dot(n, LIGHT), 0.0);
  gl_FragColor = vec4(min(base * (0.30 + 0.45 * diffuse + 0.55 * env), vec3(1.0)), 1.0);
}
