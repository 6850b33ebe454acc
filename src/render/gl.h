// gl.h: the one place that pulls in the OpenGL ES 3.0 declarations (glad).
#pragma once
#include <glad/gles2.h>
