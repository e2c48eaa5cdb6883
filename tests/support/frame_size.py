"""The default frame size for the Python tests, read from the one place that defines it."""
import os
import re

_HEADER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "src", "raster", "raster_types.h")


def _default(name):
    with open(_HEADER) as f:
        return int(re.search(r"constexpr int %s = (\d+);" % name, f.read()).group(1))


FRAME_WIDTH = _default("DefaultFrameWidth")
FRAME_HEIGHT = _default("DefaultFrameHeight")
