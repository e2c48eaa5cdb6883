#include "support/fixture_paths.h"
