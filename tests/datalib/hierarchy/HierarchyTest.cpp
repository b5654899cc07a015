// Paths, row entries and hierarchies.

#include <gtest/gtest.h>

#include "../expr/ExpFixture.h"
#include "datalib/hierarchy/DvHierarchy.h"

TEST(Hierarchy, Placeholder) {}
