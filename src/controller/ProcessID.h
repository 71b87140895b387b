// The request record of the engine: a main type id with its sub type ids (owned by the classifier subsystem).
#pragma once

#include "classify/ID.h"

using libIDCardQuelby::CID;
