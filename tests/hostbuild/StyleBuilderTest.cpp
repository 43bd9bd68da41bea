#include "plankat/hostbuild/ClassifierStyleBuilder.h"

#include <gtest/gtest.h>
