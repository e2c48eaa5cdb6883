// The scene reaching into the command line of tools/.
#include "render/render_options.h"
