// A header private to the rasterizers.
#pragma once
