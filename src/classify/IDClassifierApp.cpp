#include "classify/IDClassifierApp.h"

CIDClassifierApp theApp;
