#include "scene/render_target.h"

RenderTarget renderTarget;
