// Connection selection in the full build.  The PostgreSQL words and the
// default connection depend on a server and are tested with that back end.
#include "connection-shared-tests.h"
