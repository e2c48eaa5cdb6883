// The scene reaching into the tests' support.
#include "support/sample_models.h"
