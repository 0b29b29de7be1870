#include "Transport.h"
