#include "engine/ui/widgets.h"
