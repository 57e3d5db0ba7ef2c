// Placeholder environment map: the eye-space normal picks the texel.
varying vec3 v_normal;
void main() {
  v_normal = normalize(gl_NormalMatrix * gl_Normal);
  gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
}
//____FRAGMENT_SHADER____
uniform sampler2D u_envitex;
varying vec3 v_normal;
void main() {
  vec3 n = normalize(v_normal);
  vec3 colour = texture2D(u_envitex, n.xy * 0.5 + 0.5).rgb;
  gl_FragColor = vec4(colour * (0.55 + 0.45 * abs(n.z)), 1.0);
}
