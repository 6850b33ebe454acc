// Shadow-map vertex shader: depth from the light only.
precision highp float;

layout(location = 0) in vec3 a_position;

uniform mat4 u_projection_matrix;  // light projection x light view
uniform mat4 u_model_matrix;

void main() {
    gl_Position = u_projection_matrix * u_model_matrix * vec4(a_position, 1.0);
}
