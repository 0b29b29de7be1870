#include "Fetch.h"
