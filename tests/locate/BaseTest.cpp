#include "locate/Base.h"

#include <gtest/gtest.h>
