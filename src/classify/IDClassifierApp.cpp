#include "classify/IDClassifierApp.h"

// Made before, and so destroyed after, the objects of ordinary priority: the controller's classifier front frees
// the library from its destructor, also when the host never shut the engine down.
__attribute__((init_priority(60000))) CIDClassifierApp theApp;
