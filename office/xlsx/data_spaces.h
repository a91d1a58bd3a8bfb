#pragma once
// The "\x06DataSpaces" storage that tells readers of a protected file that
// its EncryptedPackage stream went through the strong-encryption transform.
#include <vector>

#include "office/xlsx/compound_file.h"

namespace office::xlsx {

// The storage, ready to sit beside EncryptionInfo and EncryptedPackage.
std::vector<CompoundNode> data_space_storage();

}  // namespace office::xlsx
