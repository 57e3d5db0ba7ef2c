void main() { gl_Position = gl_Vertex; }
//____FRAGMENT_SHADER____
uniform float t;
void main() { gl_FragColor = vec4(t); }
//____FRAGMENT_SHADER____
