#include "helpers/core_types.h"
