//____FRAGMENT_SHADER____
void main() { gl_FragColor = vec4(1.0); }
