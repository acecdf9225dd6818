// Everything a FOF record says, as one line, for comparing a record with its read-back.
#pragma once

#include <string>

#include "engine/fof_model.h"

namespace tessaly::test {

std::string DescribeFof(const FOFINFO& r);

}  // namespace tessaly::test
