// Shadow-map fragment shader: the depth attachment is all that is written.
precision mediump float;

void main() {
}
