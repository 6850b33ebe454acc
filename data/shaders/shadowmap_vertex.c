// Shadow-map vertex shader: depth from the light only. Each copy of a mesh
// brings its model matrix as an instance attribute.
precision highp float;

layout(location = 0) in vec3 a_position;
layout(location = 3) in vec4 a_model0;
layout(location = 4) in vec4 a_model1;
layout(location = 5) in vec4 a_model2;
layout(location = 6) in vec4 a_model3;

uniform mat4 u_projection_matrix;  // light projection x light view

void main() {
    mat4 model = mat4(a_model0, a_model1, a_model2, a_model3);
    gl_Position = u_projection_matrix * model * vec4(a_position, 1.0);
}
