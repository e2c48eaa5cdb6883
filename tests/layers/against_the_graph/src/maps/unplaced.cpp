// An include of a header the tree does not hold.
#include "maps/no_such_header.h"
