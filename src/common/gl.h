// The platform headers every GL-facing file needs, in the order they need them.
#pragma once
#include <windows.h>
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/wglext.h>
