#include "gridwright/gridwright.h"
