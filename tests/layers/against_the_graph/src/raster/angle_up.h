// A rasterizer header reaching up into the pipeline through angle brackets.
#pragma once

#include <pipeline/frame.h>
#include <vector>
