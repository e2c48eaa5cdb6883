// A rasterizer header that reaches up into the pipeline.
#pragma once

#include "pipeline/frame.h"
