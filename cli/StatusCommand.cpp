#include "Commands.h"
namespace torv::cli {
int RunStatus(Arguments) { return 1; }
}
